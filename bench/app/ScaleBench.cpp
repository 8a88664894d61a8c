// The program at a practitioner's scale: main databases of 1,000 and 10,000 sessions
// (bench/support/PracticeDatabase: one client of 100 sessions, the others of ten, three
// five-minute trials a session), each made through the database facade and the program
// started on it headless. For each size, and then side by side:
// - the export of every client: Session > Export data to ... through the program's export
//   library, every client ticked in its choice dialog, the workbook named and written; the
//   time without the ticks (and with them), and the process's peak memory during the export;
// - ticking every client in the choice dialog, one click after another;
// - the progress summary of the client of 100 sessions, read, analysed and drawn;
// - the View Session dialog's load: its lists filled, shown and a session selected;
// - Get Data From File of an export file of 1,000 sessions (three trials each, each with
//   a raw record of 30 s), read and the sessions the dialog takes added to the database,
//   and Put Data To File of those;
// - Database > Backup of both databases into Archive, and Database > Restore of that backup;
// - Database > Compact of both databases, once the raw records of the first 1,000 sessions
//   have been given their realistic size (three five-minute trials of 250 samples a second,
//   12 bytes a sample: 2.7 GB; the sessions after them keep their one-second records, as
//   the raw records of 10,000 or 30,000 such sessions would not fit on a disk here);
// - a step of a job run apart behind its window, as each flush, packing and commit of the
//   backup, the Put and the Get runs, with nothing to do: the wait the window adds to it;
// - Get from Other Database (a copy of the pair, its client of 100 sessions one this
//   database has not: Retrieve, that client chosen, its sessions added) and Put to Other
//   Database (the client of 100 sessions into a new database), through their dialogs;
// - the Put dialog of a client of 1,000 sessions (added to the database for it): its lists
//   filled and shown;
// and for the export, the Get, the Put, the backup, the restore, the other database's jobs,
// the Put dialog and the compaction, the longest time the window's event
// loop went without a turn (a 2 ms timer on the window's thread), a gap over 50 ms said on
// standard error with where the window's thread was in it.
//
//   bench_scale [--sessions=1000,10000] [benchmark flags]   the benchmarks
//   bench_scale --make FOLDER N       only makes the databases of N sessions in FOLDER
//
// Everything is made in a folder of the run's (Bench::Main), removed at the end however the
// run ends; a smoke run takes 100 sessions, the other fixtures at their smallest.
#include "../exchange/BenchPair.h"
#include "app/AppDialogs.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/MainFrame.h"
#include "app/dialogs/GetDataDlg.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportFile.h"
#include "context/ZelApp.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"
#include "support/BenchMain.h"
#include "support/EventLoopGaps.h"
#include "support/PracticeDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

std::vector<int> g_sizes = Bench::Sized<std::vector<int>>({ 1000, 10000 }, { kBigClientSessions });
constexpr const char* kWorkbook = "every.xlsx";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The kernel's count of the process's resident memory: "VmHWM" (the peak) or "VmRSS".
double StatusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0.0;
}

// From now on the peak counts from what the process holds now (freed memory given back).
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The program's own messages: questions answered No (Yes while `yes`), the rest OK, each
// written out; a file picker answers `file`.
class Answers : public Prompt::Handler {
public:
    int Message(const Prompt::Request& r) override
    {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        last = r.text;
        if (r.buttons == Prompt::YesNo || r.buttons == Prompt::YesNoCancel)
            return yes ? Prompt::IdYes : Prompt::IdNo;
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return file; }
    int Dialog(const Prompt::DialogRequest& r) override
    {
        std::fprintf(stderr, "dialog %d\n", r.dialogId);
        return 0;
    }
    bool yes = false;
    std::string file;
    std::string last;
};

// The longest gap since gaps.Start(), in ms; a gap over 50 ms is said on standard error
// with the place the window's thread was in.
double GapOf(EventLoopGaps& gaps, const std::string& job)
{
    const double gap = gaps.Stop();
    if (gap > 50.0)
        std::fprintf(stderr, "%s: longest gap %.0f ms\n%s", job.c_str(), gap, gaps.LongestPlace().c_str());
    return gap;
}

