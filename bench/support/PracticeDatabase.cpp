/*
 * Fills a main database and its ECG database with synthetic sessions computed from running numbers
 * alone, so equal arguments give equal intervals and samples. A fill stores the protocol first,
 * then clients, then each session with its trials, because each later row takes the record ids of
 * the earlier ones. Sessions go in by blocks, each under one transaction over both databases. A
 * block that fails ends the fill, while the blocks committed before it stay stored.
 */
#include "support/PracticeDatabase.h"

#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "database/TrialDefinition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTrialSeconds = 300.0f;
constexpr int kRecordSamples = 250;
constexpr int kSessionsATransaction = 500;
// One name per trial: a larger kPracticeTrials without more names here would leave null entries,
// which the protocol's loop would pass on as names.
constexpr const char* kTrialNames[kPracticeTrials] = { "Rest", "Paced breathing", "Recovery" };

// Five minutes of intervals around a mean heart rate, with a slow and a breathing wave.
CTrialData Trial(int index, const COleDateTime& start, double meanHr)
{
    constexpr double kPi = 3.14159265358979323846;
    CTrialData t;
    t.nTrial = index;
    t.fDuration = kTrialSeconds;
    // Dates count in days, so trials start six minutes apart: five of trial and one of pause.
    t.Start = COleDateTime(start.m_dt + index * 6.0 / 1440.0);
    const double mean = 60000.0 / meanHr;
    for (double s = 0.0; s < kTrialSeconds;) {
        // The two waves together move an interval by at most a tenth of the mean, so rr stays
        // positive and the loop ends. The index shifts the breathing wave, so trials of equal mean
        // rate still differ.
        const double rr
            = mean + 0.06 * mean * std::sin(2 * kPi * 0.1 * s) + 0.04 * mean * std::sin(2 * kPi * 0.25 * s + index);
        t.Ibi.Add(static_cast<float>(rr));
        s += rr / 1000.0;
    }
    return t;
}

int AddClient(CFFDbase& db, int n)
{
    CClientRecord r;
    r.LastName = "Client" + std::to_string(n);
    r.FirstName = "First";
    r.Sex = n % 2;
    // The day stays within 1 to 28, valid in every month: n = 30 gives 3 July 1980.
    r.Birthday = COleDateTime(1950 + n % 50, 1 + n % 12, 1 + n % 28, 0, 0, 0);
    r.City = "Springfield";
    return db.AddClient(0, &r);
}

EcgSampleArray Record(int n)
{
    EcgSampleArray samples(kRecordSamples);
    for (int i = 0; i < kRecordSamples; ++i)
        samples[static_cast<size_t>(i)].value = static_cast<float>((n + i * 37) % 1000);
    return samples;
}

bool AddSession(CFFDbase& db, CECGDatabase& ecg, int client, int protocol, int n)
{
    CSessionRecord s;
    // A session a day, at a time of day of its own.
    const COleDateTime start(45000.0 + n + (n % 9) / 24.0);
    if (!db.AddSession(client, protocol, &s, start, FALSE, theApp.Questionnaire.get()))
        return false;
    for (int t = 0; t < kPracticeTrials; ++t) {
        // Mean rates run from 58 to 87: session 4 has 86 in its first trial and, as 33 wraps to 3,
        // 61 in its second.
        CTrialData trial = Trial(t, start, 58.0 + (n * 7 + t * 5) % 30);
        if (!db.AddPrimaryData(client, s.SessionRecID, protocol, &trial, FALSE, theApp.GetRowState())
            || ecg.SaveECG(client, s.SessionRecID, protocol, t, Record(n + t)) == 0)
            return false;
    }
    return true;
}

} // namespace

PracticeDatabase FillPracticeDatabase(CFFDbase& db, CECGDatabase& ecg, int sessions)
{
    PracticeDatabase made;
    CProtocolRecord p;
    p.Name = "Three trials";
    for (const char* name : kTrialNames) {
        CTrialDefinition t;
        t.DurationSec = kTrialSeconds;
        SetTrialName(t, name);
        p.Trials.push_back(t);
    }
    db.AddProtocol(&p);
    made.protocol = p.ProtocolRecID;
    // Kept across sessions, as a new client is made only at some of them: 120 sessions make three
    // clients, at n = 0, 100 and 110.
    int client = 0;
    for (int first = 0; first < sessions; first += kSessionsATransaction) {
        CSessionSaveTransaction transaction(db, &ecg);
        for (int n = first; n < std::min(sessions, first + kSessionsATransaction); ++n) {
            // The first 100 sessions are the big client's, then ten a client.
            if (n == 0 || (n >= kBigClientSessions && (n - kBigClientSessions) % 10 == 0)) {
                client = AddClient(db, made.clients++);
                if (n == 0)
                    made.bigClient = client;
            }
            if (!transaction.CoversEcg() || !AddSession(db, ecg, client, made.protocol, n))
                return {};
        }
        if (!transaction.Commit())
            return {};
        // Counted only after the commit: 1200 sessions give 500, 1000, then 1200.
        made.sessions = std::min(sessions, first + kSessionsATransaction);
    }
    return made;
}

int AddPracticeClient(CFFDbase& db, CECGDatabase& ecg, int protocol, int sessions, const std::string& lastName)
{
    CClientRecord r;
    r.LastName = lastName;
    r.FirstName = "First";
    r.Birthday = COleDateTime(1970, 6, 15, 0, 0, 0);
    const int client = db.AddClient(0, &r);
    if (client == 0)
        return 0;
    // Days of their own, after those of the other clients.
    for (int first = 0; first < sessions; first += kSessionsATransaction) {
        CSessionSaveTransaction transaction(db, &ecg);
        // Numbers from 100000 up keep the days apart from a fill's, as long as that fill has no
        // more than 100000 sessions.
        for (int n = first; n < std::min(sessions, first + kSessionsATransaction); ++n)
            if (!transaction.CoversEcg() || !AddSession(db, ecg, client, protocol, 100000 + n))
                return 0;
        if (!transaction.Commit())
            return 0;
    }
    return client;
}

bool MakePracticeDatabase(const std::string& folder, int sessions, PracticeDatabase* made)
{
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    // Tested before Open, which makes the file: afterwards a new database could not be told from
    // an old one.
    if (db.FileExists()) {
        std::fprintf(stderr, "%s/zel.mdb exists already\n", folder.c_str());
        return false;
    }
    if (!db.Open()) {
        std::fprintf(stderr, "%s/zel.mdb cannot be made\n", folder.c_str());
        return false;
    }
    CECGDatabase ecg;
    ecg.SetPath(folder + "/" + CECGDatabase::FileNameFor("zel.mdb"));
    ecg.MatchMain(db, TRUE, COleDateTime::GetCurrentTime());
    const PracticeDatabase filled = FillPracticeDatabase(db, ecg, sessions);
    // A failed fill returns zero sessions, so the count tells failure from success; `made` is
    // written only past this point.
    if (filled.sessions != sessions) {
        std::fprintf(stderr, "%s/zel.mdb: the sessions could not be stored\n", folder.c_str());
        return false;
    }
    if (made)
        *made = filled;
    return true;
}
