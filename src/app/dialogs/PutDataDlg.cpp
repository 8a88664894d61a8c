#include "app/dialogs/PutDataDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/DatabaseJob.h"
#include "database/FFDbase.h"
#include "database/RowGone.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "exchange/SendEmail.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace {

void SayNotPut(const std::string& target, const std::string& why)
{
    Prompt::Show("The sessions could not be put to " + target + ".\n\n" + why, "", Prompt::Ok, Prompt::Stop);
}

} // namespace

CPutDataDlg::CPutDataDlg(QWidget* parent, ExchangeServices services)
    : CExchangeDlg(IDD, parent, std::move(services), "PutDataDlg", "Put Data To File")
{
    pSendEmail = Named(new QCheckBox("Send E-mail", this), "sendEmail", IDC_SEND_EMAIL);
    SetUpExchange<CPutDataDlg>({ "&Target File", "Source session", nullptr, pSendEmail }, [this] {
        pPut = Button("Put", "put", IDC_EXCHANGE_RUN, &CPutDataDlg::OnPut);
        return std::vector<QPushButton*> { pPut };
    });
    connect(pPath, &QLineEdit::editingFinished, this, &CPutDataDlg::OnPathDone);
    connect(pPath, &QLineEdit::textChanged, this, &CPutDataDlg::UpdatePutButton);
}

CPutDataDlg::~CPutDataDlg() = default;

void CPutDataDlg::OnInitDialog()
{
    pPath->setText(QString::fromStdString(strPath));
    pSendEmail->setChecked(bSendEmail != 0);
    // The mail goes with an export file only.
    pSendEmail->setEnabled(nMode == ModeFile);
    nClientRecID = theApp.curClient.ClientRecID;
    nProtocolRecID = theApp.curProtocol.ProtocolRecID;
    if (theApp.Database) {
        FillProtocolComboOf(*pProtocol, *theApp.Database, nProtocolRecID);
        FillClientCombo(*pClient, *theApp.Database, nClientRecID);
    }
    if (pClient->count() < 2)
        nClientRecID = SettleCombo(*pClient);
    if (pProtocol->count() < 2)
        nProtocolRecID = SettleCombo(*pProtocol);
    FillSessions();
    UpdatePutButton();
}

void CPutDataDlg::UpdateData()
{
    strPath = pPath->text().toStdString();
    bSendEmail = pSendEmail->isChecked() ? TRUE : FALSE;
}

void CPutDataDlg::FillSessions()
{
    if (theApp.Database)
        FillSessionLines(*pSessions, *theApp.Database, nClientRecID, nProtocolRecID);
}

void CPutDataDlg::UpdatePutButton()
{
    pPut->setEnabled(!pSessions->selectedItems().isEmpty() && !pPath->text().isEmpty());
}

void CPutDataDlg::OnSelChangeClient()
{
    nClientRecID = ComboIdOf(*pClient);
    FillSessions();
    UpdatePutButton();
}

void CPutDataDlg::OnSelChangeProtocol()
{
    nProtocolRecID = ComboIdOf(*pProtocol);
    FillSessions();
    UpdatePutButton();
}

void CPutDataDlg::OnSelChangeSessions()
{
    UpdatePutButton();
}

void CPutDataDlg::OnChangeFile()
{
    UpdateData();
    ExchangeFileKind kind;
    kind.database = nMode == ModeDatabase;
    kind.save = true;
    kind.askOverwrite = nMode == ModeFile;
    const std::string path = ChooseExchangeFile(strPath, kind);
    if (!path.empty()) {
        strPath = path;
        pPath->setText(QString::fromStdString(path));
    }
    UpdatePutButton();
}

void CPutDataDlg::OnPathDone()
{
    UpdateData();
    if (!strPath.empty()) {
        const std::string path = CExportFile::AddExtension(strPath, Extension());
        if (path != strPath) {
            strPath = path;
            pPath->setText(QString::fromStdString(path));
        }
    }
    UpdatePutButton();
}