// Runs `act` on the top-level window of that name once it is shown.
void WhenShown(const QString& name, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
    });
    timer->start(5);
}

// Ticks every client of the export's choice dialog, one click after the other, each
// followed by what the window does before the next click. The seconds it took.
double TickEveryClient(QWidget* dialog, int& ticked)
{
    auto* tree = dialog->findChild<QTreeWidget*>("sessions");
    const auto started = Clock::now();
    ticked = 0;
    for (int c = 0; tree && c < tree->topLevelItemCount(); ++c) {
        tree->topLevelItem(c)->setCheckState(0, Qt::Checked);
        QCoreApplication::processEvents();
        ++ticked;
    }
    return Seconds(started);
}

// One database and the program started on it, in a folder of its own.
class Practice {
public:
    explicit Practice(int sessions)
    {
        std::string pattern = Bench::Folder() + "/zel-scale-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no folder for the databases");
        folder = pattern;
        std::filesystem::current_path(folder);
        const auto started = Clock::now();
        if (!MakePracticeDatabase(folder, sessions, &made)) {
            Leave();
            throw std::runtime_error("the databases of " + std::to_string(sessions) + " sessions could not be made");
        }
        std::printf("%d sessions of %d clients made in %.1f s (zel.mdb %.0f MB, zelecg.mdb %.0f MB)\n", made.sessions,
            made.clients, Seconds(started), static_cast<double>(Files::Size(folder + "/zel.mdb")) / 1e6,
            static_cast<double>(Files::Size(folder + "/zelecg.mdb")) / 1e6);
        Prompt::SetHandler(&answers);
        CreateAppObjects();
        static char name[] = "zel";
        static char noSplash[] = "--no-splash";
        char* argv[] = { name, noSplash, nullptr };
        if (!theApp.InitInstance(2, argv)) {
            DestroyAppObjects();
            Prompt::SetHandler(nullptr);
            Leave();
            throw std::runtime_error("the program did not start on the databases: " + answers.last);
        }
        QCoreApplication::processEvents();
        AppServices::SetLibraryFolder(Files::ProgramFolder() + "/../bin");
        AppState::ReadClient(made.bigClient, theApp.curClient);
        AppState::ReadProtocol(made.protocol, theApp.curProtocol);
        theApp.nClientRecID = made.bigClient;
        theApp.nProtocolRecID = made.protocol;
        theApp.bClientSelected = theApp.bProtocolSelected = 1;
    }
    ~Practice()
    {
        theApp.ExitInstance();
        DestroyAppObjects();
        Prompt::SetHandler(nullptr);
        Leave();
    }
    Practice(const Practice&) = delete;
    Practice& operator=(const Practice&) = delete;

    CMainFrame& Frame() { return *theApp.m_pMainWnd; }

    PracticeDatabase made;
    std::string folder;
    Answers answers;
    int putClient = 0; // the client of the Put dialog's 1,000 sessions, once added

