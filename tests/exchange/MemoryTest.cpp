// Memory that runs out in the middle of a job: the job fails, says so, and leaves the
// databases and the files as they were; the program goes on, and the same job runs to its
// end once the memory is there.
#include "PairSupport.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/BatchImport.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportMDB.h"
#include "platform/Clock.h"
#include "support/DatabaseJobs.h"
#include "support/FailingAllocations.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <string>

namespace {

constexpr const char* kNoMemory = "Unable to allocate memory!";
// A raw record of this many samples (480,000 bytes) does not fit where blocks of a
// quarter of a megabyte fail.
constexpr int kLongRecord = 40000;
constexpr size_t kFailFrom = size_t { 256 } << 10;

// The files below a folder, the trace logs left out.
std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().extension() != ".log")
            names.insert(std::filesystem::relative(e.path(), folder).string());
    return names;
}

std::string Lines(int count, int value)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(value + (i % 2) * 20) + "\n";
    return text;
}

} // namespace

class NoMemoryTest : public ::testing::Test {
protected:
    NoMemoryTest()
    {
        theApp.Questionnaire.Create();
        theApp.Questionnaire->Reset();
        std::filesystem::create_directories(CDbBackup::ArchiveFolder());
        for (const char* pair : { "use", "other", "got" }) {
            std::filesystem::create_directories(dir.File(pair));
            Pairs::Opened made(Pairs::In(dir.File(pair)));
            EXPECT_TRUE(made.ecg.Open());
            made.ecg.CloseDb();
            if (std::string(pair) == "use")
                session = Pairs::AddSessionOf(made, "AA", 0, "Rest", 1, kLongRecord);
        }
    }
    ~NoMemoryTest() override { theApp.Questionnaire.reset(); }

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    Pairs::Keys session; // client AA's, with a long raw record
};

// Each job with its large blocks refused: it fails with a message and changes nothing in
// either pair or in the folder of its files; without the refusal it then runs to its end.
TEST_F(NoMemoryTest, AJobWhoseMemoryRunsOutFailsChangesNothingAndTheNextOneRuns)
{
    const Pairs::Paths use = Pairs::In(dir.File("use"));
    const Pairs::Paths other = Pairs::In(dir.File("other"));
    const Pairs::Paths got = Pairs::In(dir.File("got"));
    struct Told {
        bool done = false;
        std::string why;
    };
    const struct {
        const char* what;
        const char* told;  // in what the user is told of the failure
        std::function<Told()> run;
    } jobs[] = {
        { "Put to Other Database", kNoMemory,
            [&] {
                Pairs::Opened pair(use);
                CExportMDB transfer(pair.db, &pair.ecg, other.main);
                if (!transfer.OpenTarget(TRUE))
                    return Told { false, transfer.Error() };
                const BOOL done = transfer.Export(Putting(pair.db), session.client, session.protocol, { session.session });
                return Told { done == TRUE, transfer.Error() };
            } },
        { "Get from Other Database", kNoMemory,
            [&] {
                // The pair in use is the other database of a program working on `got`.
                Pairs::Opened pair(got);
                CExportMDB transfer(pair.db, &pair.ecg, use.main);
                if (!transfer.OpenTarget(FALSE))
                    return Told { false, transfer.Error() };
                const BOOL done = transfer.Import(GettingFromDatabase(pair.db), session.client, session.protocol, { session.session });
                return Told { done == TRUE, transfer.Error() };
            } },
        { "ASCII import", kNoMemory,
            [&] {
                Pairs::Opened pair(use);
                Pairs::QuietRecheck recheck(pair.ecg);
                AsciiImportSession inHand;
                inHand.rows = theApp.GetRowState();
                CAsciiImport import(pair.db, recheck, inHand);
                std::istringstream in(Lines(15000, 790));
                const BOOL done = import.ImportIntervals(
                    in, "beats.txt", { session.client, session.protocol, session.session, 1 });
                return Told { done == TRUE, import.Error() };
            } },
        // The raw record's block is refused inside the trial row's write: told with its
        // cause, as the save's failure, not by the fatal-error guard's box.
        { "session save", kNoMemory,
            [&] {
                Pairs::Opened pair(use);
                Pairs::RawRecords raw(pair.ecg, kLongRecord);
                pair.db.SetEcgStore(&raw);
                CSessionData run;
                run.Links.pRows = &pair.db;
                run.AddTrialFromRecord(Pairs::Trial(0, COleDateTime(2025, 2, 1, 9, 0, 0)), 0, RowLoad::Append);
                RunToSave save;
                save.client = session.client;
                save.protocol = session.protocol;
                save.start = COleDateTime(2025, 2, 1, 9, 0, 0);
                save.rows = theApp.GetRowState();
                CSessionRecord saved;
                std::string reason;
                const BOOL done = SaveSessionRows(pair.db, &pair.ecg, run, save, saved, reason);
                return Told { done == TRUE, reason };
            } },
        { "backup", kNoMemory,
            [&] {
                Pairs::Opened pair(use);
                CDbBackup job(pair.db, pair.ecg);
                RecordingProgress progress;
                if (job.MakeArchiveFolder() != CDbBackup::Outcome::Done)
                    return Told { false, job.Message() };
                const bool done = job.Backup(BackingUp(pair.db), CDbBackup::ArchiveFolder() + "/kept.zel", progress)
                    == CDbBackup::Outcome::Done;
                return Told { done && pair.db.IsOpen(), job.Message() };
            } },
        { "restore", kNoMemory,
            [&] {
                Pairs::Opened pair(use);
                CDbBackup job(pair.db, pair.ecg);
                RecordingProgress progress;
                const bool done = job.Restore(Restoring(pair.db), CDbBackup::ArchiveFolder() + "/kept.zel", progress)
                    == CDbBackup::Outcome::Done;
                EXPECT_TRUE(pair.db.IsOpen()) << "the databases stay open";
                return Told { done, job.Message() };
            } },
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.what);
        const Pairs::Rows before[] = { Pairs::Take(use), Pairs::Take(other), Pairs::Take(got) };
        const std::set<std::string> folder = FilesBelow(dir.Path());
        Told told;
        {
            FailingAllocations refused(kFailFrom);
            if (std::string(job.told) != kNoMemory)
                prompt.Expect(job.told, Prompt::IdOk);
            EXPECT_NO_THROW(told = job.run());
            EXPECT_GT(refused.Failed(), 0u) << "a block was refused";
        }
        EXPECT_TRUE(prompt.Done());
        EXPECT_FALSE(told.done);
        if (std::string(job.told) == kNoMemory) {
            EXPECT_NE(told.why.find(kNoMemory), std::string::npos) << told.why;
        }
        EXPECT_EQ(Pairs::Take(use), before[0]);
        EXPECT_EQ(Pairs::Take(other), before[1]);
        EXPECT_EQ(Pairs::Take(got), before[2]);
        EXPECT_EQ(FilesBelow(dir.Path()), folder) << "no file left behind, none replaced";
        // The memory is there again: the same job runs to its end.
        told = job.run();
        EXPECT_TRUE(told.done) << told.why;
    }
}

