// The graph settings store: the defaults and ZEL.ADJ byte for byte, files of every
// length, the per-client rows of table Adjust and the settings a graph receives.
#include "display/GraphAdjust.h"

#include "../database/DbFixture.h"
#include "display/Graph.h"
#include "platform/Files.h"

#include <sys/stat.h>
#include <vector>

namespace {

Bytes FileBytes(const std::string& path)
{
    Bytes data;
    EXPECT_TRUE(Files::Read(path, data));
    return data;
}

Bytes ToBytes(const GraphAdjustRecord& rec)
{
    Bytes b(kGraphAdjustRecordSize, 0);
    BlockWriter w(b);
    WriteGraphAdjustRecord(w, 0, rec);
    return b;
}

std::vector<int32_t> Ints(const Bytes& data, size_t offset, size_t count)
{
    BlockReader r(data);
    std::vector<int32_t> v;
    for (size_t i = 0; i < count; ++i)
        v.push_back(r.I32(offset + 4 * i));
    return v;
}

// A block in which every field tells where it came from: scale k holds 1000 + k, record t
// 2000 + t (steps stay valid).
GraphAdjustBlock MarkedBlock()
{
    GraphAdjustBlock b {};
    for (int k = 0; k < kAxisKinds; ++k) {
        b.aScales[k].nMin = 1000 + k;
        b.aScales[k].nMax = 1100 + k;
        const int steps[] = { 1000 + k, 1001 + k };
        CGraphAdjust::SetSteps(&b.aScales[k], steps, 2);
    }
    for (int t = 0; t < kGraphTypes; ++t) {
        GraphAdjustRecord& r = b.aRecords[t];
        r.nYSpan = r.nYBase = r.nYRound = r.nXSpan = r.nXStart = r.nReserved = 2000 + t;
        r.TimeScale.nMin = 2000 + t;
        const int steps[] = { 2000 + t };
        CGraphAdjust::SetSteps(&r.TimeScale, steps, 1);
    }
    return b;
}

bool FromFile(const GraphAdjustRecord& r, int t)
{
    return r.nYSpan == 2000 + t && r.TimeScale.nMin == 2000 + t;
}

class GraphAdjustTest : public ::testing::Test {
protected:
    TempFolder dir;
};

} // namespace