private:
    // Out of the folder, which goes.
    void Leave()
    {
        std::error_code ignored;
        std::filesystem::current_path(Bench::Folder(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }
};

void ExportEveryClient(benchmark::State& state, Practice& practice)
{
    EventLoopGaps gaps;
    double peak = 0.0, base = 0.0, ticks = 0.0, whole = 0.0, gap = 0.0;
    int ticked = 0;
    std::string outcome;
    for (auto _ : state) {
        std::filesystem::remove(kWorkbook);
        ResetPeak();
        base = StatusMiB("VmRSS");
        outcome.clear();
        const auto started = Clock::now();
        WhenShown("ExportChoiceDlg", [&](QWidget* choice) {
            ticks = TickEveryClient(choice, ticked);
            WhenShown("ExportFileDlg", [&](QWidget* f) {
                WhenShown("ExportDataMessage", [&](QWidget* m) {
                    outcome = static_cast<QMessageBox*>(m)->text().toStdString();
                    static_cast<QDialog*>(m)->accept();
                });
                f->findChild<QLineEdit*>("fileNameEdit")
                    ->setText(QString::fromStdString(practice.folder + "/" + kWorkbook));
                static_cast<QDialog*>(f)->accept();
            });
            choice->findChild<QPushButton*>("ok")->click();
        });
        gaps.Start();
        practice.Frame().SendCommand(ID_SESSION_EXPORT_DATA);
        gap = GapOf(gaps, "export");
        whole = Seconds(started);
        state.SetIterationTime(whole - ticks);
        peak = StatusMiB("VmHWM");
        if (outcome.find("exported to") == std::string::npos)
            state.SkipWithError(("the export said: " + outcome).c_str());
    }
    state.counters["clients"] = ticked;
    state.counters["ticks_s"] = ticks;
    state.counters["with_ticks_s"] = whole;
    state.counters["book_MB"] = static_cast<double>(Files::Size(kWorkbook)) / 1e6;
    state.counters["base_MiB"] = base;
    state.counters["peak_MiB"] = peak;
    state.counters["longest_gap_ms"] = gap;
}

const int kFileSessions = Bench::Sized(1000, 10);

// The export file of kFileSessions sessions of one client, made once in a folder of its
// own beside the databases'.
const std::string& ExportFileOfManySessions()
{
    static const std::string path = [] {
        std::string pattern = Bench::Folder() + "/zel-file-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no folder for the export file");
        const std::string folder = pattern;
        Populate(folder, 1, kFileSessions, kPracticeTrials, 30 * 250, 1);
        Pair source(folder);
        std::vector<CSessionRecord> list;
        source.db.GetSessionList(0, 0, list);
        std::vector<int32_t> ids;
        for (const CSessionRecord& r : list)
            ids.push_back(r.SessionRecID);
        const std::string file = folder + "/many.exp";
        CExportFile out(&source.db, &source.ecg);
        if (list.empty() || !out.Write(list[0].ClientRecID, list[0].ProtocolRecID, ids, file))
            throw std::runtime_error("the export file was not written: " + out.Error());
        std::printf("%s: %.0f MB, its companion %.0f MB\n", file.c_str(), static_cast<double>(Files::Size(file)) / 1e6,
            static_cast<double>(Files::Size(CExportFile::CompanionPath(file))) / 1e6);
        return file;
    }();
    return path;
}

void SelectAll(QWidget& dialog)
{
    if (auto* sessions = dialog.findChild<QListWidget*>("sessions"))
        sessions->selectAll();
}

// Get Data From File of the file's sessions into the program's database, then Put Data To
// File of them, each through its dialog as the user does it; the file's client is removed
// afterwards, so that the next run adds it again.
void GetAndPutFile(benchmark::State& state, Practice& practice)
{
    const std::string& file = ExportFileOfManySessions();
    EventLoopGaps gaps;
    double read = 0.0, add = 0.0, put = 0.0, readGap = 0.0, addGap = 0.0, putGap = 0.0;
    int added = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        CGetDataDlg get(theApp.m_pMainWnd, AppExchangeServices());
        get.strPath = file;
        get.OnInitDialog();
        get.show();
        gaps.Start();
        get.OnRetrieve();
        readGap = GapOf(gaps, "get, read");
        read = Seconds(started);
        SelectAll(get);
        const auto adding = Clock::now();
        gaps.Start();
        get.OnAddSession();
        addGap = GapOf(gaps, "get, add");
        add = Seconds(adding);
        const int client = get.nClientRecID;
        const int protocol = get.nProtocolRecID;
        std::vector<CSessionRecord> there;
        theApp.Database->GetSessionList(client, protocol, there);
        added = static_cast<int>(there.size());

        AppState::ReadClient(client, theApp.curClient);
        AppState::ReadProtocol(protocol, theApp.curProtocol);
        CPutDataDlg out(theApp.m_pMainWnd, AppExchangeServices());
        out.strPath = practice.folder + "/back.exp";
        out.OnInitDialog();
        SelectAll(out);
        const auto putting = Clock::now();
        gaps.Start();
        out.OnPut();
        putGap = GapOf(gaps, "put");
        put = Seconds(putting);
        state.SetIterationTime(read + add + put);
        if (added != kFileSessions)
            state.SkipWithError("the file's sessions were not all added");
        else if (Files::Size(out.strPath) <= 0)
            state.SkipWithError(("the put wrote nothing: " + practice.answers.last).c_str());

        std::string why;
        RemoveClientRows(*theApp.Database, AppState::EcgDatabase(), client, why);
        AppState::ReadClient(practice.made.bigClient, theApp.curClient);
        AppState::ReadProtocol(practice.made.protocol, theApp.curProtocol);
    }
    state.counters["added"] = added;
    state.counters["read_s"] = read;
    state.counters["add_s"] = add;
    state.counters["put_s"] = put;
    state.counters["read_gap_ms"] = readGap;
    state.counters["add_gap_ms"] = addGap;
    state.counters["put_gap_ms"] = putGap;
}