void CPutDataDlg::OnPut()
{
    // Nothing is put while another job is in hand.
    if (CJobScope::RefuseInsideJob())
        return;
    UpdateData();
    if (!strPath.empty()) {
        strPath = CExportFile::AddExtension(strPath, Extension());
        pPath->setText(QString::fromStdString(strPath));
    }
    if (!theApp.Database || strPath.empty())
        return;
    // The chosen sessions that can still be read, in list order; those gone since the list
    // was filled (another instance removed or moved them) are told with what was not put.
    std::vector<int32_t> sessions, gone;
    std::string goneWhy;
    for (const int32_t id : ChosenIds(*pSessions)) {
        std::string refusal;
        if (theApp.Database->HasSession(nClientRecID, nProtocolRecID, id, &refusal)) {
            sessions.push_back(id);
            continue;
        }
        gone.push_back(id);
        if (goneWhy.empty())
            goneWhy = refusal.empty() ? std::string("The session could not be read.") : refusal;
    }
    // The dialog closes after a Put whatever its outcome: a failure has been told.
    // With none left nothing is made.
    if (sessions.empty() && !gone.empty())
        SayNotStored(0, static_cast<int>(gone.size()), nMode == ModeFile ? "written" : "copied", " to " + strPath,
            SessionDatesOf(*pSessions, gone), goneWhy);
    else if (!sessions.empty() && nMode == ModeFile)
        PutToFile(sessions, gone, goneWhy);
    else if (!sessions.empty())
        PutToDatabase(sessions, gone, goneWhy);
    accept();
}

void CPutDataDlg::PutToFile(
    const std::vector<int32_t>& sessions, const std::vector<int32_t>& gone, const std::string& goneWhy)
{
    const int chosen = static_cast<int>(sessions.size() + gone.size());
    CExportFile file(theApp.Database.get(), Services.EcgDatabase());
    // The rows read set the application's update intervals and row format, as a load does
    // (KeepRowsRead).
    file.RowState = theApp.GetRowState();
    // The sessions are read here a step at a time and packed apart, the windows going on;
    // Cancel writes nothing.
    bool cancelled = false;
    const BOOL written = RunJob(
        "the Put to File",
        [&](IProgress& job) { return file.Write(nClientRecID, nProtocolRecID, sessions, strPath, &job); },
        [&file] { return file.EndedAtCancel(); }, cancelled);
    KeepRowsRead(file.RowState);
    if (cancelled)
        return;
    if (!written) {
        SayNotPut(strPath, file.Error());
        return;
    }
    // A session gone as the file was written is not in it.
    const std::vector<int32_t>& in = file.WrittenSessions();
    std::vector<int32_t> left = gone;
    for (const int32_t id : sessions)
        if (std::find(in.begin(), in.end(), id) == in.end())
            left.push_back(id);
    if (!left.empty())
        SayNotStored(static_cast<int>(in.size()), chosen, "written", " to " + strPath, SessionDatesOf(*pSessions, left),
            gone.empty() ? std::string(RowGone::kSession) : goneWhy);
    if (bSendEmail && !file.strFileName.empty()) {
        std::vector<std::string> paths { file.strFilePath }, names { file.strFileName };
        if (!file.strEcgFileName.empty()) {
            paths.push_back(file.strEcgFilePath);
            names.push_back(file.strEcgFileName);
        }
        CSendEmail mail;
        std::string message;
        if (!MailDocuments(mail, this, paths, names, message))
            Prompt::Show(message, "", Prompt::Ok, Prompt::Stop);
    }
}

void CPutDataDlg::PutToDatabase(
    const std::vector<int32_t>& sessions, const std::vector<int32_t>& gone, const std::string& goneWhy)
{
    const int chosen = static_cast<int>(sessions.size() + gone.size());
    CExportMDB transfer(*theApp.Database, Services.EcgDatabase(), strPath);
    // Opened under the job's window: a new database's making waits for the disk apart.
    bool opened = false;
    bool cancelled = false;
    const BOOL copied = RunTransfer(
        "the Put to Other Database", transfer,
        [&](const CDatabaseJob& job) {
            opened = transfer.OpenTarget(TRUE) != FALSE;
            return opened ? transfer.Export(job, nClientRecID, nProtocolRecID, sessions) : FALSE;
        },
        cancelled);
    // A job refused as another is in hand opened nothing either, and is told as cancelled.
    if (!opened && !cancelled) {
        SayNotOpened(transfer);
        return;
    }
    const bool told = SayNotCopied(transfer, *pSessions, chosen, gone, goneWhy, "copied", " to " + strPath);
    if (cancelled) {
        SayCancelled(transfer.Copied(), chosen, "copied");
        return;
    }
    if (!copied && !told)
        SayNotPut(strPath, transfer.Error());
}