// Regenerate tests/data/ZEL.ADJ.defaults only after a deliberate change of the defaults:
// write CGraphAdjust::ToBytes of a freshly constructed store to that file.
TEST_F(GraphAdjustTest, DefaultsAreTheGoldenFile)
{
    {
        CGraphAdjust store;
        store.SetFileName("ZEL.ADJ");
    } // the destructor writes the file
    const Bytes written = FileBytes("ZEL.ADJ");
    ASSERT_EQ(written.size(), 6680u);
    EXPECT_EQ(written, FileBytes(TestDataPath("ZEL.ADJ.defaults")));

    // Heart-rate scale at 0: limits 10..210, ten steps, the unused entries 0.
    const std::vector<int32_t> scale0
        = { 10, 210, 10, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(Ints(written, 0, 23), scale0);
    // "HR Trend" at 1472: group A, 300 s, nXStart 0, nReserved 10, time scale T1.
    const std::vector<int32_t> record0
        = { 80, 40, 5, 0, 1, 300, 0, 10, 0, 7200, 8, 60, 120, 300, 600, 1200, 1800, 3600, 7200, 0, 0, 0, 0 };
    EXPECT_EQ(Ints(written, 1472, 23), record0);
    // Total power keeps its steps past the maximum; the signal scale is symmetric.
    EXPECT_EQ(Ints(written, 9 * 92 + 40, 2), (std::vector<int32_t> { 20000, 50000 }));
    EXPECT_EQ(Ints(written, 15 * 92, 3), (std::vector<int32_t> { -2000, 2000, 7 }));
    // The session charts ("HR Review", "GSR Review", "TMP Review Trend"): groups A, B and
    // D, five minutes on the long time scale.
    const std::vector<int32_t> sessionCharts[] = {
        { 80, 40, 5, 0, 1, 300, 0, 10, 0, 7200, 8 },
        { 2000, 0, 5, 1, 0, 300, 0, 10, 0, 7200, 8 },
        { 40, 65, 1, 1, 0, 300, 0, 10, 0, 7200, 8 },
    };
    for (int t = 21; t <= 23; ++t)
        EXPECT_EQ(Ints(written, 1472 + t * 124, 11), sessionCharts[t - 21]) << t;
    // "PPG Trend": group C with the short time scale.
    EXPECT_EQ(
        Ints(written, 1472 + 2 * 124, 11), (std::vector<int32_t> { 4000, -2000, 10, 1, 0, 10, 0, 10, 0, 120, 6 }));

    CGraphAdjust store;
    for (int t = 0; t < kGraphTypes; ++t)
        EXPECT_EQ(ToBytes(store.Working[t]), ToBytes(store.Saved.aRecords[t])) << "working record " << t;
}

TEST_F(GraphAdjustTest, SavedBlockRoundTripsAndAFailedSaveKeepsTheOldFile)
{
    CGraphAdjust first;
    first.SetFileName("ZEL.ADJ");
    first.Saved = MarkedBlock();
    first.Saved.aScales[3].aSteps[7] = 99; // past nSteps: stored as 0
    ASSERT_TRUE(first.Save());

    CGraphAdjust second;
    second.SetFileName("zel.adj"); // found regardless of case
    second.Load();
    first.Saved.aScales[3].aSteps[7] = 0;
    EXPECT_EQ(CGraphAdjust::ToBytes(second.Saved), CGraphAdjust::ToBytes(first.Saved));
    EXPECT_EQ(CGraphAdjust::ToBytes(second.Saved), FileBytes("ZEL.ADJ"));

    // A save that cannot replace the file (here a folder of that name) says so and
    // leaves what was there.
    ASSERT_EQ(mkdir("Blocked.ADJ", 0755), 0);
    WriteText("Blocked.ADJ/keep", "x");
    second.SetFileName(dir.File("Blocked.ADJ"));
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(ReadText("Blocked.ADJ/keep"), "x");
    second.SetFileName("");
}

// A file of 5208 bytes or more replaces the defaults as far as it goes, byte for byte: a
// record it ends in takes its first fields from the file and the rest from the defaults.
TEST_F(GraphAdjustTest, FilesOfEveryLengthReplaceTheDefaultsAsFarAsTheyGo)
{
    const Bytes full = CGraphAdjust::ToBytes(MarkedBlock());
    const CGraphAdjust defaults;
    constexpr size_t kFields = kGraphAdjustRecordSize / 4;
    struct Case {
        long length; // -1: no file
        bool scales;
        int records; // records 0 .. records-1 come from the file
        size_t fields; // and the first fields of the next one
    };
    const Case cases[] = {
        { -1, false, 0, 0 },
        { 0, false, 0, 0 },
        { 5207, false, 0, 0 },
        { 5208, true, 30, 4 },
        { 6679, true, 41, 30 }, // the last field half from the file
        { 6680, true, 42, 0 },
        { 6681, true, 42, 0 },
    };
    for (const Case& c : cases) {
        std::remove("ZEL.ADJ");
        if (c.length >= 0) {
            Bytes data = full;
            data.resize(static_cast<size_t>(c.length), 0x7F);
            ASSERT_TRUE(Files::WriteAtomic("ZEL.ADJ", data));
        }
        CGraphAdjust store;
        store.Saved = MarkedBlock(); // Load starts from the defaults, whatever was held
        store.SetFileName("ZEL.ADJ");
        store.Load();
        for (int k = 0; k < kAxisKinds; ++k)
            EXPECT_EQ(store.Saved.aScales[k].nMin, c.scales ? 1000 + k : defaults.Saved.aScales[k].nMin)
                << c.length << " scale " << k;
        for (int t = 0; t < kGraphTypes; ++t) {
            const GraphAdjustRecord& r = store.Saved.aRecords[t];
            if (t < c.records) {
                EXPECT_TRUE(FromFile(r, t)) << c.length << " record " << t;
            } else if (t == c.records && c.fields > 0) {
                const Bytes got = ToBytes(r);
                const size_t rest = c.fields + (static_cast<size_t>(c.length) % 4 != 0 ? 1 : 0);
                EXPECT_EQ(Ints(got, 0, c.fields), Ints(ToBytes(MarkedBlock().aRecords[t]), 0, c.fields))
                    << c.length << " record " << t;
                EXPECT_EQ(Ints(got, 4 * rest, kFields - rest), Ints(ToBytes(defaults.Saved.aRecords[t]), 4 * rest, kFields - rest))
                    << c.length << " record " << t;
            } else {
                EXPECT_EQ(ToBytes(r), ToBytes(defaults.Saved.aRecords[t])) << c.length << " record " << t;
            }
        }
        store.SetFileName("");
    }
}

// The previous version stored the session charts' span as 0 (its "whole session"): such a
// file gives them their five minutes; a span of 0 of any other graph is read as it stands.
TEST_F(GraphAdjustTest, TheSessionChartsSpanOf0IsReadAsFiveMinutes)
{
    GraphAdjustBlock block = CGraphAdjust().Saved;
    for (int t : { GraphHrTrend, GraphHrReview, GraphGsrReview, GraphTmpReview })
        block.aRecords[t].nXSpan = 0;
    block.aRecords[GraphHrReview].nYSpan = 120;
    ASSERT_TRUE(Files::WriteAtomic("ZEL.ADJ", CGraphAdjust::ToBytes(block)));
    CGraphAdjust store;
    store.SetFileName("ZEL.ADJ");
    store.Load();
    for (int t : { GraphHrReview, GraphGsrReview, GraphTmpReview })
        EXPECT_EQ(store.Saved.aRecords[t].nXSpan, 300) << t;
    EXPECT_EQ(store.Saved.aRecords[GraphHrReview].nYSpan, 120) << "the rest of the record as stored";
    EXPECT_EQ(store.Saved.aRecords[GraphHrTrend].nXSpan, 0);
    store.SetFileName("");
}

TEST_F(GraphAdjustTest, StepCountsStayWithinTwenty)
{
    AxisScale s;
    for (int i = 0; i < 20; ++i)
        s.aSteps[i] = -1;
    const int three[] = { 30, 10, 20 };
    CGraphAdjust::SetSteps(&s, three, 3);
    EXPECT_EQ(s.nSteps, 3);
    EXPECT_EQ(s.aSteps[3], -1) << "entries past the count are left";
    CGraphAdjust::SortSteps(&s);
    EXPECT_EQ(std::vector<int32_t>(s.aSteps, s.aSteps + 4), (std::vector<int32_t> { 10, 20, 30, -1 }));

    std::vector<int> many(25);
    for (int i = 0; i < 25; ++i)
        many[static_cast<size_t>(i)] = 25 - i;
    CGraphAdjust::SetSteps(&s, many.data(), 25);
    EXPECT_EQ(s.nSteps, 20);
    CGraphAdjust::SortSteps(&s);
    EXPECT_EQ(s.aSteps[0], 6);
    EXPECT_EQ(s.aSteps[19], 25);

    // Counts out of range in a file come in clamped.
    GraphAdjustBlock b = MarkedBlock();
    b.aScales[0].nSteps = 99;
    b.aRecords[5].TimeScale.nSteps = -4;
    Bytes data(kAdjFileSize, 0);
    BlockWriter w(data);
    WriteAxisScale(w, 0, b.aScales[0]);
    WriteGraphAdjustRecord(w, kAdjRecordsOffset + 5 * kGraphAdjustRecordSize, b.aRecords[5]);
    GraphAdjustBlock back {};
    CGraphAdjust::FromBytes(data, &back);
    EXPECT_EQ(back.aScales[0].nSteps, 20);
    EXPECT_EQ(back.aRecords[5].TimeScale.nSteps, 0);
}

TEST(GraphAdjustNames, ByType)
{
    EXPECT_STREQ(CGraphAdjust::GraphName(0), "HR Trend");
    EXPECT_STREQ(CGraphAdjust::GraphName(9), "TMP Review Trend");
    EXPECT_STREQ(CGraphAdjust::GraphName(23), "TMP Review Trend");
    EXPECT_STREQ(CGraphAdjust::GraphName(26), " Progress Trend");
    EXPECT_STREQ(CGraphAdjust::GraphName(41), "PSD Progress Trend");
    EXPECT_STREQ(CGraphAdjust::GraphName(42), "");
    EXPECT_STREQ(CGraphAdjust::GraphName(-1), "");
}

TEST_F(GraphAdjustTest, GraphsReceiveTheWorkingRecordAndTheirScale)
{
    CGraphAdjust store;
    GraphAdjustRecord mine;
    store.GetWorking(GraphHfReviewTrend, &mine);
    mine.nYSpan = 1234;
    store.SetWorking(GraphHfReviewTrend, &mine);

    theApp.bShowLn = 1;
    CGraph graph(0);
    GraphSettings buf;
    store.ApplyToGraph(GraphHfReviewTrend, AxisHf, &buf, &graph);
    EXPECT_EQ(graph.Settings.nGraphType, 13);
    EXPECT_EQ(graph.Settings.nAxisKind, 6);
    EXPECT_EQ(graph.fYSpan, 1234.0f);
    EXPECT_EQ(graph.fYMin, 0.0f);
    EXPECT_EQ(graph.fYMax, 2000.0f);
    EXPECT_EQ(std::vector<int32_t>(graph.Settings.YScale.aSteps, graph.Settings.YScale.aSteps + 8),
        (std::vector<int32_t> { 10, 20, 100, 200, 400, 1000, 2000, 0 }));
    EXPECT_EQ(store.Saved.aScales[AxisHf].aSteps[0], 20) << "the store keeps its steps";

    // Without the Ln display, and for a kind that is no band power, the steps stay.
    theApp.bShowLn = 0;
    store.ApplyToGraph(GraphHfReviewTrend, AxisHf, &buf, &graph);
    EXPECT_EQ(graph.Settings.YScale.aSteps[0], 20);
    theApp.bShowLn = 1;
    store.ApplyToGraph(GraphSdnnReviewTrend, AxisSdnn, &buf, &graph);
    EXPECT_EQ(graph.Settings.YScale.aSteps[0], 5);

    // Out of range: nothing is applied; a kind out of range leaves the caller's scale.
    graph.bAdjusted = 0;
    store.ApplyToGraph(42, AxisHf, &buf, &graph);
    EXPECT_EQ(graph.bAdjusted, 0);
    buf.YScale.nMax = 777;
    store.ApplyToGraph(GraphHrTrend, 16, &buf, &graph);
    EXPECT_EQ(graph.fYMax, 777.0f);
    EXPECT_EQ(graph.Settings.nAxisKind, 16);

    GraphSettings untouched;
    untouched.nGraphType = 55;
    EXPECT_EQ(GetReviewGraphSettings(20, &untouched), nullptr);
    EXPECT_EQ(untouched.nGraphType, 55);
}

// ---- the per-client layer in table Adjust

namespace {

class ClientAdjustTest : public DbTest {
protected:
    int Rows(int client) { return static_cast<int>(Count("Adjust", "ClientRecID = " + std::to_string(client))); }
};

} // namespace

TEST_F(ClientAdjustTest, LeavingAClientStoresAll42RowsAndTheyComeBack)
{
    const int a = NewClient("A"), b = NewClient("B");
    CGraphAdjust store;
    store.SetClient(a);
    EXPECT_EQ(store.nClient, a);
    EXPECT_EQ(Rows(a), 0) << "a client without rows gets the saved records";
    GraphAdjustRecord rec;
    store.GetWorking(GraphHrTrend, &rec);
    EXPECT_EQ(rec.nXSpan, 300);
    rec.nXSpan = 600;
    store.SetWorking(GraphHrTrend, &rec);

    // The same client again stores and reloads nothing.
    store.SetClient(a);
    EXPECT_EQ(Rows(a), 0);

    store.SetClient(b);
    EXPECT_EQ(Rows(a), 42);
    store.GetWorking(GraphHrTrend, &rec);
    EXPECT_EQ(rec.nXSpan, 300) << "b has no rows: the saved record";
    // A later change of the saved records no longer reaches a.
    GraphAdjustRecord saved;
    store.GetSaved(GraphHrBar, &saved);
    saved.nYSpan = 150;
    store.SetSaved(GraphHrBar, &saved);

    store.SetClient(a);
    EXPECT_EQ(Rows(b), 42);
    store.GetWorking(GraphHrTrend, &rec);
    EXPECT_EQ(rec.nXSpan, 600);
    store.GetWorking(GraphHrBar, &rec);
    EXPECT_EQ(rec.nYSpan, 80);
    store.SaveClient();
    EXPECT_EQ(Rows(a), 42) << "rows are rewritten, never added twice";
}

TEST_F(ClientAdjustTest, StoredRowsAreReadWholeAndCheckedAndWrittenInOneTransaction)
{
    const int a = NewClient("A");
    // A row with a damaged step count comes in clamped.
    GraphAdjustRecord rec;
    CGraphAdjust store;
    store.GetSaved(GraphHrDiagram, &rec);
    rec.TimeScale.nSteps = 64;
    rec.nYBase = 55;
    Bytes bytes(kGraphAdjustRecordSize, 0);
    BlockWriter w(bytes);
    WriteGraphAdjustRecord(w, 0, rec);
    AdjustBlock row {};
    std::copy(bytes.begin(), bytes.end(), row.begin());
    ASSERT_TRUE(db->AddAdjust(a, GraphHrDiagram, row));
    store.SetClient(a);
    store.GetWorking(GraphHrDiagram, &rec);
    EXPECT_EQ(rec.nYBase, 55);
    EXPECT_EQ(rec.TimeScale.nSteps, 20);

    // A write refused half-way leaves none of the new rows.
    ASSERT_TRUE(db->dbDVX->Exec("CREATE TEMP TRIGGER refuse30 BEFORE INSERT ON Adjust WHEN NEW.Graph = 30 "
                                "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    prompt.Expect("refused by test");
    store.SaveClient();
    EXPECT_EQ(Rows(a), 1);
    ASSERT_TRUE(db->dbDVX->Exec("DROP TRIGGER refuse30"));
    store.SaveClient();
    EXPECT_EQ(Rows(a), 42);

    // No rows for a client that is gone, nor before any client was chosen.
    CGraphAdjust fresh;
    fresh.SaveClient();
    fresh.nClient = 999;
    fresh.SaveClient();
    EXPECT_EQ(Count("Adjust"), 42);
}

// A client's rows that the previous version stored with the session charts' span of 0
// come back with five minutes.
TEST_F(ClientAdjustTest, AStoredSessionChartSpanOf0ComesBackAsFiveMinutes)
{
    const int a = NewClient("A");
    CGraphAdjust store;
    store.SetClient(a);
    for (int t : { GraphHrReview, GraphGsrReview, GraphTmpReview }) {
        GraphAdjustRecord rec;
        store.GetWorking(t, &rec);
        rec.nXSpan = 0;
        store.SetWorking(t, &rec);
    }
    store.SetClient(NewClient("B"));
    ASSERT_EQ(Rows(a), 42);
    store.SetClient(a);
    for (int t : { GraphHrReview, GraphGsrReview, GraphTmpReview }) {
        GraphAdjustRecord rec;
        store.GetWorking(t, &rec);
        EXPECT_EQ(rec.nXSpan, 300) << t;
    }
}
