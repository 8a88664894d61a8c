/*
 * Opens a new database in the test's temporary folder and gives tests short ways to add rows,
 * query them and make writes fail. Row helpers go through the program's own records and return the
 * new key, which a test passes on from client and protocol to session and trial row. The SQL
 * helpers use the same connection directly.
 */
#include "DbFixture.h"

#include "database/PrimDataSet.h"
#include "database/QuestionnaireData.h"
#include "database/TrialDefinition.h"

#include <algorithm>

DbTest::DbTest()
{
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    db = &theApp.Database.Create();
    db->SetPath(dir.File("zel.mdb"));
    db->Open();
    EXPECT_TRUE(db->IsOpen());
}

DbTest::~DbTest()
{
    // This body runs before the members are destroyed, so the database goes while its folder,
    // prompt and clock still exist.
    theApp.Database.reset();
    theApp.Questionnaire.reset();
}

int DbTest::NewClient(const std::string& last, const std::string& first, const std::string& alias)
{
    CClientRecord r;
    r.LastName = last;
    r.FirstName = first;
    r.ClientId = alias;
    return db->AddClient(0, &r);
}

int DbTest::NewProtocol(const std::string& name, int trials)
{
    CProtocolRecord p;
    p.Name = name;
    for (int i = 0; i < trials; ++i) {
        CTrialDefinition t;
        // Durations differ by trial: the third, i = 2, lasts 180 seconds and is named Trial 3.
        t.DurationSec = 60.0f * static_cast<float>(i + 1);
        SetTrialName(t, "Trial " + std::to_string(i + 1));
        p.Trials.push_back(t);
    }
    EXPECT_TRUE(db->AddProtocol(&p));
    return p.ProtocolRecID;
}

int DbTest::NewSession(int client, int protocol, const COleDateTime& start, bool resume)
{
    CSessionRecord s;
    EXPECT_TRUE(db->AddSession(client, protocol, &s, start, resume ? TRUE : FALSE, theApp.Questionnaire.get()));
    return s.SessionRecID;
}

int DbTest::NewTrialRow(int client, int protocol, int session, int trial, float time, const CCheckedArray<float>* hrt,
    const CCheckedArray<float>* results)
{
    CPrimDataSet& set = *db->pPrimDataSet;
    EXPECT_TRUE(set.AddNewRecord());
    set.ClientRecID = client;
    set.ProtocolRecID = protocol;
    set.SessionRecID = session;
    set.TrialNmb = trial;
    set.Time = time;
    if (hrt)
        CComSet::SetFloatBlob(*hrt, set.HRT);
    if (results)
        CComSet::SetFloatBlob(*results, set.ZEL);
    EXPECT_TRUE(set.UpdateRecord());
    return static_cast<int>(set.GetLastModifiedKey());
}

CSqlStatement DbTest::Sql(const std::string& sql)
{
    CSqlStatement s = db->dbDVX->Prepare(sql);
    EXPECT_TRUE(static_cast<bool>(s)) << db->dbDVX->LastError() << " in " << sql;
    return s;
}

int64_t DbTest::Count(const std::string& table, const std::string& where)
{
    CSqlStatement s = Sql("SELECT count(*) FROM \"" + table + "\"" + (where.empty() ? "" : " WHERE " + where));
    // -1 marks a failed query, so it can't pass for an empty table's 0.
    return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
}

void DbTest::Refuse(const std::string& table, const std::string& what)
{
    // A temporary trigger belongs to this connection and never enters the file. Its name holds
    // only the operation, so a second call for the same one fails, even on another table.
    ASSERT_TRUE(db->dbDVX->Exec("CREATE TEMP TRIGGER \"refuse " + what + "\" BEFORE " + what + " ON \"" + table
        + "\" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
}

bool SameSamples(const EcgSampleArray& a, const EcgSampleArray& b)
{
    // With both ends given, arrays of different lengths compare unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EcgSample& x, const EcgSample& y) {
        return x.value == y.value && x.beat == y.beat && x.state == y.state;
    });
}
