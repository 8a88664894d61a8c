/*
 * Fills real databases with clients, protocols, sessions and trials, and builds whole backups,
 * swapped database pairs and export files on those rows for tests to start from. The row helpers
 * hand a record to CFFDbase and return the id a later helper needs, so a client and a protocol
 * come before a session, and a session before its trials. The larger helpers open a database pair
 * of their own under a given folder, fill it, and return a path or the message of a refused
 * restore. Failures are reported through EXPECT macros, which let a helper go on and still return
 * its value.
 */
#include "StoredRecords.h"

#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "platform/Progress.h"

#include "support/DatabaseJobs.h"
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace Stored {

int Client(CFFDbase& db, const std::string& last, const std::string& first, COleDateTime birthday)
{
    CClientRecord c;
    c.LastName = last;
    c.FirstName = first;
    c.Birthday = birthday;
    return db.AddClient(0, &c);
}

int Protocol(CFFDbase& db, const std::string& name, int trials, float seconds)
{
    std::vector<std::string> names;
    // Names count from 1 while trial numbers count from 0: with trials = 2, "Trial 1" and "Trial
    // 2" are trials 0 and 1 of the protocol.
    for (int i = 0; i < trials; ++i)
        names.push_back("Trial " + std::to_string(i + 1));
    return Protocol(db, name, names, seconds);
}

int Protocol(CFFDbase& db, const std::string& name, const std::vector<std::string>& trials, float seconds)
{
    CProtocolRecord p;
    p.Name = name;
    for (const std::string& trialName : trials) {
        CTrialDefinition t;
        t.DurationSec = seconds;
        SetTrialName(t, trialName);
        p.Trials.push_back(t);
    }
    EXPECT_TRUE(db.AddProtocol(&p));
    // The id is taken from the record, which AddProtocol got by pointer; the call's own result
    // only tells success.
    return p.ProtocolRecID;
}

int Session(CFFDbase& db, int client, int protocol, COleDateTime when)
{
    CSessionRecord s;
    EXPECT_TRUE(db.AddSession(client, protocol, &s, when, FALSE, theApp.Questionnaire.get()));
    return s.SessionRecID;
}

void Trial(CFFDbase& db, int client, int protocol, int session, int trial, int n, float ms, float seconds)
{
    CTrialData t;
    t.nTrial = trial;
    t.fDuration = seconds;
    // The trial number is the minute, so numbers from 0 to 59 make a valid time.
    t.Start = COleDateTime(2024, 5, 1, 10, trial, 0);
    for (int i = 0; i < n; ++i)
        t.Ibi.Add(i % 2 ? ms - 20.0f : ms + 20.0f);
    EXPECT_TRUE(db.AddPrimaryData(client, session, protocol, &t, FALSE, theApp.GetRowState()));
}

std::string BackupOf(const std::string& elsewhere, const std::function<void(CFFDbase&, CECGDatabase&)>& fill)
{
    // mkdir fails on an existing folder, so each call needs a name not yet used.
    EXPECT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    const std::string backup = elsewhere + "/other.zel";
    CNoProgress quiet;
    CFFDbase main;
    main.SetPath(elsewhere + "/zel.mdb");
    EXPECT_TRUE(main.Open());
    CECGDatabase ecg;
    ecg.SetPath(elsewhere + "/zelecg.mdb");
    ecg.MatchMain(main, TRUE, COleDateTime::GetCurrentTime());
    fill(main, ecg);
    // The pair has its ECG file, empty when `fill` stored no raw record.
    EXPECT_TRUE(ecg.Open());
    ecg.CloseDb();
    CDbBackup job(main, ecg);
    EXPECT_EQ(job.MakeArchiveFolder(), CDbBackup::Outcome::Done) << job.Message();
    EXPECT_EQ(job.Backup(BackingUp(main), backup, quiet), CDbBackup::Outcome::Done) << job.Message();
    return backup;
}

std::string OtherPairMovedIn(
    const std::string& elsewhere, const std::function<void(CFFDbase&, CECGDatabase&)>& fill)
{
    const std::string backup = BackupOf(elsewhere, fill);
    CNoProgress quiet;
    const std::string here = Files::WorkingFolder();
    std::string told;
    {
        // These objects live in an inner block, so they are gone before the files below are
        // renamed.
        CFFDbase main;
        main.SetPath(here + "/zel.mdb");
        EXPECT_TRUE(main.Open());
        CECGDatabase ecg;
        ecg.SetPath(here + "/zelecg.mdb");
        CDbBackup job(main, ecg);
        EXPECT_EQ(job.Restore(Restoring(main), backup, quiet), CDbBackup::Outcome::Failed) << job.Message();
        told = job.Message();
    }
    // Within one file system rename replaces the target in one step, and a process that has the
    // old file open goes on with the old one.
    for (const char* name : { "/zel.mdb", "/zelecg.mdb" })
        EXPECT_EQ(std::rename((elsewhere + name).c_str(), (here + name).c_str()), 0) << name;
    return told;
}

std::string ForeignExport(const std::string& folder, int sessions, bool raw)
{
    std::filesystem::create_directories(folder);
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    EXPECT_TRUE(db.Open());
    CECGDatabase ecg;
    ecg.SetPath(folder + "/zelecg.mdb");
    const int client = Client(db, "Adams", "Ann");
    const int protocol = Protocol(db, "Rest", 2);
    std::vector<int32_t> ids;
    for (int s = 0; s < sessions; ++s) {
        // m_dt counts days, so session s falls s days after 1 January 2025, at 08:00: s = 1 is 2
        // January.
        ids.push_back(Session(db, client, protocol, COleDateTime(2025, 1, 1, 8, 0, 0).m_dt + s));
        for (int t = 0; t < 2; ++t) {
            Trial(db, client, protocol, ids.back(), t, 300, 800.0f);
            if (raw) {
                EXPECT_GT(
                    ecg.SaveECG(client, ids.back(), protocol, t, EcgSampleArray(600, EcgSample { 500.0f, 0.0f, 1 })),
                    0);
            }
        }
    }
    CExportFile out(&db, &ecg);
    const std::string path = folder + "/visit.exp";
    EXPECT_TRUE(out.Write(client, protocol, ids, path)) << out.Error();
    return path;
}

} // namespace Stored