// The maintenance command `id` as the user gives it: Yes to its question, `file` at its
// picker; the iteration fails unless the command ends saying `told` first. The longest
// gap of the window's event loop meanwhile.
double AnsweredCommand(benchmark::State& state, Practice& practice, UINT id, const std::string& file,
    const char* job, const std::string& told)
{
    EventLoopGaps gaps;
    practice.answers.yes = true;
    practice.answers.file = file;
    practice.answers.last.clear();
    gaps.Start();
    practice.Frame().SendCommand(id);
    const double gap = GapOf(gaps, job);
    practice.answers.yes = false;
    practice.answers.file.clear();
    if (practice.answers.last.rfind(told, 0) != 0)
        state.SkipWithError((std::string("the ") + job + " said: " + practice.answers.last).c_str());
    return gap;
}

// Database > Backup as the user does it: Yes to its question, the pair named in Archive
// (an older one of that name replaced).
void BackupDatabase(benchmark::State& state, Practice& practice)
{
    double gap = 0.0;
    const std::string chosen = practice.folder + "/Archive/scale.zel";
    for (auto _ : state)
        gap = AnsweredCommand(state, practice, ID_DATABASE_BACKUP, chosen, "backup", "Database backup complete.");
    state.counters["zel_MB"] = static_cast<double>(Files::Size(chosen)) / 1e6;
    state.counters["eeg_MB"] = static_cast<double>(Files::Size(practice.folder + "/Archive/scale.eeg")) / 1e6;
    state.counters["longest_gap_ms"] = gap;
}

// Database > Restore of the backup BackupDatabase wrote (written first when it is not
// there): Yes to its question, the backup chosen.
void RestoreDatabase(benchmark::State& state, Practice& practice)
{
    double gap = 0.0;
    const std::string chosen = practice.folder + "/Archive/scale.zel";
    if (Files::Size(chosen) < 0)
        AnsweredCommand(state, practice, ID_DATABASE_BACKUP, chosen, "backup", "Database backup complete.");
    for (auto _ : state)
        gap = AnsweredCommand(state, practice, ID_DATABASE_RESTORE, chosen, "restore", "Database restore complete.");
    state.counters["zel_MB"] = static_cast<double>(Files::Size(practice.folder + "/zel.mdb")) / 1e6;
    state.counters["longest_gap_ms"] = gap;
}

const int kRealisticSessions = Bench::Sized(1000, 5);

