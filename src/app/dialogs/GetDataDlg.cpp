/*
 * Brings sessions into the program's database from an export file or from another database, as
 * nMode says. OnRetrieve reads the source and fills the client, protocol and session lists;
 * OnAddSession then stores the chosen sessions through AddFromFile or AddFromDatabase. In file
 * mode the client and protocol may be new: they are listed with id 0 and flagged, and are stored
 * just before the sessions, which need their ids. The lists, the two ids and the two flags belong
 * together, so ClearShown resets them all before each read.
 */
#include "app/dialogs/GetDataDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/ClientRecord.h"
#include "database/DatabaseJob.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "platform/Prompt.h"
#include "platform/gui/WaitCursor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr const char* kCompleteText = "Adding session complete.";
constexpr const char* kNothingAddedText = "No session was added: the sessions chosen are already in the database.";

// An empty `why` leaves out the blank line as well, so callers can pass an error text without
// testing it.
void SayStop(const std::string& text, const std::string& why)
{
    Prompt::Show(why.empty() ? text : text + "\n\n" + why, "", Prompt::Ok, Prompt::Stop);
}

// The file's client as it is told beside the one proposed: name, alias and birthday.
std::string FileClientText(const CClientRecord& client)
{
    std::string text = "In the file: " + ClientPersonName(client) + " ("
        + (HasAlias(client) ? "alias " + client.ClientId : std::string("no alias"));
    if (HasBirthday(client))
        text += ", born " + ExportBirthdayText(client.Birthday);
    return text + ")";
}

} // namespace

CGetDataDlg::CGetDataDlg(QWidget* parent, ExchangeServices services)
    : CExchangeDlg(IDD, parent, std::move(services), "GetDataDlg", "Get Data From File")
{
    pFileClient = new QLabel(this);
    pFileClient->setObjectName("fileClient");
    pFileClient->setWordWrap(true);
    pFileClient->hide();
    // The label must exist before this call, as the form carries its pointer. The two buttons are
    // made inside the lambda because SetUpExchange runs it between making Change File and Close,
    // which sets their place in the order.
    SetUpExchange<CGetDataDlg>({ "S&ource File", "Data to get", pFileClient, nullptr }, [this] {
        pRetrieve = Button("&Retrieve client records", "retrieve", IDC_EXCHANGE_RUN, &CGetDataDlg::OnRetrieve);
        pAdd = Button("&Add session to database", "add", IDC_ADD_SESSION, &CGetDataDlg::OnAddSession);
        return std::vector<QPushButton*> { pRetrieve, pAdd };
    });
    // Connected last, once pRetrieve and pAdd exist, since UpdateButtons uses both.
    connect(pPath, &QLineEdit::textChanged, this, &CGetDataDlg::UpdateButtons);
}

CGetDataDlg::~CGetDataDlg() = default;

// The path is put into the edit first, so the final UpdateButtons judges Retrieve by it; Add stays
// off as no session is listed yet.
void CGetDataDlg::OnInitDialog()
{
    pPath->setText(QString::fromStdString(strPath));
    ClearShown();
    pAdd->setEnabled(false);
    UpdateButtons();
}

void CGetDataDlg::UpdateData()
{
    strPath = pPath->text().toStdString();
}

// Retrieve needs a path; Add needs a path and at least one selected session. It is called after
// whatever may change either.
void CGetDataDlg::UpdateButtons()
{
    const bool path = !pPath->text().isEmpty();
    pAdd->setEnabled(path && !pSessions->selectedItems().isEmpty());
    pRetrieve->setEnabled(path);
}

void CGetDataDlg::ClearShown()
{
    // Clearing the lists would otherwise run the selection handlers while the lists and ids are
    // half reset; in database mode those would fill the session list again.
    const QSignalBlocker quietClient(pClient), quietProtocol(pProtocol), quietSessions(pSessions);
    pClient->clear();
    pProtocol->clear();
    pSessions->clear();
    pFileClient->clear();
    pFileClient->hide();
    nClientRecID = nProtocolRecID = 0;
    bClientIsNew = bProtocolIsNew = FALSE;
    // Nothing to choose until a Retrieve shows something.
    SettleCombo(*pClient);
    SettleCombo(*pProtocol);
}

