// Export data (command 32959): the sessions of the current protocol offered to the export
// library "ExportData.dll" in the exchange file "exp.$$$", the library's choice read back,
// and one record a chosen client handed to it.
#include "app/AppServices.h"
#include "app/MainFrame.h"
#include "app/ZelView.h"
#include "app/dialogs/JobScope.h"
#include "app/dialogs/ProgressDlg.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "interfaces/ExportDataExports.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <map>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* kExportDll = "ExportData.dll";
constexpr const char* kNoDllText = "Export DLL is not found.";
constexpr const char* kNoSessionsText = "No sessions for export for this protocol.";
constexpr const char* kErrorText = "Error";
constexpr const char* kProgressTitle = "Export data";

std::string ExchangePath()
{
    return Files::WorkingFolder() + "/" + ExportLines::kFileName;
}

void ShowError(const std::string& reason)
{
    Prompt::Show(std::string(kErrorText) + "\n" + reason, "", Prompt::Ok, Prompt::Stop);
}

// On every way out of an export: the exchange file goes, and so does the library.
class CExportEnd {
public:
    explicit CExportEnd(CMainFrame& owner)
        : frame(owner)
    {
    }
    ~CExportEnd()
    {
        frame.fileExport.Close();
        unlink(ExchangePath().c_str());
        frame.hExportDll.Free();
    }
    CExportEnd(const CExportEnd&) = delete;
    CExportEnd& operator=(const CExportEnd&) = delete;

private:
    CMainFrame& frame;
};

} // namespace

void CMainFrame::OnExportData()
{
    // An export still running (the library is held) is not started again.
    if (hExportDll.IsLoaded())
        return;
    // One job from the offer to the library's write; the records are built under its window.
    CJobScope job({ "the export", theApp.Database.get() });
    if (!job)
        return;
    bFirstExportLine = TRUE;
    if (!hExportDll.Load(kExportDll, AppServices::LibraryFolder())) {
        Prompt::Show(kNoDllText, "", Prompt::Ok);
        return;
    }
    const auto initialize = hExportDll.Function<ExportInitializeFn>("Initialize");
    const auto initExport = hExportDll.Function<InitExportByFileFn>("InitExportByFile");
    const auto sessionExport = hExportDll.Function<SessionExportFn>("SessionExport");
    for (const auto& [name, found] :
        { std::pair { "Initialize", initialize != nullptr }, std::pair { "InitExportByFile", initExport != nullptr },
            std::pair { "SessionExport", sessionExport != nullptr } }) {
        if (!found) {
            hExportDll.Free();
            Prompt::Show(std::string("The export could not be started: ") + kExportDll + " has no " + name + ".", "",
                Prompt::Ok, Prompt::Stop);
            return;
        }
    }
    const CExportEnd end(*this);

    std::vector<IdTextItem> clients;
    if (theApp.Database)
        theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    arrExportClients.clear();
    arrExportClients.reserve(clients.size());
    arrExportSessions.clear();
    arrExportSessions.reserve(20 * clients.size());
    const int protocol = theApp.curProtocol.ProtocolRecID;
    // A database of thousands of sessions takes a while to offer: the windows repaint
    // meanwhile, and what the user does waits until the choice is shown.
    CEventPacer events(QEventLoop::ExcludeUserInputEvents);
    for (const IdTextItem& client : clients) {
        events.TakeEvents();
        arrExportClients.push_back(client);
        std::vector<CSessionRecord> sessions;
        // A protocol key of 0 would list the sessions of every protocol.
        if (protocol != 0)
            theApp.Database->GetSessionList(client.id, protocol, sessions);
        for (const CSessionRecord& s : sessions) {
            const std::string date = s.DateCreated.FormatLocale();
            std::string line = ExportLines::Format({ client.id, client.text, s.SessionRecID, date });
            line.pop_back(); // the line feed comes with the write
            if (!WriteExportLine(line)) {
                ShowError(fileExport.Error());
                return;
            }
            arrExportSessions.push_back({ s.SessionRecID, client.id, date });
        }
    }
    if (!fileExport.Close()) {
        ShowError(fileExport.Error());
        return;
    }
    if (arrExportSessions.empty()) {
        Prompt::Show(kNoSessionsText, "", Prompt::Ok);
        return;
    }

    QWidget* view = theApp.pView;
    if (!initExport(view, 0, 0) || !ReadExportSelection())
        return;

    arrExportRecords.assign(arrExportClients.size(), ExportRecordData {});
    // Each client's own sessions, in their order, found once for all clients.
    std::unordered_map<int, std::vector<IdPairTextItem>> sessionsOf;
    for (const IdPairTextItem& s : arrExportSessions) {
        events.TakeEvents();
        sessionsOf[s.ClientRecID].push_back(s);
    }
    {
        // A session at a time, the window going on between them; Cancel exports nothing.
        job.OpenWindow(kProgressTitle, AppServices::JobProgress);
        job.SetRange(static_cast<int>(arrExportSessions.size()));
        for (size_t i = 0; i < arrExportClients.size(); ++i) {
            BuildExportRecord(arrExportClients[i].id, sessionsOf[arrExportClients[i].id], arrExportRecords[i], job);
            if (job.Cancelled())
                return;
        }
        job.CloseWindow();
    }
    const CExportRecordView records(arrExportRecords);
    sessionExport(view, records.Records(), records.Count());
    job.End();
}

