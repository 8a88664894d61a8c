// The save of a run against real files with faults injected into the engine's calls:
// whatever fails, neither file keeps anything of the save, the user is told once why,
// the run goes on with its data, and the save succeeds once the fault is gone.
#include "RunFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "database/TrialNotes.h"
#include "display/ECGCheck.h"
#include "res/ResourceIds.h"
#include "support/FullDisk.h"
#include "support/SqlFaults.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

class SessionSave : public RunFixture {
protected:
    // Straight counts of both files.
    struct Rows {
        int64_t sessions, trials, raw;
        bool operator==(const Rows&) const = default;
        friend void PrintTo(const Rows& r, std::ostream* os)
        {
            *os << r.sessions << " sessions, " << r.trials << " trial rows, " << r.raw << " raw rows";
        }
    };
    Rows Count() const
    {
        auto count = [](const std::string& file, const char* table) {
            CSqlDatabase raw;
            if (!raw.Open(file, false))
                return int64_t { -1 };
            CSqlStatement s = raw.Prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
            return s && s.Step() == CSqlStatement::Row ? s.Int(0) : int64_t { -1 };
        };
        return { count("zel.mdb", "Session"), count("zel.mdb", "Primary Data"), count("zelecg.mdb", "ECG") };
    }

    SqlFaults faults;
};

struct FaultCase {
    const char* name;
    std::function<void(SqlFaults&)> inject;
    std::function<void(SqlFaults&)> remove;
    const char* reason; // the engine's text in the message
};

void ClearFaults(SqlFaults& f)
{
    f.Clear();
}

// The disk comes first: the program's connections open on it.
struct DiskFirst {
    FullDisk disk;
};

class FullDiskSave : protected DiskFirst, public SessionSave {
protected:
    // A run of both trials, a note on the second, at its summary.
    void RunBothTrials()
    {
        RunSession();
        FeedTrial(45);
        FeedTrial(45);
        ASSERT_EQ(theApp.GetViewMode(), 3);
        theApp.TrialNotes->SetNote(1, "eyes closed");
    }
    static bool InTransaction() { return sqlite3_get_autocommit(theApp.Database->dbDVX->Handle()) == 0; }
};

} // namespace

TEST_F(SessionSave, AFaultAnywhereKeepsNothingSaysWhyOnceAndTheRunIsSavedWhenItIsGone)
{
    const FaultCase cases[] = {
        { "the ECG file is no database", [](SqlFaults&) { WriteText("zelecg.mdb", "raw records, or so it says\n"); },
            [](SqlFaults&) { std::remove("zelecg.mdb"); }, "file is not a database" },
        { "the ECG file's open refused", [](SqlFaults& f) { f.FailOpen("zelecg.mdb", SQLITE_CANTOPEN); }, ClearFaults,
            "unable to open database file" },
        { "the attach refused", [](SqlFaults& f) { f.FailStep("ATTACH DATABASE", SQLITE_CANTOPEN); }, ClearFaults,
            "unable to open database file" },
        { "the second raw row refused",
            [](SqlFaults& f) { f.FailStep("INSERT OR ABORT INTO \"zelecg\".\"ECG\"", SQLITE_FULL, 2); }, ClearFaults,
            "database or disk is full" },
        { "the note refused", [](SqlFaults& f) { f.FailStep("SET \"ZEL\"", SQLITE_IOERR); }, ClearFaults,
            "disk I/O error" },
        { "the session row refused", [](SqlFaults& f) { f.FailStep("INSERT OR ABORT INTO \"Session\"", SQLITE_FULL); },
            ClearFaults, "database or disk is full" },
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSession();
        FeedTrial(45);
        FeedTrial(45);
        ASSERT_EQ(theApp.GetViewMode(), 3);
        theApp.TrialNotes->SetNote(1, "eyes closed");
        const Rows before = Count();

        c.inject(faults);
        ExpectSave(Prompt::IdYes);
        app.prompt.Expect("The session could not be saved.");
        const size_t shown = app.prompt.Shown().size();
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(app.prompt.Shown().size(), shown + 1) << "one message";
        EXPECT_NE(app.prompt.Shown().back().find(c.reason), std::string::npos) << app.prompt.Shown().back();
        c.remove(faults);
        const Rows after = Count();
        EXPECT_EQ(after.sessions, before.sessions) << "no session row";
        EXPECT_EQ(after.trials, before.trials) << "no trial row";
        EXPECT_TRUE(after.raw == before.raw || (before.raw == -1 && after.raw <= 0)) << "no raw row";
        EXPECT_TRUE(theApp.SessionData->HasTrial(0));
        EXPECT_TRUE(theApp.SessionData->HasTrial(1));
        EXPECT_EQ(theApp.bSessionRunning, 1) << "the run goes on";
        EXPECT_EQ(theApp.TrialNotes->GetNote(1), "eyes closed");

        // The same run saved again, whole.
        ExpectSave(Prompt::IdYes);
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        EXPECT_EQ(theApp.GetViewMode(), 1);
        const std::vector<CSessionRecord> sessions = Sessions();
        ASSERT_FALSE(sessions.empty());
        const int session = sessions.back().SessionRecID;
        const std::vector<CTrialData> rows = TrialRows(session);
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<std::pair<int, size_t>> raw = EcgRecords(session);
        ASSERT_EQ(raw.size(), 2u);
        EXPECT_GT(raw[0].second, 0u);
        EXPECT_GT(raw[1].second, 0u);
        CTrialNotes notes(theApp.Database.get());
        notes.Load(clientId, protocolId, session);
        EXPECT_EQ(notes.GetNote(1), "eyes closed");
    }
}