void CGetDataDlg::OnChangeFile()
{
    UpdateData();
    ExchangeFileKind kind;
    // `save` keeps its default of false, so this is an open picker.
    kind.database = nMode == ModeDatabase;
    const std::string path = ChooseExchangeFile(strPath, kind);
    // An empty answer means nothing was picked, and the former path stays.
    if (!path.empty()) {
        strPath = path;
        pPath->setText(QString::fromStdString(path));
    }
    UpdateButtons();
}

void CGetDataDlg::OnRetrieve()
{
    // Nothing is read or shown anew while another job is in hand.
    if (CJobScope::RefuseInsideJob())
        return;
    UpdateData();
    if (strPath.empty() || !theApp.Database)
        return;
    // Cleared before the read, so a read that fails or is cancelled leaves no sessions of the
    // former source to add.
    ClearShown();
    if (nMode == ModeFile) {
        // A raw record larger than a row of the database holds is told at the read.
        if (theApp.Database->dbDVX && theApp.Database->dbDVX->IsOpen())
            ExportFile.nLargestRecordBytes = CExportFile::LargestRecordBytes(theApp.Database->dbDVX->MaxBlobBytes());
        // The read touches no database: it runs apart, the windows going on.
        BOOL read = FALSE;
        {
            CJobScope job = Scope("the Get from File");
            if (!job)
                return;
            job.RunApart([&](IProgress& apart) { read = ExportFile.Read(strPath, &apart); });
            // The job is ended before the messages and the filling of the lists below.
            job.End();
        }
        // A read ended by the user's Cancel is passed over in silence; other failures are told
        // with their reason.
        if (read) {
            if (!ExportFile.EcgNotice().empty())
                Prompt::Show(ExportFile.EcgNotice(), "", Prompt::Ok, Prompt::Exclamation);
            ShowFile();
        } else if (!ExportFile.EndedAtCancel())
            SayStop("The file " + strPath + " could not be read.", ExportFile.Error());
    } else {
        // The transfer object is made at the first Retrieve and used again by later ones and by
        // AddFromDatabase.
        if (!ExportMDB)
            ExportMDB = std::make_unique<CExportMDB>(*theApp.Database, Services.EcgDatabase());
        ExportMDB->SetPath(strPath);
        // Nothing is made at a path that names no database.
        if (OpenOtherDatabase(*ExportMDB, false)) {
            // Once the other database is open, the path is locked, so strPath goes on naming the
            // database the lists were filled from.
            ShowDatabase();
            pPath->setEnabled(false);
            pChangeFile->setEnabled(false);
        }
    }
    UpdateButtons();
}

void CGetDataDlg::ShowFile()
{
    // The clients of the file's alias (without one: the same person) are proposed; the
    // file's client is shown beside them, so names that differ are seen before Add.
    std::vector<IdTextItem> clients;
    theApp.Database->FindSameClients(clients, ExportFile.Client, &CExportFile::AsCarried);
    pFileClient->setText(QString::fromStdString(FileClientText(ExportFile.Client)));
    pFileClient->show();
    for (const IdTextItem& c : clients)
        pClient->addItem(QString::fromStdString(c.text), c.id);
    // With no match, the file's own client becomes the single entry, at index 0 with id 0;
    // AddFileClientAndProtocol later puts the real id into that entry.
    if (clients.empty()) {
        pClient->addItem(QString::fromStdString(theApp.ClientDisplayName(ExportFile.Client)), 0);
        bClientIsNew = TRUE;
    }
    pClient->setCurrentIndex(0);
    CProtocolRecord protocol;
    // A protocol is matched by name alone. When found, the database's record is listed, and its
    // trials, not the file's, count in StorableSessions.
    if (theApp.Database->FindProtocolByName(ExportFile.Protocol.Name, &protocol)) {
        pProtocol->addItem(QString::fromStdString(protocol.Name), protocol.ProtocolRecID);
    } else {
        pProtocol->addItem(QString::fromStdString(ExportFile.Protocol.Name), 0);
        bProtocolIsNew = TRUE;
    }
    pProtocol->setCurrentIndex(0);
    nClientRecID = SettleCombo(*pClient);
    nProtocolRecID = SettleCombo(*pProtocol);
    // In file mode a row's number is the session's position in ExportFile.Sessions, not a record
    // id: the third session carries 2. StorableSessions relies on this.
    const QSignalBlocker quiet(pSessions);
    for (size_t i = 0; i < ExportFile.Sessions.size(); ++i) {
        const ExportSessionRecord& r = ExportFile.Sessions[i].Record;
        AddRecordItem(*pSessions, SessionLine(r.DateCreated, r.nTrials), static_cast<int>(i));
    }
}

