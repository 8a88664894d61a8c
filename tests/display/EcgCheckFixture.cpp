/*
 * Drives the heart-rate edit screen through a whole session without a device: synthetic trials are
 * made, fed tick by tick, saved and loaded again. The constructor creates the application's
 * objects in theApp and cross-links them by raw pointers, and the destructor undoes this.
 * RecordTrial fills the memory that SaveSession writes and ContinueSession loads back. Client,
 * protocol and session travel between these calls through theApp's current records, so a client
 * and a protocol have to be selected before a save. CountRows opens the file on its own, so it
 * sees what reached the file and not what the objects remember.
 */
#include "EcgCheckFixture.h"

#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "display/SessionInHand.h"

#include <cmath>

// The same arguments give the same intervals: 800 ms plus a sine of the beat number, so interval 0
// is exactly 800 ms.
LiveTrial MakeLiveTrial(int rate, int beats, uint32_t seed, int swingMs)
{
    LiveTrial t;
    for (int i = 0; i < beats; ++i)
        t.rrMs.push_back(800 + static_cast<int>(std::lround(swingMs * std::sin(i * 0.2))));
    EcgShape shape;
    shape.nSeed = seed;
    shape.fNoise = 5.0;
    const SyntheticEcg ecg = MakeSyntheticEcg(rate, t.rrMs, shape);
    t.samples = ecg.samples;
    // Beat i closes interval i - 1, so beat 0 has no rate and is left out. Beat 1 closes the 800
    // ms interval and reports 60000 / 800 = 75 bpm.
    for (size_t i = 1; i < ecg.beats.size(); ++i)
        t.beats.emplace_back(static_cast<int>(std::lround(ecg.beats[i])), 60000.0f / static_cast<float>(t.rrMs[i - 1]));
    return t;
}

// The path has to be set before Open. The feed, the store and the links are plain pointers to
// objects owned elsewhere.
EcgWorld::EcgWorld(const std::string& folder, int deviceType, int rate)
    : strFolder(folder)
{
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    theApp.SessionData.Create();
    CAcquisitionWnd& acq = theApp.AcqWnd.Create();
    acq.SetDeviceType(deviceType);
    acq.nDeviceRate = static_cast<short>(rate);
    CFFDbase& database = theApp.Database.Create();
    database.SetPath(folder + "/zel.mdb");
    database.Open();
    check = std::make_unique<CECGCheck>();
    check->SetDatabasePath(folder + "/zelecg.mdb");
    acq.SetEcgFeed(check.get());
    database.SetEcgStore(check.get());
    theApp.SessionData->Links.pBeats = check.get();
    theApp.SessionData->Links.pRows = &database;
}

// The database and the acquisition window let go of the screen before it is destroyed, or they
// would keep pointers to a dead object. The current records are emptied because theApp outlives
// the fixture and the next test would inherit the selection.
EcgWorld::~EcgWorld()
{
    theApp.Database->SetEcgStore(nullptr);
    theApp.AcqWnd->SetEcgFeed(nullptr);
    check.reset();
    theApp.Database.reset();
    theApp.AcqWnd.reset();
    theApp.SessionData.reset();
    theApp.Questionnaire.reset();
    theApp.curProtocol = {};
    theApp.curClient = {};
    theApp.curSession = {};
}