TEST_F(SessionSave, ARunWithoutRawRecordsMakesNoEcgFile)
{
    RunSession();
    FeedTrial(45);
    FeedTrial(45);
    // The records of the heart-rate edit screen went (as after a failed load).
    AppState::EcgCheck()->ClearRecords();
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(TrialRows(Sessions()[0].SessionRecID).size(), 2u);
    FILE* f = std::fopen("zelecg.mdb", "rb");
    EXPECT_EQ(f, nullptr) << "no ECG file was made";
    if (f)
        std::fclose(f);
}

// The disk fills at each step of the save in turn (each write that makes one of the files
// longer), from before its first write on until a save gets through: either the session
// is stored whole and the save is done, or nothing of it is stored, the user is told, the
// run stays in hand and the save tried again with room stores it once.
TEST_F(FullDiskSave, ADiskThatFillsAtAnyStepStoresTheSessionWholeOrNothingOfIt)
{
    // A first save makes the ECG file; the sweep's saves find it there.
    RunBothTrials();
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    int refused = 0;
    bool stored = false;
    for (int step = 0; !stored && step < 200; ++step) {
        SCOPED_TRACE("the disk fills at write " + std::to_string(step));
        RunBothTrials();
        const Rows before = Count();
        const Rows whole { before.sessions + 1, before.trials + 2, before.raw + 2 };
        if (step == 0)
            disk.SetFree(0);
        else
            disk.FillAt(step);
        ExpectSave(Prompt::IdYes);
        app.prompt.Expect("The session could not be saved.");
        const size_t shown = app.prompt.Shown().size();
        Trigger(ID_MODE_BACK_TO_MAIN);
        const bool told = app.prompt.Shown().size() > shown;
        app.prompt.DropMessages();
        ASSERT_TRUE(app.prompt.Done());
        disk.Unlimit();
        EXPECT_FALSE(InTransaction()) << "the connection is back in autocommit";
        if (!told) {
            stored = true;
            EXPECT_EQ(Count(), whole) << "told done: stored whole";
            EXPECT_EQ(theApp.GetViewMode(), 1);
            break;
        }
        ++refused;
        EXPECT_EQ(Count(), before) << "nothing stored";
        EXPECT_TRUE(theApp.SessionData->HasTrial(0) && theApp.SessionData->HasTrial(1)) << "the run stays in hand";
        EXPECT_EQ(theApp.bSessionRunning, 1);
        EXPECT_EQ(theApp.TrialNotes->GetNote(1), "eyes closed");
        // With room again the same run is stored, once.
        ExpectSave(Prompt::IdYes);
        Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(Count(), whole) << "stored once, whole";
        EXPECT_EQ(theApp.GetViewMode(), 1);
        const int session = Sessions().back().SessionRecID;
        CTrialNotes notes(theApp.Database.get());
        notes.Load(clientId, protocolId, session);
        EXPECT_EQ(notes.GetNote(1), "eyes closed");
    }
    EXPECT_TRUE(stored) << "a save that meets no full disk gets through";
    EXPECT_GT(refused, 5);
}