void CGetDataDlg::ShowDatabase()
{
    CFFDbase& other = ExportMDB->Database;
    FillClientCombo(*pClient, other, 0);
    // An empty list gets index -1, meaning no choice; otherwise the first entry is taken. Both ids
    // must be set before the sessions are filled, as these are looked up by the pair.
    pClient->setCurrentIndex(pClient->count() > 0 ? 0 : -1);
    FillProtocolComboOf(*pProtocol, other, 0);
    pProtocol->setCurrentIndex(pProtocol->count() > 0 ? 0 : -1);
    nClientRecID = SettleCombo(*pClient);
    nProtocolRecID = SettleCombo(*pProtocol);
    FillDatabaseSessions();
}

void CGetDataDlg::FillDatabaseSessions()
{
    if (ExportMDB && ExportMDB->Database.IsOpen())
        FillSessionLines(*pSessions, ExportMDB->Database, nClientRecID, nProtocolRecID);
}

// Only database mode lists the sessions anew. A file's sessions stay the same whichever client
// they are to be added to.
void CGetDataDlg::OnSelChangeClient()
{
    nClientRecID = ComboIdOf(*pClient);
    if (nMode == ModeDatabase)
        FillDatabaseSessions();
    UpdateButtons();
}

void CGetDataDlg::OnSelChangeProtocol()
{
    nProtocolRecID = ComboIdOf(*pProtocol);
    if (nMode == ModeDatabase)
        FillDatabaseSessions();
    UpdateButtons();
}

void CGetDataDlg::OnSelChangeSessions()
{
    UpdateButtons();
}

void CGetDataDlg::OnAddSession()
{
    // Nothing is added while another job is in hand.
    if (CJobScope::RefuseInsideJob())
        return;
    // strPath is read again here because the messages of both ways of adding name it.
    UpdateData();
    if (!theApp.Database || pSessions->selectedItems().isEmpty())
        return;
    if (nMode == ModeFile)
        AddFromFile();
    else
        AddFromDatabase();
}