// The raw records of the first kRealisticSessions sessions (in the order of their rows)
// given their realistic size, a hundred a transaction.
void MakeRawRecordsRealistic(Practice& practice)
{
    static std::string done;
    if (done == practice.folder)
        return;
    done = practice.folder;
    CECGDatabase& ecg = *AppState::EcgDatabase();
    std::vector<int> ids;
    ecg.GetAllECGIds(ids);
    ids.resize(std::min(ids.size(), static_cast<size_t>(kRealisticSessions * kPracticeTrials)));
    const auto started = Clock::now();
    std::vector<EcgSampleArray> records;
    for (uint32_t seed = 0; seed < 8; ++seed)
        records.push_back(Record(seed));
    for (size_t first = 0; first < ids.size(); first += 100) {
        CSessionSaveTransaction transaction(*theApp.Database, &ecg);
        for (size_t i = first; i < std::min(ids.size(), first + 100); ++i)
            if (!transaction.CoversEcg() || !ecg.UpdateECG(ids[i], records[i % records.size()]))
                throw std::runtime_error("the raw records could not be written: " + transaction.Error());
        if (!transaction.Commit())
            throw std::runtime_error("the raw records could not be written: " + transaction.Error());
    }
    std::printf("%zu raw records of five minutes written in %.1f s (zelecg.mdb %.0f MB)\n", ids.size(),
        Seconds(started), static_cast<double>(Files::Size(practice.folder + "/zelecg.mdb")) / 1e6);
}

// Database > Compact as the user does it: Yes to its question; both files compacted.
void CompactDatabases(benchmark::State& state, Practice& practice)
{
    MakeRawRecordsRealistic(practice);
    double gap = 0.0;
    for (auto _ : state)
        gap = AnsweredCommand(state, practice, ID_DATABASE_COMPACT, {}, "compaction", "Database compacting complete.");
    state.counters["ecg_MB"] = static_cast<double>(Files::Size(practice.folder + "/zelecg.mdb")) / 1e6;
    state.counters["longest_gap_ms"] = gap;
}

void TickEveryClientOnce(benchmark::State& state, Practice& practice)
{
    int ticked = 0;
    for (auto _ : state) {
        double ticks = 0.0;
        WhenShown("ExportChoiceDlg", [&](QWidget* choice) {
            ticks = TickEveryClient(choice, ticked);
            if (!choice->findChild<QPushButton*>("ok")->isEnabled())
                ticked = -1;
            static_cast<QDialog*>(choice)->reject();
        });
        practice.Frame().SendCommand(ID_SESSION_EXPORT_DATA);
        state.SetIterationTime(ticks);
    }
    if (ticked < 0)
        state.SkipWithError("OK stayed disabled");
    state.counters["clients"] = ticked;
}

