// The Database menu's backup, restore and compaction in the started program, chosen from
// the menus as a user does: a session deleted after a backup comes back with its raw
// record, and both databases are compacted.
#include "StartedApp.h"
#include "analysis/TrialData.h"
#include "app/AppState.h"
#include "database/ECGDatabase.h"
#include "display/ECGCheck.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

constexpr const char* kCompactQuestion = "Are you sure you want to compact database?";

int gClient = 0, gProtocol = 0, gSession = 0;

// One client, one protocol and a session of two trials with their raw records.
void OneRecordedSession(CFFDbase& db)
{
    CClientRecord c;
    c.LastName = "Monday";
    gClient = db.AddClient(0, &c);
    CProtocolRecord p;
    p.Name = "Short";
    p.Trials.resize(2);
    ASSERT_TRUE(db.AddProtocol(&p));
    gProtocol = p.ProtocolRecID;
    CSessionRecord s;
    ASSERT_TRUE(db.AddSession(gClient, gProtocol, &s, COleDateTime(2024, 5, 6, 10, 0, 0), FALSE));
    gSession = s.SessionRecID;
    CECGDatabase ecg;
    ecg.SetPath(Files::WorkingFolder() + "/zelecg.mdb");
    for (int t = 0; t < 2; ++t) {
        CTrialData trial;
        trial.nTrial = t;
        trial.fDuration = 120.0f;
        for (int i = 0; i < 150; ++i)
            trial.Ibi.Add(800.0f + static_cast<float>(i % 40));
        ASSERT_TRUE(db.AddPrimaryData(gClient, gSession, gProtocol, &trial, FALSE));
        ASSERT_GT(ecg.SaveECG(gClient, gSession, gProtocol, t, EcgSampleArray(30000)), 0);
    }
}

int RawRecords()
{
    std::vector<EcgTrialRef> refs;
    AppState::EcgCheck()->GetDatabase().GetSessionECGs(gClient, gProtocol, gSession, refs);
    return static_cast<int>(refs.size());
}

} // namespace

TEST(DatabaseMaintenance, ABackupBringsADeletedSessionBackAndCompactionKeepsIt)
{
    StartedApp app(OneRecordedSession);
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    ASSERT_EQ(RawRecords(), 2);

    app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/monday"))
        .Expect("Database backup complete.");
    ChooseMenu(frame, ID_DATABASE_BACKUP);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_GT(Files::Size(app.dir.File("Archive/monday.zel")), 0);
    EXPECT_GT(Files::Size(app.dir.File("Archive/monday.eeg")), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The session goes with its raw records, as the session's Delete does it.
    ASSERT_TRUE(theApp.Database->DeleteSession(gClient, gProtocol, gSession, FALSE));
    AppState::EcgCheck()->GetDatabase().DeleteSessionECG(gSession);
    ASSERT_EQ(RawRecords(), 0);

    app.prompt.Expect("Are you sure you want to restore database from backup file?", Prompt::IdYes)
        .ExpectFile(app.dir.File("Archive/monday.zel"))
        .Expect("Database restore complete.");
    ChooseMenu(frame, ID_DATABASE_RESTORE);
    EXPECT_TRUE(app.prompt.Done());
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(gClient, gProtocol, sessions);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].SessionRecID, gSession);
    EXPECT_EQ(RawRecords(), 2);
    EXPECT_EQ(theApp.Database->GetTrialCount(gClient, gSession), 2);

    // No compacts nothing and says nothing; Yes compacts both files.
    app.prompt.Expect(kCompactQuestion, Prompt::IdNo);
    ChooseMenu(frame, ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    app.prompt.Expect(kCompactQuestion, Prompt::IdYes).Expect("Database compacting complete.");
    ChooseMenu(frame, ID_DATABASE_COMPACT);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(RawRecords(), 2);
    EXPECT_TRUE(theApp.Database->IsOpen());

    // The command without a menu item compacts the ECG database alone, silently: the raw
    // record of a session that is gone is removed.
    ASSERT_GT(AppState::EcgCheck()->GetDatabase().SaveECG(gClient, gSession + 50, gProtocol, 0, EcgSampleArray(10)), 0);
    EXPECT_TRUE(frame.SendCommand(ID_COMPACT_ECG_DATABASE));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(AppState::EcgCheck()->GetDatabase().GetECGCount(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Files::Size(app.dir.File("cmpct.mdb")), -1);
    EXPECT_EQ(Files::Size(app.dir.File("cmpctecg.mdb")), -1);
}