// A batch import whose second record is too long for the memory keeps the first one,
// stored before, and stores nothing of the second.
TEST_F(NoMemoryTest, ABatchImportWhoseMemoryRunsOutKeepsTheRecordsBeforeAndSaysWhy)
{
    const Pairs::Paths use = Pairs::In(dir.File("use"));
    const std::string file = "File for Horse 1\n[HRData]\n" + Lines(100, 800) + "[Params]\nFile for Horse 2\n[HRData]\n"
        + Lines(80000, 800) + "[Params]\n";
    const Pairs::Rows before = Pairs::Take(use);
    Pairs::Opened pair(use);
    CBatchImport batch(pair.db);
    {
        std::istringstream in(file);
        FailingAllocations refused(kFailFrom);
        BOOL done = TRUE;
        EXPECT_NO_THROW(done = batch.ImportFile(in, "Horse01.txt", { 0, session.protocol, 0, "Horse01" }));
        EXPECT_FALSE(done);
        EXPECT_GT(refused.Failed(), 0u);
    }
    EXPECT_NE(batch.Error().find(kNoMemory), std::string::npos) << batch.Error();
    const Pairs::Rows after = Pairs::Take(use);
    EXPECT_EQ(after.at("Client").size(), before.at("Client").size() + 1) << "the first subject's client";
    EXPECT_EQ(after.at("Session").size(), before.at("Session").size() + 1) << "the first record's session";
    EXPECT_EQ(after.at("Primary Data").size(), before.at("Primary Data").size() + 1);
    std::istringstream again(file);
    EXPECT_TRUE(batch.ImportFile(again, "Horse01.txt", { 0, session.protocol, 0, "Horse01" })) << batch.Error();
}

// The engine running out of memory while it checks a backup says nothing of the backup:
// the restore is told the memory cause, never that the file is damaged, and changes
// nothing; with the memory there again it runs.
TEST_F(NoMemoryTest, ARestoreWhoseCheckRunsOutOfTheEnginesMemoryIsToldTheCause)
{
    const Pairs::Paths use = Pairs::In(dir.File("use"));
    {
        Pairs::Opened pair(use);
        CDbBackup backup(pair.db, pair.ecg);
        RecordingProgress progress;
        ASSERT_EQ(backup.Backup(BackingUp(pair.db), CDbBackup::ArchiveFolder() + "/engine.zel", progress), CDbBackup::Outcome::Done)
            << backup.Message();
    }
    const Pairs::Rows before = Pairs::Take(use);
    const std::set<std::string> folder = FilesBelow(dir.Path());
    Pairs::Opened pair(use);
    CDbBackup restore(pair.db, pair.ecg);
    RecordingProgress progress;
    // No new connection of the engine gets its memory: the check's is the first.
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 1);
    const CDbBackup::Outcome outcome
        = restore.Restore(Restoring(pair.db), CDbBackup::ArchiveFolder() + "/engine.zel", progress);
    sqlite3_hard_heap_limit64(0);
    EXPECT_EQ(outcome, CDbBackup::Outcome::Failed);
    EXPECT_EQ(restore.Message(), std::string("Database restore error!\n\n") + kNoMemory);
    EXPECT_TRUE(pair.db.IsOpen());
    EXPECT_EQ(Pairs::Take(use), before);
    EXPECT_EQ(FilesBelow(dir.Path()), folder);
    EXPECT_EQ(restore.Restore(Restoring(pair.db), CDbBackup::ArchiveFolder() + "/engine.zel", progress),
        CDbBackup::Outcome::Done)
        << restore.Message();
}