void ProgressSummary(benchmark::State& state, Practice&)
{
    for (auto _ : state) {
        theApp.ShowProgressSummary();
        QCoreApplication::processEvents();
        state.PauseTiming();
        theApp.ReturnToMain();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["sessions"] = kBigClientSessions;
}

void ApartStep(benchmark::State& state, Practice&)
{
    const std::unique_ptr<IProgress> job = AppServices::JobProgress("Apart steps");
    for (auto _ : state)
        job->RunApart([](IProgress&) {});
}

void ViewSessionLoad(benchmark::State& state, Practice&)
{
    int listed = 0;
    for (auto _ : state) {
        CViewSessionDlg dialog(theApp.m_pMainWnd, { [] { return AppState::EcgDatabase(); }, {} });
        dialog.OnInitDialog();
        dialog.show();
        auto* sessions = dialog.findChild<QListWidget*>("sessions");
        sessions->setCurrentRow(0);
        QCoreApplication::processEvents();
        listed = sessions->count();
        dialog.hide();
    }
    state.counters["sessions"] = listed;
}

const int kPutClientSessions = Bench::Sized(1000, 10);

// The client of 1,000 sessions, added to the database the first time it is asked for.
int PutDialogClient(Practice& practice)
{
    if (practice.putClient == 0) {
        const auto started = Clock::now();
        practice.putClient = AddPracticeClient(
            *theApp.Database, *AppState::EcgDatabase(), practice.made.protocol, kPutClientSessions, "Putter");
        if (practice.putClient == 0)
            throw std::runtime_error("the client of " + std::to_string(kPutClientSessions) + " sessions could not be added");
        std::printf("a client of %d sessions added in %.1f s\n", kPutClientSessions, Seconds(started));
    }
    return practice.putClient;
}

// The Put Data dialog of the client of 1,000 sessions as Put to File opens it: its lists
// filled (each session with its trial count) and shown.
void PutDialog(benchmark::State& state, Practice& practice)
{
    const int client = PutDialogClient(practice);
    AppState::ReadClient(client, theApp.curClient);
    EventLoopGaps gaps;
    double gap = 0.0;
    int listed = 0;
    for (auto _ : state) {
        gaps.Start();
        CPutDataDlg dialog(theApp.m_pMainWnd, AppExchangeServices());
        dialog.OnInitDialog();
        dialog.show();
        QCoreApplication::processEvents();
        gap = GapOf(gaps, "put dialog");
        listed = dialog.findChild<QListWidget*>("sessions")->count();
        dialog.hide();
    }
    AppState::ReadClient(practice.made.bigClient, theApp.curClient);
    if (listed != kPutClientSessions)
        state.SkipWithError("the dialog did not list the client's sessions");
    state.counters["sessions"] = listed;
    state.counters["gap_ms"] = gap;
}

// A client's row count of a database file, read through a connection of its own.
int SessionsIn(const std::string& path, const std::string& lastName)
{
    CSqlDatabase file;
    if (!file.Open(path, false))
        return -1;
    CSqlStatement s = file.Prepare("SELECT count(*) FROM \"Session\" JOIN \"Client\" USING (\"ClientRecID\") "
                                   "WHERE \"Client\".\"LastName\" = ?");
    s.BindText(1, lastName);
    return s && s.Step() == CSqlStatement::Row ? static_cast<int>(s.Int(0)) : -1;
}

// Get from Other Database, then Put to Other Database, each through its dialog as the user
// does it. The other database is a copy of the pair whose client of 100 sessions is called
// "Visitor" there: a client this database has not, so that its sessions come in (after the
// Retrieve the list of its client of 1,000 sessions is shown, when it has one); the Put
// writes the client of 100 sessions into a new database. The client got and the new
// database are removed afterwards, so that the next run does it all again.
void OtherDatabase(benchmark::State& state, Practice& practice)
{
    const std::string folder = practice.folder + "/other";
    const std::string clinic = folder + "/clinic.mdb", put = folder + "/put.mdb";
    if (!std::filesystem::exists(clinic)) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(practice.folder + "/zel.mdb", clinic);
        std::filesystem::copy_file(practice.folder + "/zelecg.mdb", folder + "/clinicecg.mdb");
        CSqlDatabase copy;
        if (!copy.Open(clinic, false)
            || !copy.Exec("UPDATE \"Client\" SET \"LastName\" = 'Visitor' WHERE \"ClientRecID\" = "
                + std::to_string(practice.made.bigClient)))
            throw std::runtime_error("the other database could not be made: " + copy.LastError());
    }
    EventLoopGaps gaps;
    // The seconds a step takes, and the longest gap of the window's event loop meanwhile.
    const auto timed = [&gaps](const char* job, const std::function<void()>& step, double& gap) {
        const auto started = Clock::now();
        gaps.Start();
        step();
        gap = GapOf(gaps, job);
        return Seconds(started);
    };
    double retrieve = 0.0, get = 0.0, putting = 0.0, list = 0.0, retrieveGap = 0.0, getGap = 0.0, putGap = 0.0,
           listGap = 0.0;
    int got = 0, sent = 0, listed = 0;
    for (auto _ : state) {
        CGetDataDlg in(theApp.m_pMainWnd, AppExchangeServices());
        in.nMode = CGetDataDlg::ModeDatabase;
        in.strPath = clinic;
        in.OnInitDialog();
        in.show();
        retrieve = timed("other database, retrieve", [&] { in.OnRetrieve(); }, retrieveGap);
        auto* client = in.findChild<QComboBox*>("client");
        // The list of the other database's client of 1,000 sessions, each with its trials.
        if (const int putter = client->findText("Putter", Qt::MatchStartsWith); putter >= 0) {
            list = timed(
                "other database, a long client's list",
                [&] {
                    client->setCurrentIndex(putter);
                    in.OnSelChangeClient();
                },
                listGap);
            listed = in.findChild<QListWidget*>("sessions")->count();
        }
        const int visitor = client->findText("Visitor", Qt::MatchStartsWith);
        if (visitor < 0) {
            state.SkipWithError("the other database's client is not offered");
            break;
        }
        client->setCurrentIndex(visitor);
        in.OnSelChangeClient();
        SelectAll(in);
        get = timed("other database, get", [&] { in.OnAddSession(); }, getGap);
        in.hide();
        got = SessionsIn(practice.folder + "/zel.mdb", "Visitor");

        CPutDataDlg out(theApp.m_pMainWnd, AppExchangeServices());
        out.nMode = CPutDataDlg::ModeDatabase;
        out.strPath = put;
        out.OnInitDialog();
        SelectAll(out);
        putting = timed("other database, put", [&] { out.OnPut(); }, putGap);
        sent = SessionsIn(put, "Client0");
        state.SetIterationTime(retrieve + get + putting);

        std::vector<IdTextItem> clients;
        theApp.Database->GetClientList(clients, false);
        std::string why;
        for (const IdTextItem& c : clients)
            if (c.text.rfind("Visitor", 0) == 0)
                RemoveClientRows(*theApp.Database, AppState::EcgDatabase(), c.id, why);
        std::filesystem::remove(put);
        std::filesystem::remove(folder + "/putecg.mdb");
    }
    if (got != kBigClientSessions || sent != kBigClientSessions)
        state.SkipWithError("the sessions did not all arrive");
    state.counters["got"] = got;
    state.counters["put"] = sent;
    state.counters["listed"] = listed;
    state.counters["list_s"] = list;
    state.counters["list_gap_ms"] = listGap;
    state.counters["retrieve_s"] = retrieve;
    state.counters["get_s"] = get;
    state.counters["put_s"] = putting;
    state.counters["retrieve_gap_ms"] = retrieveGap;
    state.counters["get_gap_ms"] = getGap;
    state.counters["put_gap_ms"] = putGap;
}

