// Start-up and shut-down of the application object.
#include "analysis/ArtifactDetector.h"
#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/MainFrame.h"
#include "app/SplashWnd.h"
#include "app/ZelDoc.h"
#include "app/ZelView.h"
#include "app/dialogs/DbConvertDlg.h"
#include "app/dialogs/Password.h"
#include "context/ZelApp.h"
#include "database/CheckMDB.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/PairFiles.h"
#include "database/ProtocolSet.h"
#include "database/SqlDatabase.h"
#include "display/ECGCheck.h"
#include "display/GraphAdjust.h"
#include "exchange/Leftovers.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace {

constexpr const char* kApplicationName = "ZEL";
constexpr int kRecentFiles = 4;
// The code left for the crash line when the database can be neither opened nor created:
// the number of the text that says so.
constexpr int kDatabaseNotOpenCode = IDS_CANNOT_OPEN_DATABASE;
constexpr const char* kObsoleteDatabaseText = "Unable to run program with obsolete database.";
constexpr const char* kNoProtocolText
    = "No ZEL protocols and/or clients record available. Please create at least one protocol to run session.";

// The name the ECG database had in older versions of the program.
constexpr const char* kOlderEcgName = "ecg.mdb";

std::unique_ptr<CZelDoc> g_doc;
std::unique_ptr<CMainFrame> g_frame;
QStringList g_recentFiles;

// The command-line switch that turns the splash window off.
constexpr std::string_view kNoSplashSwitch = "--no-splash";

bool SplashWanted(int argc, char** argv)
{
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i] && kNoSplashSwitch == argv[i])
            return false;
    return true;
}

void LoadProfileSettings()
{
    QSettings settings;
    g_recentFiles.clear();
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = settings.value(QString("Recent File List/File%1").arg(i)).toString();
        if (!f.isEmpty())
            g_recentFiles << f;
    }
}

void SaveProfileSettings()
{
    QSettings settings;
    settings.remove("Recent File List");
    for (int i = 0; i < g_recentFiles.size() && i < kRecentFiles; ++i)
        settings.setValue(QString("Recent File List/File%1").arg(i + 1), g_recentFiles[i]);
}

// What the user is told at the start when nothing can be stored: the working folder, or
// the databases in it, cannot be written. Empty when all can.
std::string ReadOnlyNotice(const std::string& folder, const std::vector<std::string>& databases)
{
    constexpr const char* kLookOnly = " The clients, protocols and sessions stored there can be looked at, but "
                                      "no new or changed client, protocol or session can be stored";
    if (!Files::CanWrite(folder))
        return "Nothing can be saved in the working folder " + folder + ": it cannot be written." + kLookOnly
            + ", nor any setting. Make the folder writable, or start the program in a folder where you may write.";
    std::string files;
    int count = 0;
    for (const std::string& path : databases) {
        if (path.empty() || Files::Size(path) < 0 || Files::CanWrite(path))
            continue;
        files += (count++ ? " and " : "") + path;
    }
    if (!count)
        return {};
    return "Nothing can be saved in " + files + ": " + (count > 1 ? "the files cannot" : "the file cannot")
        + " be written." + kLookOnly + ". Make " + (count > 1 ? "them" : "it")
        + " writable, then start the program again.";
}

// The ECG database of an older version takes the new name, unless a file of the new name
// is there already (a rename would replace it), or another instance has the pair open.
void AdoptOlderEcgDatabase(const std::string& newPath, CFFDbase& database)
{
    const std::string older = Files::Find(kOlderEcgName);
    if (older.empty() || Files::Size(newPath) >= 0)
        return;
    const CPairAlone alone(database, "the check of the databases");
    if (!alone)
        return;
    if (!PairFiles::Rename(alone, older, newPath, nullptr, PairFiles::Over::Never) && errno != EEXIST)
        Prompt::Show(std::string("File ") + kOlderEcgName + " not found, cause = " + std::to_string(errno), "", Prompt::Ok);
}

} // namespace

