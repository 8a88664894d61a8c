#include "exchange/ExportMDB.h"

#include "database/ForeignObjects.h"
#include "database/HeldMessages.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/AsciiImport.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {

constexpr const char* kTables[] = { "Client", "Protocol", "Session", "Primary Data" };

// What the user is told of a file holding an object the schema does not define; empty
// when it holds none.
std::string ForeignObjectIn(const std::string& path, CSqlDatabase& file)
{
    const std::string found = FindForeignObject(file);
    return found.empty() ? std::string() : ForeignObjectText(path, found);
}

} // namespace

CExportMDB::CExportMDB(CFFDbase& current, CECGDatabase* currentEcg, const std::string& path)
    : strPath(path)
    , dbCurrent(current)
    , pCurrentEcg(currentEcg)
{
    Answers.Reset();
}

CExportMDB::~CExportMDB()
{
    Database.Close();
}

std::string CExportMDB::EcgPathFor(const std::string& mainPath)
{
    const std::string name = Files::FileNameOf(mainPath);
    const size_t at = name.find(".mdb");
    if (at == std::string::npos)
        return mainPath;
    return mainPath.substr(0, mainPath.size() - name.size()) + name.substr(0, at) + "ecg.mdb";
}

BOOL CExportMDB::OpenTarget(BOOL create)
{
    ClearError();
    Database.Close();
    Database.SetPath(strPath);
    std::string reason;
    if (strPath.empty()) {
        reason = "No database file was named.";
    } else if (!create && !Database.FileExists()) {
        reason = Files::Size(strPath) == 0 ? strPath + " is empty." : strPath + " does not exist.";
    } else if (Database.dbDVX) {
        CHeldMessages<CSqlDatabase> held(Database.dbDVX.get());
        Database.Open();
        reason = held.Text();
        for (const char* table : kTables) {
            if (Database.IsOpen() && !Database.dbDVX->HasTable(table)) {
                reason = strPath + " is not a database of this program: it holds no table " + table + ".";
                Database.Close();
            }
        }
        // A pair that sessions are got from holds only the schema's own objects.
        if (Database.IsOpen() && !create) {
            reason = ForeignObjectIn(strPath, *Database.dbDVX);
            if (!reason.empty())
                Database.Close();
        }
        const std::string ecgPath = EcgPathFor(strPath);
        if (Database.IsOpen() && !create && ecgPath != strPath && Files::Size(ecgPath) >= 0) {
            CSqlDatabase ecgFile;
            if (ecgFile.Open(ecgPath, false))
                reason = ForeignObjectIn(ecgPath, ecgFile);
            if (!reason.empty())
                Database.Close();
        }
    }
    if (!Database.IsOpen())
        return RaiseError(reason.empty() ? strPath + " cannot be opened." : reason);
    EcgDatabase.CloseDb();
    EcgDatabase.SetPath(EcgPathFor(strPath));
    EcgDatabase.SetReadOnly(!create);
    return TRUE;
}

std::string CExportMDB::OpenFailureText() const
{
    return std::string(LoadString(IDS_CANNOT_OPEN_DATABASE)) + "\n\n" + Error();
}

BOOL CExportMDB::Export(int client, int protocol, const std::vector<int32_t>& sessions)
{
    return CopyAll(Current(), Other(), client, protocol, sessions);
}

BOOL CExportMDB::Import(int client, int protocol, const std::vector<int32_t>& sessions)
{
    return CopyAll(Other(), Current(), client, protocol, sessions);
}

BOOL CExportMDB::CopySessionTo(int client, int protocol, int session)
{
    ClearError();
    return CopySession(Current(), Other(), client, protocol, session);
}

BOOL CExportMDB::CopySessionFrom(int client, int protocol, int session)
{
    ClearError();
    return CopySession(Other(), Current(), client, protocol, session);
}

BOOL CExportMDB::CopyAll(Pair from, Pair to, int client, int protocol, const std::vector<int32_t>& sessions)
{
    ClearError();
    nCopied = 0;
    nDuplicates = 0;
    if (!from.db.IsOpen() || !to.db.IsOpen())
        return RaiseError("The database is not open.");
    if (!from.db.GetClient(client, &Client))
        return RaiseError("The client " + std::to_string(client) + " cannot be read.");
    if (!from.db.GetProtocol(protocol, &Protocol))
        return RaiseError("The protocol " + std::to_string(protocol) + " cannot be read.");
    if (pProgress)
        pProgress->SetRange(static_cast<int>(sessions.size()));
    for (const int32_t id : sessions) {
        if (pProgress && pProgress->Cancelled())
            return RaiseError("Cancelled.");
        if (pProgress)
            pProgress->Step();
        // Each session with its own answers: one that has none gets none.
        Answers.Reset();
        if (!from.db.GetSession(client, protocol, id, &Session, &Answers))
            continue;
        from.db.LoadExportTrials(client, Session.SessionRecID, Trials, RowState);
        if (!CopySession(from, to, client, protocol, Session.SessionRecID))
            return FALSE;
    }
    return TRUE;
}

