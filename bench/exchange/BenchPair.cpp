/*
 * Makes a main database and the ECG database beside it, fills both with synthetic data, and runs
 * benchmarks on them in a temporary folder. Populate stores the clients, sessions and trials
 * through CFFDbase, but writes the raw records with its own SQL insert, using the samples that
 * Record makes. It works on local connections; a Pair opened afterwards on the same folder finds
 * the two files by the same names. Populate hands theApp.Questionnaire to AddSession, and
 * RunInTemporaryFolder creates that block just before it calls `ready`, so the filling belongs
 * there or in the benchmarks themselves.
 */
#include "BenchPair.h"

#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/PairMark.h"
#include "database/QuestionnaireData.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "support/BenchMain.h"
#include "support/SyntheticEcg.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {
constexpr double kMB = 1024.0 * 1024.0;
}

// The main database has to be open before the ECG one is set up, because MatchMain is given it to
// match against.
Pair::Pair(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    db.SetPath(folder + "/zel.mdb");
    if (!db.Open())
        throw std::runtime_error(folder + "/zel.mdb cannot be opened");
    ecg.SetPath(folder + "/zelecg.mdb");
    ecg.MatchMain(db, FALSE, COleDateTime::GetCurrentTime());
}

// Five minutes of ECG in device units (whole numbers, as the unit's converter gives them).
EcgSampleArray Record(uint32_t seed)
{
    std::vector<int> rr;
    // The intervals lie between 760 and 849: seed 7 gives 767, then 804. 400 of them come to at
    // least 304,000 ms, just over the five minutes that are filled below.
    for (int i = 0; i < 400; ++i)
        rr.push_back(760 + static_cast<int>((i * 37 + seed) % 90));
    EcgShape shape;
    shape.nSeed = seed;
    const SyntheticEcg ecg = MakeSyntheticEcg(250, rr, shape);
    EcgSampleArray samples(kFiveMinuteSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The index wraps round, so a signal shorter than the record would start again instead of
        // being read past its end.
        samples[i].value = std::round(ecg.samples[i % ecg.samples.size()]);
        samples[i].beat = 0.0f;
    }
    // A beat position is cut down to a whole sample index, so 412.7 marks sample 412. Beats past
    // the end of the record are dropped, since the signal is longer than the array.
    for (double b : ecg.beats)
        if (b < static_cast<double>(samples.size()))
            samples[static_cast<size_t>(b)].beat = 75.0f;
    return samples;
}

