// The session save across both databases, killed at random points: afterwards both files
// open, pass the engine's integrity check and hold the whole session or none of it; a
// continued session is there as the old one or the new one, each with its raw rows. The
// removal of a stored session, or of its client or protocol, killed alike, leaves it whole
// or removes all of it.
#include "EcgCheckFixture.h"
#include "database/ECGDatabase.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "support/KillRuns.h"

#include <functional>

namespace {

constexpr int kTrials = 10;
constexpr int kRuns = 24;

// What a child saves: a new session of ten trials, one kept open after its first five
// trials, or that open session continued with the other five and saved complete.
enum class Save { New, Open, Continued };
constexpr int kOpenTrials = 5;

// The child's job: the trials in memory, then their save, which is the part that may be killed.
KillRuns::Job SaveJob(Save what)
{
    return [what](const std::function<void()>& start) {
        ScriptedPrompt prompt;
        EcgWorld world(Files::WorkingFolder());
        int first = 0, end = kTrials;
        CSessionRecord continued;
        if (what == Save::Continued) {
            std::vector<CSessionRecord> open;
            world.db().GetOpenSessionList(0, 0, open);
            if (open.size() != 1 || !world.db().GetClient(open[0].ClientRecID, &theApp.curClient)
                || !world.db().GetProtocol(open[0].ProtocolRecID, &theApp.curProtocol))
                return false;
            continued = open[0];
            world.ContinueSession(continued);
            first = kOpenTrials;
        } else {
            world.SelectClientAndProtocol(kTrials);
            if (what == Save::Open)
                end = kOpenTrials;
        }
        for (int trial = first; trial < end; ++trial)
            world.RecordTrial(trial, MakeLiveTrial(250, 40, static_cast<uint32_t>(trial + 1)));
        start();
        return world.SaveSession(TRUE, what == Save::Open, what == Save::Continued ? &continued : nullptr) == TRUE;
    };
}

std::string IntegrityOf(const std::string& file)
{
    CSqlDatabase raw;
    if (!raw.Open(file, false))
        return "cannot open: " + raw.LastError();
    CSqlStatement s = raw.Prepare("PRAGMA integrity_check");
    return s && s.Step() == CSqlStatement::Row ? s.Text(0) : raw.LastError();
}

// The program opens both files again (a hot journal is rolled back here); both pass the
// engine's integrity check.
void Reopen(const std::string& folder, int run)
{
    const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
    {
        CFFDbase db;
        db.SetPath(main);
        ASSERT_TRUE(db.Open()) << run;
        CECGDatabase ecgDb;
        ecgDb.SetPath(ecg);
        ecgDb.GetECGCount();
        ASSERT_TRUE(ecgDb.Open()) << run;
    }
    EXPECT_EQ(IntegrityOf(main), "ok") << run;
    EXPECT_EQ(IntegrityOf(ecg), "ok") << run;
}

// Kills a save of `what` at random points, each run in a folder of its own that `prepare`
// fills first; afterwards the program opens both files again and `check` tells whether the
// folder kept the state before the save.
int KillAtRandom(TempFolder& dir, Save what, const std::string& name,
    const std::function<void(const std::string&)>& prepare, const std::function<bool(const std::string&, int)>& check)
{
    // The kills spread over the save and a little beyond it.
    return KillRuns::KillAtRandom(
        dir, name, { kRuns, 20240601, 1.2 }, prepare, SaveJob(what), [&check](const std::string& folder, int run) {
            Reopen(folder, run);
            return check(folder, run);
        });
}

} // namespace

TEST(SessionSaveKill, ASaveKilledAnywhereLeavesTheWholeSessionOrNoneOfIt)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    const int none = KillAtRandom(
        dir, Save::New, "new", [](const std::string&) {},
        [](const std::string& folder, int run) {
            const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
            const int64_t sessions = CountRows(main, "Session");
            const int64_t trialRows = CountRows(main, "Primary Data");
            const int64_t rawRows = CountRows(ecg, "ECG");
            if (sessions == 0) {
                EXPECT_EQ(trialRows, 0) << run;
                EXPECT_EQ(rawRows, 0) << run;
                return true;
            }
            EXPECT_EQ(sessions, 1) << run;
            EXPECT_EQ(trialRows, kTrials) << run;
            EXPECT_EQ(rawRows, kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kTrials) << run;
            return false;
        });
    EXPECT_GT(none, 0) << "no kill fell inside the save";
}