BOOL CExportMDB::CopySession(Pair from, Pair to, int client, int protocol, int session)
{
    const std::string which = "The session of " + Session.DateCreated.FormatLocale();
    if (!from.db.IsOpen() || !to.db.IsOpen())
        return RaiseError(which + " could not be copied: the database is not open.");
    // The receiving database's client that is the same person and protocol by name; a
    // failed lookup must not pass for a missing one.
    std::vector<IdTextItem> clients;
    CProtocolRecord targetProtocol;
    BOOL protocolFound = FALSE;
    std::vector<CSessionRecord> there;
    {
        CHeldMessages<CSqlDatabase> held(to.db.dbDVX.get());
        to.db.FindSameClients(clients, Client);
        protocolFound = to.db.FindProtocolByName(Protocol.Name, &targetProtocol);
        if (!clients.empty() && protocolFound)
            to.db.GetSessionList(clients.front().id, targetProtocol.ProtocolRecID, there);
        if (!held.Text().empty())
            return RaiseError(which + " could not be copied: " + held.Text());
    }
    for (const CSessionRecord& s : there) {
        if (s.DateCreated == Session.DateCreated) {
            ++nDuplicates;
            return TRUE;
        }
    }

    // The source's raw records of the session; a file that is not there has none, one
    // that cannot be read fails the copy rather than leave them behind.
    std::vector<EcgTrialRef> raw;
    CECGDatabase* source = from.ecg && from.ecg->Exists() ? from.ecg : nullptr;
    CHeldMessages<CECGDatabase> sourceMessages(source);
    if (source)
        source->GetSessionECGs(client, protocol, session, raw);
    if (!sourceMessages.Text().empty())
        return RaiseError(which + " could not be copied: " + sourceMessages.Text());
    if (!raw.empty() && !to.ecg)
        return RaiseError(which + " could not be copied: its raw records have nowhere to go.");

    // Client, protocol, session row, trial rows and raw records in one transaction.
    CSessionSaveTransaction transaction(to.db, raw.empty() ? nullptr : to.ecg);
    BOOL ok = transaction.Started();
    int targetClient = clients.empty() ? 0 : clients.front().id;
    if (ok && clients.empty()) {
        CClientRecord added = Client;
        targetClient = to.db.AddClient(0, &added);
        ok = targetClient != 0;
    }
    if (ok && !protocolFound) {
        targetProtocol = Protocol;
        ok = to.db.AddProtocol(&targetProtocol);
    }
    CSessionRecord added;
    ok = ok
        && to.db.AddSession(targetClient, targetProtocol.ProtocolRecID, &added, Session.DateCreated, FALSE, &Answers);
    for (CTrialData& trial : Trials) {
        ok = ok
            && to.db.AddPrimaryData(
                targetClient, added.SessionRecID, targetProtocol.ProtocolRecID, &trial, FALSE, RowState);
    }
    EcgSampleArray samples;
    for (const EcgTrialRef& ref : raw) {
        if (!ok)
            break;
        source->GetECG(ref.ECGID, samples);
        ok = sourceMessages.Text().empty()
            && to.ecg->SaveECG(targetClient, added.SessionRecID, targetProtocol.ProtocolRecID, ref.TrialNmb, samples)
                != 0;
    }
    ok = ok && transaction.Commit();
    if (!ok) {
        const std::string& why = !sourceMessages.Text().empty() ? sourceMessages.Text() : transaction.Error();
        return RaiseError(which + " could not be copied" + (why.empty() ? std::string(".") : ": " + why));
    }
    ++nCopied;
    return TRUE;
}

BOOL StoreFileSession(CFFDbase& database, CECGDatabase* ecg, const CExportFile& file, size_t position, int client,
    int protocol, const TrialRowState& rows, CSessionRecord* added, std::string& reason, IProgress* progress)
{
    const auto stopped = [progress] { return progress && progress->Cancelled(); };
    reason.clear();
    const ExportSessionEntry& entry = file.Sessions.at(position);
    std::vector<size_t> blocks;
    for (size_t i = 0; i < file.EcgRefs.size(); ++i)
        if (file.EcgRefs[i].SessionRecID == entry.Record.SessionRecID)
            blocks.push_back(i);
    if (!blocks.empty() && !ecg) {
        reason = "Its raw records have nowhere to go.";
        return FALSE;
    }
    CSessionSaveTransaction transaction(database, blocks.empty() ? nullptr : ecg);
    // Between the steps, the Cancel is heard; a step that failed is a failure, whether or
    // not the user pressed Cancel meanwhile.
    bool halted = false;
    const auto goOn = [&] {
        halted = stopped();
        return !halted;
    };
    // An export file carries no questionnaire answers.
    BOOL stored
        = transaction.Started() && AddImportSession(database, client, protocol, added, entry.Record.DateCreated);
    for (const CTrialData& t : entry.Trials) {
        CTrialData trial = t;
        stored
            = stored && goOn() && database.AddPrimaryData(client, added->SessionRecID, protocol, &trial, FALSE, rows);
    }
    for (const size_t i : blocks) {
        stored = stored && goOn()
            && ecg->SaveECG(client, added->SessionRecID, protocol, file.EcgRefs[i].TrialNmb, *file.EcgRecords[i]) != 0;
    }
    stored = stored && goOn() && transaction.Commit();
    if (!stored && halted)
        reason = "Cancelled.";
    else if (!stored)
        reason = transaction.Error().empty() ? "The session could not be stored." : transaction.Error();
    return stored;
}