// Keeps one open transaction on each database while the rows are written, and commits both only at
// the end. `recordsEvery` is used as a divisor and must not be 0.
void Populate(
    const std::string& folder, int clients, int sessionsPerClient, int trials, int recordSamples, int recordsEvery)
{
    const auto started = std::chrono::steady_clock::now();
    // Only builds the exception, so that each place of failure still shows its own throw.
    const auto failed = [&folder](const std::string& what) {
        return std::runtime_error(folder + ": " + what + " could not be stored");
    };
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    CSqlDatabase ecg;
    // The pair's mark, as the program gives an ECG database it makes beside a main one.
    if (!db.Open() || !ecg.Open(folder + "/zelecg.mdb", true) || !ecg.Exec("BEGIN")
        || !CFFDbase::CreateTable(&ecg, Schema::kEcgTable) || !PairMark::Set(ecg, PairMark::Of(*db.dbDVX)))
        throw failed("the pair");
    // Prepared once the table exists and reused for each raw record; whether it succeeded is
    // tested together with the protocol below.
    CSqlStatement insert = ecg.Prepare("INSERT INTO \"ECG\" (\"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", "
                                       "\"TrialNmb\", \"ECG\", \"Date Created\", \"Date Updated\") VALUES (?, ?, ?, "
                                       "?, ?, 45000, 45000)");
    CSqlSavepoint transaction(*db.dbDVX);
    CProtocolRecord protocol;
    protocol.Name = "Bench";
    protocol.Trials.resize(static_cast<size_t>(trials));
    if (!insert || !transaction.Started() || !db.AddProtocol(&protocol))
        throw failed("the protocol");
    CCheckedArray<float> intervals;
    for (int i = 0; i < 300; ++i)
        intervals.Add(800.0f + static_cast<float>(i % 50));
    // Any other length is cut from a five-minute record: 30 * 250 keeps the first 7,500 samples.
    const EcgSampleArray samples = recordSamples == kFiveMinuteSamples ? Record(7) : [&] {
        EcgSampleArray s = Record(9);
        s.resize(static_cast<size_t>(recordSamples));
        return s;
    }();
    // The samples are encoded once, and the same blob goes into each raw record.
    BinaryField column;
    CECGSet::SetSamples(samples, column);
    int session = 0;
    for (int c = 0; c < clients; ++c) {
        CClientRecord r;
        r.LastName = "Client" + std::to_string(c);
        const int client = db.AddClient(0, &r);
        for (int j = 0; j < sessionsPerClient; ++j, ++session) {
            CSessionRecord s;
            if (client == 0
                || !db.AddSession(client, protocol.ProtocolRecID, &s, COleDateTime(45000.0 + c * 0.01 + j), FALSE,
                    theApp.Questionnaire.get()))
                throw failed("the sessions");
            for (int t = 0; t < trials; ++t) {
                CTrialData trial;
                trial.nTrial = t;
                trial.fDuration = 300.0f;
                trial.Start = COleDateTime(45000.0 + c * 0.01 + j);
                trial.Ibi = intervals;
                if (!db.AddPrimaryData(
                        client, s.SessionRecID, protocol.ProtocolRecID, &trial, FALSE, theApp.GetRowState()))
                    throw failed("the trial rows");
                // `session` counts on across clients. With recordsEvery = 10 and ten sessions per
                // client, sessions 0, 10, 20 and so on match, which is the first session of each
                // client.
                if (session % recordsEvery == 0) {
                    insert.BindInt(1, client);
                    insert.BindInt(2, s.SessionRecID);
                    insert.BindInt(3, protocol.ProtocolRecID);
                    insert.BindInt(4, t);
                    insert.BindBlob(5, column.Get());
                    if (!insert.Run())
                        throw failed("the raw records");
                    // The statement has to be reset before it can be bound and run for the next
                    // trial.
                    insert.Reset();
                }
            }
        }
    }
    // Lets go of the insert, so that no statement is held on the ECG database when its transaction
    // commits.
    insert = CSqlStatement();
    // The main database commits first, and the ECG database only if that succeeded.
    if (!transaction.Commit() || !ecg.Exec("COMMIT"))
        throw failed("the pair");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %d clients, %d sessions: zel.mdb %.1f MB, zelecg.mdb %.1f MB, made in %.1f s\n", folder.c_str(),
        clients, session, static_cast<double>(Files::Size(folder + "/zel.mdb")) / kMB,
        static_cast<double>(Files::Size(folder + "/zelecg.mdb")) / kMB, seconds);
}

int RunInTemporaryFolder(int argc, char** argv, const std::string& parent, const std::string& name,
    const std::string& work, Prompt::Handler& answers, const std::function<void(const std::string&)>& ready)
{
    return Bench::Main(argc, argv, parent, name, [&](int&, char**) {
        const std::string root = Bench::Folder();
        const std::string folder = work.empty() ? root : root + "/" + work;
        std::filesystem::create_directories(folder);
        // From here on relative paths mean the working folder. Nothing has been set up yet, so
        // this early return leaves nothing to undo.
        if (chdir(folder.c_str()) != 0)
            return 1;
        Prompt::SetHandler(&answers);
        theApp.Questionnaire.Create();
        theApp.Questionnaire->Reset();
        // Nothing is left set up however the run ends.
        struct SetUp {
            // Runs after RunSpecified has returned, and also when `ready` throws, so the handler
            // and the questionnaire stay in place for as long as benchmarks run.
            ~SetUp()
            {
                theApp.Questionnaire.reset();
                Prompt::SetHandler(nullptr);
            }
        } setUp;
        // `ready` gets the root and not the working folder: with `work` = "pair", the caller has
        // to add "/pair" itself.
        ready(root);
        return Bench::RunSpecified();
    });
}