// Turns the chosen rows into positions that may be stored, in the order given, and tells of those
// left out in a single message. An empty result makes AddFromFile stop before it changes the
// database.
std::vector<size_t> CGetDataDlg::StorableSessions(const std::vector<int32_t>& positions)
{
    // Sessions are judged by the trial count of the protocol they will be stored under. If the
    // file's protocol has 10 trials and the database's one of that name has 8, the limit passed on
    // is 8; the file's count serves for a new protocol or when the record cannot be read.
    size_t trialCount = ExportFile.Protocol.Trials.size();
    CProtocolRecord there;
    if (!bProtocolIsNew && theApp.Database->GetProtocol(ComboIdOf(*pProtocol), &there))
        trialCount = there.Trials.size();
    std::vector<size_t> storable;
    std::string leftOut;
    size_t nLeftOut = 0;
    for (const int32_t position : positions) {
        // The sign is tested before the cast, as a negative number would turn into a huge size_t.
        // With 2 sessions in the file, positions 0 and 1 pass and 2 is skipped.
        if (position < 0 || static_cast<size_t>(position) >= ExportFile.Sessions.size())
            continue;
        const size_t at = static_cast<size_t>(position);
        const std::string fault = ExportSessionFault(ExportFile, at, trialCount);
        if (fault.empty()) {
            storable.push_back(at);
            continue;
        }
        const ExportSessionRecord& r = ExportFile.Sessions[at].Record;
        leftOut.append("\n").append(SessionLine(r.DateCreated, r.nTrials)).append(": ").append(fault).append(".");
        ++nLeftOut;
    }
    if (nLeftOut == 1)
        Prompt::Show("This session of " + strPath
                + " holds what no recording can and is left out; nothing of it is stored:\n" + leftOut,
            "", Prompt::Ok, Prompt::Exclamation);
    else if (nLeftOut > 1)
        Prompt::Show("These sessions of " + strPath
                + " hold what no recording can and are left out; nothing of them is stored:\n" + leftOut,
            "", Prompt::Ok, Prompt::Exclamation);
    return storable;
}

void CGetDataDlg::AddFromFile()
{
    const std::vector<int32_t> chosen = ChosenIds(*pSessions);
    std::vector<size_t> positions;
    {
        const CWaitCursor wait;
        // Judged before anything is added: with nothing left, no client or protocol comes in.
        positions = StorableSessions(chosen);
    }
    if (positions.empty())
        return;
    // The windows go on meanwhile; Cancel stops before the next session, and the one in
    // hand is not kept.
    FileSessionsStored outcome;
    bool stopped = false;
    // Turns true once the client and protocol are in the database. It stays false when the job was
    // refused or that step failed, and then nothing below applies.
    bool begun = false;
    std::string noMemory;
    const BOOL all = RunJob(
        "the Get from File",
        [&](CJobScope& job) {
            // Memory that runs out before the sessions are stored (StoreFileSessions itself
            // leaves out what it could not store) ends the Get, its transaction rolled back.
            return NoMemory::Run(
                [&] {
                    if (!AddFileClientAndProtocol(&job))
                        return FALSE;
                    begun = true;
                    // Read only after the step above, because nClientRecID and nProtocolRecID may
                    // have been 0 until then.
                    std::vector<CSessionRecord> there;
                    theApp.Database->GetSessionList(nClientRecID, nProtocolRecID, there);
                    return StoreFileSessions(job.Database(), Services.EcgDatabase(), ExportFile, positions,
                        nClientRecID, nProtocolRecID, theApp.GetRowState(), there, job, SayDuplicate, outcome);
                },
                FALSE, noMemory);
        },
        [&outcome] { return outcome.cancelled; }, stopped);
    if (!noMemory.empty())
        SayStop("The sessions of " + strPath + " could not be added.", noMemory);
    if (!begun)
        return;
    // Done before the outcome is looked at: a new client or protocol is already stored even if no
    // session followed.
    if (Services.refreshListPane)
        Services.refreshListPane();
    if (!outcome.failed.empty()) {
        std::vector<std::string> left;
        // `failed` holds indexes into `positions`, not into the file. With positions 0, 2, 5 and
        // failed 1, the session told is ExportFile.Sessions[2].
        for (const size_t i : outcome.failed)
            left.push_back(ExportFile.Sessions[positions[i]].Record.DateCreated.FormatLocale());
        SayNotStored(
            outcome.stored, static_cast<int>(positions.size()), "added", " from " + strPath, left, outcome.reason);
    }
    // After a Cancel the dialog stays open with its lists, so the user can add again.
    if (outcome.cancelled) {
        SayCancelled(outcome.stored, static_cast<int>(positions.size()), "added");
        return;
    }
    // Complete only when every session chosen is there.
    if (all)
        Prompt::Show(outcome.stored > 0 ? kCompleteText : kNothingAddedText);
    accept();
}