TEST(SessionSaveKill, AContinuedSaveKilledAnywhereLeavesTheOldSessionOrTheNewOne)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    // Session 1, kept open with its first trials, is continued as session 2.
    const int old = KillAtRandom(
        dir, Save::Continued, "continued",
        [](const std::string& folder) { ASSERT_FALSE(KillRuns::RunChild(folder, SaveJob(Save::Open), -1).killed); },
        [](const std::string& folder, int run) {
            const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
            EXPECT_EQ(CountRows(main, "Session"), 1)
                << run << ": the old session or the new one, never both or neither";
            if (CountRows(main, "Session", "SessionRecID = 1") == 1) {
                EXPECT_EQ(CountRows(main, "Primary Data", "SessionRecID = 1"), kOpenTrials) << run;
                EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kOpenTrials) << run;
                EXPECT_EQ(CountRows(ecg, "ECG"), kOpenTrials) << run;
                return true;
            }
            EXPECT_EQ(CountRows(main, "Primary Data", "SessionRecID = 2"), kTrials) << run;
            EXPECT_EQ(CountRows(main, "Primary Data"), kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 2 AND length(ECG) > 0"), kTrials) << run;
            EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1"), 0) << run << ": no raw row of a trial saved again";
            return false;
        });
    EXPECT_GT(old, 0) << "no kill fell inside the save";
    EXPECT_LT(old, kRuns) << "no save got through";
}

TEST(SessionSaveKill, ARemovalKilledAnywhereLeavesTheWholeSessionOrNoneOfIt)
{
    // Session 1, saved with its ten trials and raw rows, removed as View Session's Remove
    // does, or with its client or its protocol as Delete Client and Delete Protocol do.
    struct Removal {
        const char* name;
        const char* owner; // the table whose row goes too (nullptr: none)
        BOOL (*remove)(CFFDbase&, CECGDatabase*, const CSessionRecord&, std::string&);
    };
    const Removal removals[] = {
        {"remove", nullptr,
         [](CFFDbase& db, CECGDatabase* ecg, const CSessionRecord& s, std::string& reason) {
             return RemoveSessionRows(db, ecg, s, reason);
         }},
        {"client", "Client",
         [](CFFDbase& db, CECGDatabase* ecg, const CSessionRecord& s, std::string& reason) {
             return RemoveClientRows(db, ecg, s.ClientRecID, reason);
         }},
        {"protocol", "Protocol",
         [](CFFDbase& db, CECGDatabase* ecg, const CSessionRecord& s, std::string& reason) {
             return RemoveProtocolRows(db, ecg, s.ProtocolRecID, reason);
         }},
    };
    unsigned seed = 20240602;
    for (const Removal& r : removals) {
        SCOPED_TRACE(r.name);
        TempFolder dir;
        ScriptedPrompt prompt;
        const KillRuns::Job remove = [&r](const std::function<void()>& start) {
            ScriptedPrompt prompt;
            EcgWorld world(Files::WorkingFolder());
            std::vector<CSessionRecord> sessions;
            world.db().GetSessionList(0, 0, sessions);
            if (sessions.size() != 1)
                return false;
            std::string reason;
            start();
            return r.remove(world.db(), &world.check->dbEcg, sessions[0], reason) == TRUE;
        };
        const int kept = KillRuns::KillAtRandom(
            dir, r.name, { kRuns, seed++, 1.2 },
            [](const std::string& folder) { ASSERT_FALSE(KillRuns::RunChild(folder, SaveJob(Save::New), -1).killed); },
            remove,
            [&r](const std::string& folder, int run) {
                Reopen(folder, run);
                const std::string main = folder + "/zel.mdb", ecg = folder + "/zelecg.mdb";
                if (CountRows(main, "Session") == 1) {
                    EXPECT_EQ(CountRows(main, "Primary Data"), kTrials) << run;
                    EXPECT_EQ(CountRows(ecg, "ECG", "SessionRecID = 1 AND length(ECG) > 0"), kTrials) << run;
                    if (r.owner) {
                        EXPECT_EQ(CountRows(main, r.owner), 1) << run;
                    }
                    return true;
                }
                EXPECT_EQ(CountRows(main, "Session"), 0) << run;
                EXPECT_EQ(CountRows(main, "Primary Data"), 0) << run;
                EXPECT_EQ(CountRows(ecg, "ECG"), 0) << run << ": no raw row left without its session";
                if (r.owner) {
                    EXPECT_EQ(CountRows(main, r.owner), 0) << run << ": no owner left without its raw rows";
                }
                return false;
            });
        EXPECT_GT(kept, 0) << "no kill fell inside the removal";
        EXPECT_LT(kept, kRuns) << "no removal got through";
    }
}