// The runs of every size, for the table at the end.
class Collector : public Bench::Reporter {
public:
    Collector()
        : Reporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        Reporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Of repeated runs the median.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            Row& row = rows[Job(r.benchmark_name())];
            row.seconds[size] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const char* counter : kShownCounters)
                if (const auto c = r.counters.find(counter); c != r.counters.end())
                    row.counters[counter][size] = c->second;
        }
    }
    void PrintSideBySide() const
    {
        std::printf("\n%-24s", "job (median ms)");
        for (int s : g_sizes)
            std::printf("%14d", s);
        std::printf("%10s\n", "growth");
        for (const auto& [job, row] : rows) {
            std::printf("%-24s", job.c_str());
            for (int s : g_sizes)
                std::printf("%14.1f", row.seconds.count(s) ? row.seconds.at(s) * 1e3 : 0.0);
            const int first = g_sizes.front(), last = g_sizes.back();
            const bool both = first != last && row.seconds.count(first) && row.seconds.count(last);
            std::printf("%9.2fx\n", both ? row.seconds.at(last) / row.seconds.at(first) : 0.0);
            for (const auto& [counter, values] : row.counters) {
                std::printf("  %-22s", counter.c_str());
                for (int s : g_sizes)
                    std::printf("%14.1f", values.count(s) ? values.at(s) : 0.0);
                std::printf("\n");
            }
        }
    }
    int size = 0;