// Leaves nClientRecID and nProtocolRecID naming stored records, or returns FALSE. Records already
// in the database are taken from the drop-down lists; new ones are added and their flags cleared,
// so a second Add does not add them again.
BOOL CGetDataDlg::AddFileClientAndProtocol(IProgress* apart)
{
    CFFDbase& db = *theApp.Database;
    if (!bClientIsNew)
        nClientRecID = ComboIdOf(*pClient);
    if (!bProtocolIsNew)
        nProtocolRecID = ComboIdOf(*pProtocol);
    // With nothing new to add no transaction is opened; an id of 0 means there is no record to
    // store under.
    if (!bClientIsNew && !bProtocolIsNew)
        return nClientRecID != 0 && nProtocolRecID != 0;
    // Both in one transaction: a protocol that cannot be added takes the client back with
    // it, and the flags say what is still to be added.
    CClientRecord client = ExportFile.Client;
    // Copies are worked on, so the ids set here do not alter what was read from the file.
    CProtocolRecord protocol = ExportFile.Protocol;
    std::string why;
    BOOL added = FALSE;
    {
        CSessionSaveTransaction transaction(db, nullptr);
        added = transaction.Started();
        // A client of the alias that came since the Retrieve (another instance) is taken,
        // not doubled.
        std::vector<IdTextItem> came;
        if (added && bClientIsNew && db.FindSameClients(came, client, &CExportFile::AsCarried))
            client.ClientRecID = came.front().id;
        else if (added && bClientIsNew)
            added = db.AddClient(0, &client) != 0;
        if (added && bProtocolIsNew)
            added = db.AddProtocol(&protocol);
        // Any earlier failure makes `added` false, and the commit is then not tried. The error
        // text is taken while the transaction still exists; the block ends it before the message
        // is shown.
        added = added && transaction.Commit(apart);
        why = transaction.Error();
    }
    if (!added) {
        SayStop("The client and the protocol of " + strPath + " could not be added.", why);
        return FALSE;
    }
    // Members change only after the commit, so a failure leaves the flags set for another try. If
    // the new client got id 42, entry 0 goes from 0 to 42, and ComboIdOf finds it at the next Add.
    if (bClientIsNew) {
        nClientRecID = client.ClientRecID;
        pClient->setItemData(0, nClientRecID);
        bClientIsNew = FALSE;
    }
    if (bProtocolIsNew) {
        nProtocolRecID = protocol.ProtocolRecID;
        pProtocol->setItemData(0, nProtocolRecID);
        bProtocolIsNew = FALSE;
    }
    return TRUE;
}

// Copies the chosen sessions between the two databases. Here the ids are those of the other
// database, and Import receives them together with the session ids from the list.
void CGetDataDlg::AddFromDatabase()
{
    const std::vector<int32_t> sessions = ChosenIds(*pSessions);
    if (!ExportMDB || nClientRecID == 0 || nProtocolRecID == 0 || sessions.empty())
        return;
    bool cancelled = false;
    const BOOL copied = RunTransfer(
        "the Get from Other Database", *ExportMDB,
        [&](const CDatabaseJob& job) { return ExportMDB->Import(job, nClientRecID, nProtocolRecID, sessions); },
        cancelled);
    if (Services.refreshListPane)
        Services.refreshListPane();
    // Told before the Cancel is handled, so sessions that failed ahead of it are reported too.
    // `told` then keeps the general failure message below from repeating the news.
    const bool told
        = SayNotCopied(*ExportMDB, *pSessions, static_cast<int>(sessions.size()), {}, {}, "added", " from " + strPath);
    if (cancelled) {
        SayCancelled(ExportMDB->Copied(), static_cast<int>(sessions.size()), "added");
        return;
    }
    // Only a failure not yet told keeps the dialog open here; when single sessions were reported,
    // it closes as after a success.
    if (!copied && !told) {
        SayStop("The sessions could not be got from " + strPath + ".", ExportMDB->Error());
        return;
    }
    accept();
}
