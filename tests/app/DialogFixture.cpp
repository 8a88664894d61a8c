/*
 * Sets up the application objects over database files in the fixture's own temporary folder and
 * stores clients, protocols and sessions there for dialog tests. The add methods return record
 * ids, which a test passes on to later adds and to Select. Select writes the choice into the
 * global theApp, which outlives each fixture, so the destructor puts those globals back to empty
 * or zero.
 */
#include "DialogFixture.h"

#include "analysis/SessionData.h"
#include "database/TrialDefinition.h"
#include "display/ECGCheck.h"

RecordsFixture::RecordsFixture()
{
    CreateAppObjects();
    // The path must be set before Open; the ECG database below is only given its path here.
    theApp.Database->SetPath(dir.File("zel.mdb"));
    EXPECT_TRUE(theApp.Database->Open());
    AppState::EcgCheck()->SetDatabasePath(dir.File("zelecg.mdb"));
}

RecordsFixture::~RecordsFixture()
{
    DestroyAppObjects();
    theApp.curClient = {};
    theApp.curProtocol = {};
    theApp.curSession = {};
    theApp.nClientRecID = theApp.nProtocolRecID = theApp.nSessionRecID = 0;
    theApp.bClientSelected = theApp.bProtocolSelected = theApp.bSessionSelected = 0;
    theApp.nAccessLevel = 0;
    theApp.nListClientsBy = 0;
    theApp.bAskPassword = 0;
    theApp.bRewriteTime = 0;
}

int RecordsFixture::AddClient(const std::string& last, const std::string& first, const std::string& alias)
{
    CClientRecord c;
    c.LastName = last;
    c.FirstName = first;
    c.ClientId = alias;
    return Db().AddClient(0, &c);
}

int RecordsFixture::AddProtocol(const std::string& name, const std::vector<float>& durations)
{
    CProtocolRecord p;
    p.Name = name;
    for (size_t i = 0; i < durations.size(); ++i) {
        CTrialDefinition t;
        t.DurationSec = durations[i];
        SetTrialName(t, "T" + std::to_string(i + 1));
        p.Trials.push_back(t);
    }
    // The id returned below is read from p after this call. EXPECT only records a failure, so the
    // function still returns.
    EXPECT_TRUE(Db().AddProtocol(&p));
    return p.ProtocolRecID;
}

int RecordsFixture::AddSession(int client, int protocol, COleDateTime when, bool keptOpen)
{
    CSessionRecord s;
    EXPECT_TRUE(Db().AddSession(client, protocol, &s, when, keptOpen ? TRUE : FALSE, theApp.Questionnaire.get()));
    return s.SessionRecID;
}

CProtocolRecord RecordsFixture::Protocol(int id)
{
    CProtocolRecord p;
    if (id != 0)
        Db().GetProtocol(id, &p);
    return p;
}

std::vector<ProtocolListItem> RecordsFixture::Protocols()
{
    std::vector<ProtocolListItem> list;
    Db().GetProtocolList(list);
    return list;
}

void RecordsFixture::Select(int client, int protocol)
{
    // An id of 0 loads nothing: Select(5, 0) leaves curProtocol as it was, but sets nProtocolRecID
    // and bProtocolSelected to 0.
    if (client)
        Db().GetClient(client, &theApp.curClient);
    if (protocol)
        Db().GetProtocol(protocol, &theApp.curProtocol);
    theApp.nClientRecID = client;
    theApp.nProtocolRecID = protocol;
    theApp.bClientSelected = client != 0;
    theApp.bProtocolSelected = protocol != 0;
}

CECGCheck& RecordsFixture::HoldRunRecordOnEditScreen()
{
    CECGCheck& screen = *AppState::EcgCheck();
    theApp.curProtocol.nCurTrial = 0;
    screen.Setup(TRUE);
    // A sawtooth of 0 to 49, repeated ten times.
    for (int i = 0; i < 500; ++i)
        screen.AddSample(static_cast<float>(i % 50));
    CCheckedArray<float> rates;
    for (int i = 0; i < 60; ++i)
        rates.Add(75.0f);
    // Index 0 matches the nCurTrial set above, so samples and rates belong to the same trial.
    theApp.SessionData->StoreLiveTrial(0, rates);
    return screen;
}
