// The statements that the list screens, the View Session dialog, the session and progress
// summaries, the group statistics and the export run, each put to the engine's query
// planner: every one that picks rows by a key finds them through an index rather than by
// reading a whole table, however many rows the tables come to hold.
#include "StartedApp.h"
#include "StoredRecords.h"
#include "analysis/TrialData.h"
#include "app/ClientTreeWnd.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportRecords.h"
#include "platform/Progress.h"
#include "reports/ViewStatistic.h"
#include "res/ResourceIds.h"

#include <QCoreApplication>
#include <QListWidget>
#include <set>

namespace {

// Every statement run while it lives, in the order first seen.
class Statements : public CSqlDatabase::IFaults {
public:
    Statements() { CSqlDatabase::SetFaults(this); }
    ~Statements() override { CSqlDatabase::SetFaults(nullptr); }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    int OpenFault(const std::string&) override { return 0; }
    int StepFault(const std::string& sql) override
    {
        if (seen.insert(sql).second)
            list.push_back(sql);
        return 0;
    }
    std::vector<std::string> list;

private:
    std::set<std::string> seen;
};

// The planner's steps for the statement, one a line; empty when the connection does not
// know its tables.
std::string PlanOf(CSqlDatabase& db, const std::string& sql)
{
    CSqlStatement s = db.Prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (s && s.Step() == CSqlStatement::Row)
        plan += s.Text(3) + "\n";
    return plan;
}

// A step that reads the whole of one of the program's tables, or the whole of an index of it.
bool ScansATable(const std::string& plan)
{
    static const char* const tables[] = { "Client", "Primary Data", "Session", "Protocol", "Adjust", "ECG" };
    for (size_t at = 0; at < plan.size();) {
        const size_t end = plan.find('\n', at);
        const std::string step = plan.substr(at, end - at);
        at = end == std::string::npos ? plan.size() : end + 1;
        for (const char* table : tables) {
            const std::string scan = std::string("SCAN ") + table;
            if (step.compare(0, scan.size(), scan) == 0 && (step.size() == scan.size() || step[scan.size()] == ' '))
                return true;
        }
    }
    return false;
}

void Fill(CFFDbase& db, int& ann, int& bob, int& base, int& other)
{
    ann = Stored::Client(db, "Adams", "Ann", COleDateTime(1980, 2, 3, 0, 0, 0));
    bob = Stored::Client(db, "Baker", "Bob");
    base = Stored::Protocol(db, "Base", 2);
    other = Stored::Protocol(db, "Other", 1);
    for (int s = 0; s < 3; ++s)
        for (int client : { ann, bob }) {
            const int session = Stored::Session(db, client, base, COleDateTime(2024, 5, 1 + s, 10, client, 0));
            Stored::Trial(db, client, base, session, 0, 300, 800.0f + 10.0f * s);
            Stored::Trial(db, client, base, session, 1, 300, 900.0f);
        }
    const int session = Stored::Session(db, ann, other, COleDateTime(2024, 6, 1, 10, 0, 0));
    Stored::Trial(db, ann, other, session, 0, 300, 750.0f);
}

} // namespace