BOOL CMainFrame::WriteExportLine(std::string line)
{
    line += '\n';
    if (bFirstExportLine) {
        bFirstExportLine = FALSE;
        if (!fileExport.Create(ExchangePath()))
            return FALSE;
    }
    return fileExport.IsOpen() && fileExport.Write(line) ? TRUE : FALSE;
}

BOOL CMainFrame::ReadExportSelection()
{
    const std::vector<IdTextItem> offeredClients = std::move(arrExportClients);
    const std::vector<IdPairTextItem> offeredSessions = std::move(arrExportSessions);
    arrExportClients.clear();
    arrExportClients.reserve(100);
    arrExportSessions.clear();
    arrExportSessions.reserve(100);

    const std::string path = ExchangePath();
    std::string text;
    CExchangeFile file;
    const bool read = file.ReadFile(path, text);
    unlink(path.c_str());
    if (!read) {
        ShowError(file.Error());
        return FALSE;
    }
    // Looked up by key, so that the choice is read back in one pass however long it is; a
    // long choice takes a while, the windows repainting meanwhile (what the user does
    // waits).
    CEventPacer events(QEventLoop::ExcludeUserInputEvents);
    std::map<std::pair<int, int>, size_t> offeredAt;
    for (size_t i = 0; i < offeredSessions.size(); ++i) {
        events.TakeEvents();
        offeredAt.emplace(std::pair { offeredSessions[i].SessionRecID, offeredSessions[i].ClientRecID }, i);
    }
    std::unordered_map<int, size_t> clientAt;
    for (size_t i = 0; i < offeredClients.size(); ++i)
        clientAt.emplace(offeredClients[i].id, i);
    std::unordered_set<int> takenSessions, takenClients;
    int leftOut = 0;
    const std::vector<ExportLine> chosen = ExportLines::ParseAll(text, leftOut);
    events.TakeEvents();
    for (const ExportLine& line : chosen) {
        events.TakeEvents();
        // Only a session offered, of the client it was offered for, and once; the texts
        // are the program's own, never the file's.
        const auto offered = offeredAt.find({ line.SessionRecID, line.ClientRecID });
        if (offered == offeredAt.end() || !takenSessions.insert(line.SessionRecID).second) {
            ++leftOut;
            continue;
        }
        if (takenClients.insert(line.ClientRecID).second) {
            const auto client = clientAt.find(line.ClientRecID);
            arrExportClients.push_back(
                client != clientAt.end() ? offeredClients[client->second] : IdTextItem { line.ClientRecID, {} });
        }
        arrExportSessions.push_back(offeredSessions[offered->second]);
    }
    if (leftOut > 0)
        Prompt::Show((leftOut == 1 ? std::string("One line") : std::to_string(leftOut) + " lines")
                + " of the export's choice named no session offered for export and " + (leftOut == 1 ? "was" : "were")
                + " left out.",
            "", Prompt::Ok, Prompt::Exclamation);
    return TRUE;
}

void CMainFrame::BuildExportRecord(
    int clientRecId, const std::vector<IdPairTextItem>& sessions, ExportRecordData& record, IProgress& progress)
{
    if (!theApp.Database)
        return;
    ExportReading reading;
    reading.rows = theApp.GetRowState();
    reading.load = RowLoadOfScreen(theApp.GetViewMode());
    reading.bRewriteTime = theApp.bRewriteTime;
    reading.byAlias = theApp.nListClientsBy == 1;
    CExportRecordBuilder builder(*theApp.Database, theApp.curProtocol, reading);
    builder.Build(clientRecId, sessions, record, progress);
}