void CZelApp::LoadConfigFiles(const std::string& databaseName)
{
    if (Database)
        Database->SetPath(Files::WorkingFolder() + "/" + databaseName);
    Config.SetFileName("ZEL.CFG");
    Config.Load();
    if (GraphAdjust) {
        GraphAdjust->SetFileName("ZEL.ADJ");
        GraphAdjust->Load();
    }
    if (Password) {
        Password->SetFileName("ZEL.ADP");
        Password->Load();
    }
    if (ArtifactDetector) {
        ArtifactDetector->SetFileName("ZEL.ART");
        ArtifactDetector->Load();
    }
    // The ECG database beside the main one, once the heart-rate edit screen is there.
    if (CECGCheck* check = AppState::EcgCheck()) {
        const std::string path = Files::Resolve(CECGDatabase::FileNameFor(databaseName));
        if (Database)
            AdoptOlderEcgDatabase(path, *Database);
        check->SetDatabasePath(path);
        // A save cut off last time is rolled back now, not when the file is next used:
        // no journal outlives this run. (The main database is opened at start-up anyway.)
        CSqlDatabase::RecoverInterruptedWrite(path);
    }
}

BOOL CZelApp::OpenDatabase()
{
    LoadConfigFiles("zel.mdb");
    if (!Database)
        return FALSE;
    // A missing or empty file is made anew by the opening.
    const BOOL madeNew = !Database->FileExists();
    // Not while another instance compacts or restores the pair: said with the stop icon.
    if (std::string refused; !Database->SharePair(&refused)) {
        Prompt::Show(refused, "", Prompt::Ok, Prompt::Stop);
        return FALSE;
    }
    {
        // A file of an older layout is upgraded, with the user's leave, before it is opened.
        CDbConvertDlg progress(m_pMainWnd);
        CCheckMDB check(*Database, &progress);
        BOOL checked = check.Verify();
        if (!checked && check.NeedsUpgrade()
            && Prompt::Show(CCheckMDB::kUpgradeQuestion, "", Prompt::YesNo, Prompt::Question) == Prompt::IdYes) {
            // The pair alone for the upgrade, as the upgrade takes it; refused while another
            // instance has it open.
            const CPairAlone alone(*Database, "the upgrade of the database");
            check.UsePairAlone(&alone);
            if (alone)
                checked = check.Verify(CCheckMDB::Older::Upgrade);
            else
                Prompt::Show(alone.Refusal(), "", Prompt::Ok, Prompt::Stop);
            check.UsePairAlone(nullptr);
        }
        if (!checked) {
            // A file that could not be read has had its own message.
            if (!check.FileRefused())
                Prompt::Show(kObsoleteDatabaseText, "", Prompt::Ok, Prompt::Stop);
            return FALSE;
        }
    }
    Database->Open();
    if (!Database->IsOpen()) {
        SetDebugCode(kDatabaseNotOpenCode);
        return FALSE;
    }
    // Before anything is typed that could not be stored.
    {
        CECGCheck* check = AppState::EcgCheck();
        const std::string told = ReadOnlyNotice(Files::FolderOf(Database->GetPath()),
            { Database->GetPath(), check ? check->GetDatabase().GetPath() : std::string() });
        if (!told.empty())
            Prompt::Show(told, "", Prompt::Ok, Prompt::Exclamation);
    }
    // The raw records beside it must belong to it: the user is told first, then the
    // empty ECG database is made.
    if (CECGCheck* check = AppState::EcgCheck()) {
        CECGDatabase& ecg = check->GetDatabase();
        const EcgBesideMain match = ecg.MatchMain(*Database, madeNew, COleDateTime::GetCurrentTime());
        if (match.refusal != EcgBesideMain::None) {
            Prompt::Show(match.notice, "", Prompt::Ok, Prompt::Stop);
            return FALSE;
        }
        if (!match.notice.empty())
            Prompt::Show(match.notice, "", Prompt::Ok, Prompt::Exclamation);
        if (match.makeNew && ecg.Open())
            ecg.CloseDb();
    }
    return TRUE;
}