void EcgWorld::RecordTrial(int trial, const LiveTrial& live)
{
    theApp.curProtocol.nCurTrial = trial;
    check->Setup(TRUE);
    // At 250 Hz this is 250 * 55 / 1000 = 13 samples. The minimum of 1 keeps the outer loop
    // advancing at rates below 19 Hz, where the division gives 0.
    const int perTick = std::max(1, theApp.AcqWnd->GetSampleRate() * 55 / 1000);
    CCheckedArray<float> hrBeat;
    size_t nextBeat = 0;
    for (size_t first = 0; first < live.samples.size(); first += static_cast<size_t>(perTick)) {
        const size_t end = std::min(live.samples.size(), first + static_cast<size_t>(perTick));
        // Taken before the tick's samples go in: a beat at sample 200 lies in the tick of samples
        // 195 to 207 and is set at the count held before sample 195, plus its order in the tick.
        const int count = check->GetSampleCount();
        for (size_t i = first; i < end; ++i)
            check->AddSample(live.samples[i]);
        // nextBeat runs on across ticks, so the beats must be sorted by sample index.
        for (int j = 0; nextBeat < live.beats.size() && static_cast<size_t>(live.beats[nextBeat].first) < end;
             ++nextBeat, ++j) {
            check->SetBeatAt(live.beats[nextBeat].second, count + j);
            hrBeat.Add(live.beats[nextBeat].second);
        }
    }
    theApp.nElapsedSec = static_cast<int>(live.samples.size() / static_cast<size_t>(theApp.AcqWnd->GetSampleRate()));
    theApp.SessionData->StoreLiveTrial(trial, hrBeat);
}

// An ASSERT that fails leaves only this method, and the caller runs on. The records are copied to
// theApp after the add, so they carry what the database filled in.
void EcgWorld::SelectClientAndProtocol(int trials)
{
    CClientRecord c;
    c.LastName = "Client";
    ASSERT_NE(db().AddClient(0, &c), 0);
    theApp.curClient = c;
    CProtocolRecord p;
    p.Name = "Protocol";
    p.Trials.resize(static_cast<size_t>(trials));
    ASSERT_TRUE(db().AddProtocol(&p));
    theApp.curProtocol = p;
}

// Only the committing path uses `continued` and sets strReason. When it fails, the session data
// stay in memory.
BOOL EcgWorld::SaveSession(BOOL bCommit, BOOL keepOpen, const CSessionRecord* continued)
{
    CECGDatabase* ecg = check->HasSessionRecords() ? &check->dbEcg : nullptr;
    if (bCommit) {
        // The run of the selected client and protocol, as the application saves it.
        RunToSave run;
        run.client = theApp.curClient.ClientRecID;
        run.protocol = theApp.curProtocol.ProtocolRecID;
        run.start = COleDateTime::GetCurrentTime();
        run.keepOpen = keepOpen;
        run.continued = continued;
        run.answers = theApp.Questionnaire.get();
        run.rows = theApp.GetRowState();
        const BOOL saved = SaveSessionRows(db(), ecg, *theApp.SessionData, run, theApp.curSession, strReason);
        if (!saved)
            return FALSE;
        theApp.SessionData->Clear();
        return TRUE;
    }
    {
        // The inner scope ends the transaction before the return. AddSession comes first because
        // SaveAll needs the session's id from curSession.
        CSessionSaveTransaction transaction(db(), ecg);
        if (transaction.Started()
            && db().AddSession(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, &theApp.curSession,
                COleDateTime::GetCurrentTime(), keepOpen, theApp.Questionnaire.get()))
            theApp.SessionData->SaveAll(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID,
                theApp.curSession.SessionRecID, theApp.GetRowState());
    }
    return FALSE;
}

// curClient and curProtocol are not touched, and a later SaveSession takes its ids from them.
void EcgWorld::ContinueSession(const CSessionRecord& session)
{
    theApp.curSession = session;
    LoadSessionInHand(db(), session.ClientRecID, session.SessionRecID);
    check->LoadSession(session.ClientRecID, session.ProtocolRecID, session.SessionRecID);
}

// Returns -1 when the file, the statement or the step fails, which keeps an error apart from an
// empty table. The condition is pasted in as SQL text.
int64_t CountRows(const std::string& file, const std::string& table, const std::string& where)
{
    CSqlDatabase raw;
    if (!raw.Open(file, false))
        return -1;
    CSqlStatement s = raw.Prepare("SELECT count(*) FROM \"" + table + "\"" + (where.empty() ? "" : " WHERE " + where));
    return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
}