// The same sweep on a real disk, by hand: skipped unless ZEL_REAL_DISK_SWEEP is set. As
// root, on a small file system of its own (the working folder is made in TMPDIR):
//   mkdir -p /mnt/zelfull && mount -t tmpfs -o size=8m tmpfs /mnt/zelfull
//   ZEL_REAL_DISK_SWEEP=1 TMPDIR=/mnt/zelfull tests/test_session_run --gtest_filter='*RealDisk*'
// Before each save a file fills the disk up to the free space of that step (0 to 96 KB in
// 1 KB steps); the table of free space and outcome goes to the standard output.
TEST_F(SessionSave, ByHandARealDiskThatFillsStoresTheSessionWholeOrNothingOfIt)
{
    if (!std::getenv("ZEL_REAL_DISK_SWEEP"))
        GTEST_SKIP() << "by hand only";
    const auto runBothTrials = [this] {
        RunSession();
        FeedTrial(45);
        FeedTrial(45);
        theApp.TrialNotes->SetNote(1, "eyes closed");
    };
    const auto available = [] {
        struct statvfs st;
        return statvfs(".", &st) == 0 ? static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize) : -1;
    };
    // Fills the disk up to `room` bytes free; the filler is removed afterwards.
    const auto fill = [&](int64_t room) {
        std::remove("filler");
        const int64_t bytes = available() - room;
        FILE* f = std::fopen("filler", "wb");
        ASSERT_NE(f, nullptr);
        std::vector<char> block(4096, 0);
        for (int64_t left = bytes; left > 0; left -= static_cast<int64_t>(block.size()))
            if (std::fwrite(block.data(), 1, static_cast<size_t>(std::min<int64_t>(left, 4096)), f) == 0)
                break;
        std::fclose(f);
    };
    runBothTrials();
    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_EQ(Sessions().size(), 1u);
    std::printf("free KB | outcome\n");
    for (int kb = 0; kb <= 96; ++kb) {
        SCOPED_TRACE(std::to_string(kb) + " KB free");
        runBothTrials();
        const Rows before = Count();
        const Rows whole { before.sessions + 1, before.trials + 2, before.raw + 2 };
        fill(kb * 1024);
        const int64_t free = available();
        ExpectSave(Prompt::IdYes);
        app.prompt.Expect("The session could not be saved.");
        const size_t shown = app.prompt.Shown().size();
        Trigger(ID_MODE_BACK_TO_MAIN);
        const bool told = app.prompt.Shown().size() > shown;
        const std::string said = told ? app.prompt.Shown().back() : std::string();
        app.prompt.DropMessages();
        std::remove("filler");
        const Rows after = Count();
        std::string outcome;
        if (!told) {
            EXPECT_EQ(after, whole);
            outcome = after == whole ? "stored whole, told done" : "TOLD DONE BUT NOT STORED";
        } else {
            EXPECT_EQ(after, before);
            outcome = after == before ? "nothing stored, told: " + said.substr(said.find("\n\n") + 2)
                                      : "TOLD FAILED BUT STORED";
            ExpectSave(Prompt::IdYes);
            Trigger(ID_MODE_BACK_TO_MAIN);
            EXPECT_TRUE(app.prompt.Done());
            EXPECT_EQ(Count(), whole);
            outcome += Count() == whole ? "; saved again with room: stored once" : "; SAVED AGAIN: NOT STORED";
        }
        std::printf("%3d (%lld) | %s\n", kb, static_cast<long long>(free / 1024), outcome.c_str());
    }
}