BOOL CZelApp::InitInstance(int argc, char** argv)
{
    // Nothing to register on this platform; the crash handler takes the place of the
    // fault guard for processor faults.
    bClassRegistered = 1;
    System::InstallCrashHandler(Files::WorkingFolder() + "/Debug.log");

    // The splash unless the command line turns it off.
    CSplashWnd::EnableSplashScreen(SplashWanted(argc, argv) ? TRUE : FALSE);

    // User settings under the company name, with the recent-file list.
    QCoreApplication::setOrganizationName(QString::fromStdString(std::string(LoadString(IDS_COMPANY_NAME))));
    QCoreApplication::setApplicationName(kApplicationName);
    LoadProfileSettings();

    // The mains frequency of device.ini from the time zone, and blk.cfg.
    UpdateMainsFrequency();
    ReadBlkCfg();

    // What a run cut off by a kill left is put right before anything opens the databases.
    {
        const std::string folder = Files::WorkingFolder();
        const std::string told
            = Leftovers::Tidy(folder, folder + "/zel.mdb", Files::Resolve(CECGDatabase::FileNameFor("zel.mdb")));
        if (!told.empty())
            Prompt::Show(told, "", Prompt::Ok, Prompt::Information);
    }

    // Settings files and the database.
    Config.ResetDamageNotice();
    if (!OpenDatabase())
        return FALSE;

    // The client of ZEL.CFG.
    bClientReadTried = 1;
    if (!Database->GetClient(static_cast<int>(nClientRecID), &curClient)) {
        bClientSelected = 0;
        nClientRecID = 0;
    }

    // The document (vsr.dat) and the main frame.
    g_doc = std::make_unique<CZelDoc>();
    g_doc->OnNewDocument();
    g_frame = std::make_unique<CMainFrame>();

    // Shown maximised (sized to the screen first, for a desktop whose window manager
    // does not maximise).
    if (const QScreen* screen = g_frame->screen())
        g_frame->setGeometry(screen->availableGeometry());
    g_frame->showMaximized();
    CSplashWnd::ShowSplashScreen(g_frame.get());

    // The settings files again, now that the windows exist.
    LoadConfigFiles("zel.mdb");

    // The client and the protocol of ZEL.CFG; the client's graph settings.
    if (nClientRecID != 0) {
        bClientSelected = Database->GetClient(static_cast<int>(nClientRecID), &curClient) ? 1 : 0;
        if (bClientSelected)
            AppState::SetGraphClient(nClientRecID);
    }
    bProtocolReadTried = 1;
    if (nProtocolRecID != 0)
        bProtocolSelected = Database->GetProtocol(static_cast<int>(nProtocolRecID), &curProtocol) ? 1 : 0;

    // The title, the list screen with the protocols.
    UpdateTitle(bClientSelected, bProtocolSelected, bSessionSelected);
    if (pView)
        pView->setFocus();
    nToolbarId = IDR_PROTOCOL_TOOLBAR;
    if (pClientTree) {
        pClientTree->nListKind = 1;
        pClientTree->Refresh();
    }

    // As much priority as this user may have, without starving the desktop.
    System::RaiseProcessPriority();

    // The normative-data library's name, and the breath pacer when it is there.
    strNormDll = DefaultNormDllName();
    FindPacerDll();

    // Without a protocol no session can run: the user is told.
    if (!Database->pProtocolSet->HasRecords())
        Prompt::Show(kNoProtocolText, "", Prompt::Ok, Prompt::Stop);

    // The backup reminder and the ECG data warning.
    CheckDatabaseSize();

    // The login follows from the event loop, when the splash has closed.
    CSplashWnd::StartupDone(g_frame.get());
    return TRUE;
}

void CZelApp::OnAppExit()
{
    bExiting = 1;
    strDebugText = "CZELApp::OnAppExit()\n";
    DebugText();
    if (bDebugFileOpen)
        Trace::CloseStatisticsLog();
    if (m_pMainWnd)
        m_pMainWnd->close();
    else
        QApplication::quit();
    strDebugText = "OnAppExit() End\n";
    DebugText();
}

int CZelApp::ExitInstance()
{
    g_frame.reset();
    g_doc.reset();
    bClassRegistered = 0;
    SaveProfileSettings();
    return 0;
}