TEST(QueryPlans, TheScreensAndTheExportFindTheirRowsThroughIndexes)
{
    int ann = 0, bob = 0, base = 0, other = 0;
    StartedApp app([&](CFFDbase& db) { Fill(db, ann, bob, base, other); });
    QCoreApplication::processEvents();
    SelectStored(ann, base);
    CECGDatabase* ecg = AppState::EcgDatabase();
    ASSERT_NE(ecg, nullptr);
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(ann, base, sessions);
    ASSERT_EQ(sessions.size(), 3u);
    // Raw records of two sessions, so the ECG table holds rows.
    for (int s = 0; s < 2; ++s)
        ASSERT_NE(ecg->SaveECG(ann, sessions[static_cast<size_t>(s)].SessionRecID, base, 0, EcgSampleArray(10)), 0);

    Statements statements;
    // The list screens, clients and protocols, with and without their filters.
    for (int kind : { 0, 1 })
        for (int filtered : { 0, 1 }) {
            theApp.bFilterClients = theApp.bFilterProtocols = filtered;
            theApp.pClientTree->nListKind = kind;
            theApp.pClientTree->Refresh();
        }
    theApp.bFilterClients = theApp.bFilterProtocols = 0;
    // The View Session dialog: its lists, a session selected, another client, a removal.
    {
        CViewSessionDlg dialog(theApp.m_pMainWnd, { [] { return AppState::EcgDatabase(); }, {} });
        dialog.OnInitDialog();
        auto* list = dialog.findChild<QListWidget*>("sessions");
        ASSERT_EQ(list->count(), 3);
        list->setCurrentRow(0);
        app.prompt.Expect("You are about to delete selected session.", Prompt::IdYes)
            .Expect("The selected session has been deleted!");
        dialog.OnRemove();
        EXPECT_EQ(list->count(), 2);
        dialog.FillSessions(bob, base);
    }
    // The Put dialog's list of the client's sessions, each with its count of trial rows.
    {
        CPutDataDlg put(theApp.m_pMainWnd, {});
        put.OnInitDialog();
    }
    // The summaries of a session and of the client's progress.
    SelectStored(ann, base);
    theApp.curSession = sessions[1];
    theApp.ShowSessionSummary();
    theApp.ShowProgressSummary();
    theApp.ReturnToMain();
    // The group statistics of the protocol.
    {
        CViewStatistic view;
        view.writeLine = [](const std::string&) { return true; };
        view.SetProtocolId(base);
        CNoProgress progress;
        view.BuildTable(progress);
    }
    // The records of an export.
    {
        CProtocolRecord protocol;
        ASSERT_TRUE(theApp.Database->GetProtocol(base, &protocol));
        CExportRecordBuilder builder(*theApp.Database, protocol,
            { theApp.GetRowState(), RowLoad::Append, theApp.bRewriteTime, theApp.nListClientsBy == 1 });
        std::vector<IdPairTextItem> chosen;
        for (const CSessionRecord& s : sessions)
            chosen.push_back({ s.SessionRecID, ann, "" });
        ExportRecordData record;
        CNoProgress progress;
        builder.Build(ann, chosen, record, progress);
    }
    const std::vector<std::string> run = statements.list;
    CSqlDatabase::SetFaults(nullptr);
    EXPECT_TRUE(app.prompt.Done());

    CSqlDatabase ecgFile;
    ASSERT_TRUE(ecgFile.Open(ecg->GetPath(), false)) << ecgFile.LastError();
    CSqlDatabase& main = *theApp.Database->dbDVX;
    int planned = 0;
    bool progressQuery = false, sessionEcg = false, trialCounts = false;
    for (const std::string& sql : run) {
        std::string plan = PlanOf(main, sql);
        if (plan.empty())
            plan = PlanOf(ecgFile, sql);
        if (plan.empty())
            continue; // transaction control, or a statement of no table
        ++planned;
        progressQuery = progressQuery
            || (sql.find("FROM \"Primary Data\" WHERE \"ClientRecID\" = ? AND \"SessionRecID\" <> ?")
                    != std::string::npos
                && sql.find("\"ProtocolRecID\" = ?") != std::string::npos);
        sessionEcg = sessionEcg || sql.find("FROM \"ECG\" WHERE \"SessionRecID\" = ?") != std::string::npos;
        trialCounts = trialCounts
            || (sql.find("count(*) FROM \"Primary Data\" WHERE \"ClientRecID\" = ?") != std::string::npos
                && sql.find("GROUP BY \"SessionRecID\"") != std::string::npos);
        // A statement that lists every row (a key of 0 means any) reads them all, as it must.
        if (sql.find("= ?") != std::string::npos) {
            EXPECT_FALSE(ScansATable(plan)) << sql << "\n" << plan;
        }
    }
    EXPECT_GT(planned, 15);
    EXPECT_TRUE(progressQuery) << "the progress summary's rows were read";
    EXPECT_TRUE(sessionEcg) << "the session's raw records were looked for";
    EXPECT_TRUE(trialCounts) << "the trial rows of the Put dialog's sessions were counted";
}