private:
    // "ExportEveryClient/1000/..." -> "ExportEveryClient"
    static std::string Job(const std::string& name) { return name.substr(0, name.find('/')); }
    // Shown under their job's times.
    static constexpr const char* kShownCounters[] = { "peak_MiB", "with_ticks_s", "longest_gap_ms", "added", "read_s",
        "add_s", "put_s", "read_gap_ms", "add_gap_ms", "put_gap_ms", "ecg_MB", "retrieve_s", "get_s",
        "retrieve_gap_ms", "get_gap_ms", "list_s", "list_gap_ms", "gap_ms" };
    struct Row {
        std::map<int, double> seconds;
        std::map<std::string, std::map<int, double>> counters;
    };
    std::map<std::string, Row> rows;
};

// The benchmarks on a database of `size` sessions; the exit code of their run.
int RunAtSize(int size, Collector& collector)
{
    Practice practice(size);
    collector.size = size;
    // The long jobs once a run at the larger sizes, the short ones five or twenty times;
    // each once in a smoke run.
    const int repeats = Bench::Sized(size <= 1000 ? 3 : 1, 1);
    const auto add = [&](const char* job, void (*fn)(benchmark::State&, Practice&), benchmark::TimeUnit unit,
                         int iterations, int repetitions, bool manual) {
        std::string name = job;
        name += '/';
        name += std::to_string(size);
        repetitions = Bench::Sized(repetitions, 1);
        auto* b = benchmark::RegisterBenchmark(name.c_str(),
            Bench::Guarded(name, [fn, &practice](benchmark::State& state) { fn(state, practice); }))
                      ->Unit(unit)
                      ->Iterations(Bench::Sized(iterations, 1))
                      ->Repetitions(repetitions)
                      ->ReportAggregatesOnly(repetitions > 1);
        if (manual)
            b->UseManualTime();
    };
    add("ExportEveryClient", ExportEveryClient, benchmark::kSecond, 1, repeats, true);
    add("TickEveryClient", TickEveryClientOnce, benchmark::kMillisecond, 1, repeats, true);
    add("ProgressSummary", ProgressSummary, benchmark::kMillisecond, 10, 5, false);
    add("ViewSessionLoad", ViewSessionLoad, benchmark::kMillisecond, 30, 5, false);
    add("GetAndPutFile", GetAndPutFile, benchmark::kSecond, 1, 1, true);
    add("BackupDatabase", BackupDatabase, benchmark::kSecond, 1, repeats, false);
    add("Restore", RestoreDatabase, benchmark::kSecond, 1, repeats, false);
    add("ApartStep", ApartStep, benchmark::kMillisecond, 50, 3, false);
    add("PutDialog", PutDialog, benchmark::kMillisecond, 1, repeats, false);
    add("OtherDatabase", OtherDatabase, benchmark::kSecond, 1, repeats, true);
    // Last: it makes the raw records of the database large.
    add("Compact", CompactDatabases, benchmark::kSecond, 1, repeats, false);
    return Bench::RunSpecified(&collector);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note on every window shown.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (!text.contains("propagateSizeHints"))
            std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "Qt: ", text.toLocal8Bit().constData());
    });
    if (argc == 4 && std::string(argv[1]) == "--make")
        return MakePracticeDatabase(argv[2], std::atoi(argv[3])) ? 0 : 1;
    if (argc > 1 && std::string(argv[1]).rfind("--sessions=", 0) == 0) {
        g_sizes.clear();
        for (const char* p = argv[1] + std::strlen("--sessions="); *p;) {
            char* end = nullptr;
            g_sizes.push_back(static_cast<int>(std::strtol(p, &end, 10)));
            p = *end == ',' ? end + 1 : end;
            if (g_sizes.back() < kBigClientSessions)
                return 1;
        }
        std::rotate(argv + 1, argv + 2, argv + argc);
        --argc;
    }
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "scale", [](int& count, char** args) {
        QApplication app(count, args);
        Collector collector;
        int code = 0;
        for (int size : g_sizes) {
            try {
                code = std::max(code, RunAtSize(size, collector));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "at %d sessions: %s\n", size, e.what());
                code = 1;
            }
            benchmark::ClearRegisteredBenchmarks();
        }
        collector.PrintSideBySide();
        return code;
    });
}
