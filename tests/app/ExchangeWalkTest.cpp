// Sessions carried between two installations of the program (two started programs, each
// in a folder of its own), through the Session menu as a user gives the commands: Put to
// File and Get from File, Put to and Get from Other Database; and a new user's road from a
// session recorded on the simulator to its mail, its move to another client and its
// arrival in the second installation.
#include "RunFixture.h"
#include "StoredRecords.h"
#include "analysis/TrialData.h"
#include "app/ClientTreeWnd.h"
#include "app/MyListView.h"
#include "database/ECGDatabase.h"
#include "database/TrialDefinition.h"
#include "display/ECGCheck.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"
#include "support/MailRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <map>

namespace {

constexpr const char* kComplete = "Adding session complete.";

// What an installation holds of one client's sessions of one protocol.
struct Held {
    CClientRecord client;
    std::vector<CTrialDefinition> trials;
    // Keyed by creation time, not by record id, so that the contents of two databases can be
    // matched. Two sessions created at the same moment would fall into one entry, which is why
    // Fill puts its sessions on different days.
    std::map<double, std::vector<CTrialData>> sessions;   // by Date Created
    std::map<std::pair<double, int>, EcgSampleArray> raw; // by Date Created and trial
};

// Reads through theApp, so it must be called while the installation in question is still running.
// The result is a copy, which the tests keep and compare after that program has ended.
Held HeldOf(const std::string& alias, const std::string& protocolName)
{
    Held h;
    std::vector<IdTextItem> found;
    theApp.Database->FindClientsByAlias(found, alias);
    // EXPECT rather than ASSERT, because googletest's ASSERT macros can't be used in a function
    // that returns a value. With no client found, an empty Held goes back after the failure is
    // recorded.
    EXPECT_EQ(found.size(), 1u) << alias;
    if (found.empty())
        return h;
    theApp.Database->GetClient(found[0].id, &h.client);
    CProtocolRecord protocol;
    EXPECT_TRUE(theApp.Database->FindProtocolByName(protocolName, &protocol));
    h.trials = protocol.Trials;
    CECGDatabase& ecg = AppState::EcgCheck()->GetDatabase();
    std::vector<CSessionRecord> list;
    theApp.Database->GetSessionList(h.client.ClientRecID, protocol.ProtocolRecID, list);
    for (const CSessionRecord& s : list) {
        TrialRowState rows;
        // Indexing the map creates the entry before the trials are loaded, so a session without
        // trials still counts when the sizes are compared.
        theApp.Database->LoadExportTrials(h.client.ClientRecID, s.SessionRecID, h.sessions[s.DateCreated.m_dt], rows);
        std::vector<EcgTrialRef> refs;
        if (ecg.Exists())
            ecg.GetSessionECGs(h.client.ClientRecID, protocol.ProtocolRecID, s.SessionRecID, refs);
        for (const EcgTrialRef& r : refs)
            ecg.GetECG(r.ECGID, h.raw[{ s.DateCreated.m_dt, r.TrialNmb }]);
    }
    return h;
}

// Plain vectors let EXPECT_EQ compare a whole series at once and print its elements when they
// differ.
std::vector<float> Values(const CCheckedArray<float>& a)
{
    return std::vector<float>(a.begin(), a.end());
}

// Record ids are left out of the comparison, and the numbers must match exactly, without
// tolerance. A failed ASSERT ends this helper but not the test that called it.
void ExpectSame(const Held& a, const Held& b)
{
    EXPECT_EQ(a.client.LastName, b.client.LastName);
    EXPECT_EQ(a.client.FirstName, b.client.FirstName);
    EXPECT_EQ(a.client.City, b.client.City);
    EXPECT_EQ(a.client.Birthday, b.client.Birthday);
    EXPECT_EQ(TrialBlock::ToBlob(a.trials), TrialBlock::ToBlob(b.trials));
    // The sizes come first: once they are equal, finding each key of `a` in `b` proves that both
    // hold the same keys. Without this check an extra session in `b` would go unnoticed.
    ASSERT_EQ(a.sessions.size(), b.sessions.size());
    for (const auto& [created, trials] : a.sessions) {
        ASSERT_TRUE(b.sessions.count(created)) << created;
        const std::vector<CTrialData>& other = b.sessions.at(created);
        ASSERT_EQ(trials.size(), other.size());
        for (size_t t = 0; t < trials.size(); ++t) {
            EXPECT_EQ(Values(trials[t].Ibi), Values(other[t].Ibi));
            EXPECT_EQ(Values(trials[t].Gsr), Values(other[t].Gsr));
            EXPECT_EQ(Values(trials[t].Tmp), Values(other[t].Tmp));
            EXPECT_EQ(trials[t].Start, other[t].Start);
            EXPECT_EQ(trials[t].fDuration, other[t].fDuration);
        }
    }
    ASSERT_EQ(a.raw.size(), b.raw.size());
    for (const auto& [key, samples] : a.raw) {
        // Checked before at(), which would throw on an absent key instead of reporting a failed
        // comparison.
        ASSERT_TRUE(b.raw.count(key));
        const EcgSampleArray& other = b.raw.at(key);
        ASSERT_EQ(samples.size(), other.size());
        // One ASSERT for the three fields stops at the first sample that differs and prints its
        // index, instead of reporting thousands of failures for a shifted record.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_TRUE(samples[i].value == other[i].value && samples[i].beat == other[i].beat
                && samples[i].state == other[i].state)
                << i;
    }
}

// Stores one client, one protocol of two trials, and two sessions a day apart with both trials in
// each. The record ids are read back from `c` and `session` after the calls that add them.
void Fill(CFFDbase& db)
{
    CClientRecord c;
    c.LastName = "Round";
    c.FirstName = "Trip";
    c.ClientId = "RT";
    c.City = "Porto";
    c.Birthday = COleDateTime(1971, 4, 5, 0, 0, 0);
    db.AddClient(0, &c);
    const int protocol = Stored::Protocol(db, "Two trials", { "T1", "T2" }, 60.0f);
    for (int s = 0; s < 2; ++s) {
        CSessionRecord session;
        const COleDateTime when(2025, 6, 1 + s, 9, 30, 0);
        db.AddSession(c.ClientRecID, protocol, &session, when, FALSE, theApp.Questionnaire.get());
        for (int t = 0; t < 2; ++t) {
            CTrialData trial;
            trial.nTrial = t;
            trial.fDuration = 60.0f;
            trial.Start = when;
            // The intervals run from 780 to 839 and depend on session and trial, so mixed-up
            // series show. For s = 1, t = 1 the first is 780 + 8 = 788, and i = 4 gives 780 + (52
            // + 8) % 60 = 780. Seventy of them total less than 60 seconds, the trial's duration.
            for (int i = 0; i < 70; ++i)
                trial.Ibi.Add(780.0f + static_cast<float>((i * 13 + s * 7 + t) % 60));
            trial.Gsr.Add(3.25f);
            trial.Tmp.Add(31.5f);
            db.AddPrimaryData(c.ClientRecID, session.SessionRecID, protocol, &trial, FALSE, theApp.GetRowState());
        }
    }
}

// The installation's client and protocol become the selection, as the list pane makes it.
void SelectFirst()
{
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    std::vector<ProtocolListItem> protocols;
    theApp.Database->GetProtocolList(protocols);
    // A failure here leaves this helper alone; the calling test goes on and finds the wrong
    // selection through its own check of the session count.
    ASSERT_FALSE(clients.empty());
    ASSERT_FALSE(protocols.empty());
    SelectStored(clients[0].id, protocols[0].ProtocolRecID);
}

// Put through the menu: every session of the selection to `path`.
void PutAll(StartedApp& app, UINT command, const std::string& path, bool mail = false)
{
    // The handler has to be registered before the menu command, because it works the dialog while
    // ChooseMenu is still running. Done() afterwards proves that the dialog did appear.
    app.prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* sessions = Control<QListWidget>(d, "sessions");
        for (int i = 0; i < sessions->count(); ++i)
            sessions->item(i)->setSelected(true);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(path));
        Control<QCheckBox>(d, "sendEmail")->setChecked(mail);
        EXPECT_TRUE(Click(d, "put"));
        return ResultOf(d);
    });
    ChooseMenu(app.Frame(), command);
    EXPECT_TRUE(app.prompt.Done());
}

// Get through the menu: every session the file or the other database offers first.
void GetAll(StartedApp& app, UINT command, const std::string& path, const std::vector<std::string>& messages)
{
    app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(path));
        EXPECT_TRUE(Click(d, "retrieve"));
        auto* sessions = Control<QListWidget>(d, "sessions");
        // The list is read after the click on Retrieve. If it were empty the loop below would
        // select nothing, and on a road that expects no messages little else here would show it.
        EXPECT_GT(sessions->count(), 0);
        for (int i = 0; i < sessions->count(); ++i)
            sessions->item(i)->setSelected(true);
        // These messages belong to the Add step, so they are announced after Retrieve and just
        // before the click that brings them up.
        for (const std::string& m : messages)
            app.prompt.Expect(m);
        EXPECT_TRUE(Click(d, "add"));
        return ResultOf(d);
    });
    ChooseMenu(app.Frame(), command);
    EXPECT_TRUE(app.prompt.Done());
}

QStringList ListedClients(StartedApp& app)
{
    ChooseMenu(app.Frame(), ID_MODE_CLIENT);
    // Lets pending events run after the change of mode, so that the list is read in its settled
    // state.
    QCoreApplication::processEvents();
    QStringList texts;
    const CMyListView& list = theApp.pClientTree->List();
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The first installation of the walk: the run fixture's program, made by hand.
class FirstInstallation : public RunFixture {
public:
    FirstInstallation()
        : RunFixture(120.0f, 1)
    {
    }
    // testing::Test leaves TestBody pure virtual, so an object made by hand needs this empty one.
    // googletest doesn't call SetUp or TearDown for such an object. The using lines below open the
    // fixture's members to the test that owns it.
    void TestBody() override { }
    using RunFixture::app;
    using RunFixture::EcgRecords;
    using RunFixture::ExpectSave;
    using RunFixture::protocolId;
    using RunFixture::RunSession;
    using RunFixture::Sessions;
    using RunFixture::SimulateTrial;
    using RunFixture::Trigger;
};

} // namespace

TEST(ExchangeBetweenInstallations, WhatOnePutsTheOtherGetsWhole)
{
    // Each road pairs a Put command with its Get command and the file they share. The file road
    // expects a closing message from Add, the database road none.
    const struct {
        const char* name;
        UINT put;
        UINT get;
        const char* file;
        std::vector<std::string> messages;
    } roads[] = {
        { "by export file", ID_SESSION_PUT_FILE, ID_SESSION_GET_FILE, "visit.exp", { kComplete } },
        { "by the other database", ID_SESSION_PUT_DATABASE, ID_SESSION_GET_DATABASE, "clinic.mdb", {} },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Declared outside both program blocks, so that the folder outlives the first installation
        // and the second can still read from it.
        TempFolder shared;
        const std::string path = shared.File(road.file);
        Held put;
        {
            StartedApp one(Fill);
            ASSERT_TRUE(one.started);
            SelectFirst();
            CECGDatabase& ecg = AppState::EcgCheck()->GetDatabase();
            std::vector<CSessionRecord> list;
            theApp.Database->GetSessionList(theApp.nClientRecID, theApp.nProtocolRecID, list);
            ASSERT_EQ(list.size(), 2u);
            for (int t = 0; t < 2; ++t) {
                EcgSampleArray samples(7500);
                for (size_t i = 0; i < samples.size(); ++i) {
                    // A sawtooth from -1000 to 999: for t = 0, i = 64 gives 1984 - 1000 = 984, and
                    // i = 65 wraps to 15 - 1000 = -985. Trial 1 is shifted by one, so exchanged
                    // records would be noticed.
                    samples[i].value = static_cast<float>((i * 31 + static_cast<size_t>(t)) % 2000) - 1000.0f;
                    samples[i].beat = i % 200 == 0 ? 76.0f : 0.0f;
                    samples[i].state = 1;
                }
                // Raw records go to list[0] alone, so the exchange covers a session with raw ECG
                // and one without.
                ASSERT_GT(ecg.SaveECG(theApp.nClientRecID, list[0].SessionRecID, theApp.nProtocolRecID, t, samples), 0);
            }
            PutAll(one, road.put, path);
            put = HeldOf("RT", "Two trials");
            // One session with two trials makes two records. Without this check, two empty maps
            // would compare as equal and prove nothing.
            ASSERT_EQ(put.raw.size(), 2u);
        }
        {
            // Started without Fill, so the client looked up below has to arrive by the road under
            // test.
            StartedApp two;
            ASSERT_TRUE(two.started);
            GetAll(two, road.get, path, road.messages);
            ExpectSame(put, HeldOf("RT", "Two trials"));
            EXPECT_TRUE(ListedClients(two).contains("Round, Trip"));
        }
    }
}

TEST(ExchangeWalk, ARecordedSessionIsMailedMovedAndGotInAnotherInstallation)
{
    TempFolder shared;
    const std::string file = shared.File("monday.exp");
    const std::string other = shared.File("clinic.mdb");
    Held recorded;
    {
        FirstInstallation one;
        // The simulator's own series, as a new installation has it.
        std::remove("nf");
        one.app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
        one.RunSession();
        one.SimulateTrial(100);
        // The answer to the save question is prepared first, because leaving the run for the main
        // view is what asks it.
        one.ExpectSave(Prompt::IdYes, false);
        one.Trigger(ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(one.app.prompt.Done());
        ASSERT_EQ(one.Sessions().size(), 1u);
        // Kept for the query after the move, which expects the raw record under the new client
        // with the same session id.
        const int session = one.Sessions()[0].SessionRecID;
        ASSERT_EQ(one.EcgRecords(session).size(), 1u);
        // Taken before the move, while the client still has the session; this is the reference for
        // both comparisons in the second installation.
        recorded = HeldOf("", "Two trials");

        // Put to File with "Send E-mail": the mail program gets both files.
        MailProgram mail(one.app.dir.File("bin"), true, 0);
        PutAll(one.app, ID_SESSION_PUT_FILE, file, true);
        EXPECT_EQ(mail.Arguments(),
            (std::vector<std::string> { "--attach", file, "--attach", CExportFile::CompanionPath(file) }));
        // Also put before the move, so the file and the other database carry the same session of
        // the same client, which the second Get relies on.
        PutAll(one.app, ID_SESSION_PUT_DATABASE, other);

        // Move to another client: the session and its raw record leave Adams.
        CClientRecord baker;
        baker.LastName = "Baker";
        baker.FirstName = "Bea";
        baker.ClientId = "BB";
        // Baker must be stored before the dialog opens, since the dialog is expected to show her
        // as destination without the test choosing her.
        ASSERT_GT(theApp.Database->AddClient(0, &baker), 0);
        one.app.prompt.ExpectDialog(IDD_MOVE_SESSION, [&](void* p) {
            QDialog* d = AsDialog(p);
            EXPECT_EQ(Control<QComboBox>(d, "destClient")->currentText(), "Baker, Bea");
            Control<QListWidget>(d, "sourceSessions")->setCurrentRow(0);
            EXPECT_TRUE(Click(d, "move"));
            // Both lists are checked before Close, so the move has to show in the open dialog at
            // once.
            EXPECT_EQ(Control<QListWidget>(d, "sourceSessions")->count(), 0);
            EXPECT_EQ(Control<QListWidget>(d, "destSessions")->count(), 1);
            EXPECT_TRUE(Click(d, "close"));
            return ResultOf(d);
        });
        ChooseMenu(one.app.Frame(), ID_SESSION_MOVE);
        EXPECT_TRUE(one.app.prompt.Done());
        EXPECT_TRUE(one.Sessions().empty());
        std::vector<EcgTrialRef> refs;
        AppState::EcgCheck()->GetDatabase().GetSessionECGs(baker.ClientRecID, one.protocolId, session, refs);
        EXPECT_EQ(refs.size(), 1u);
    }
    {
        // The second installation has no protocol yet; the file brings client and protocol.
        StartedApp two;
        ASSERT_TRUE(two.started);
        GetAll(two, ID_SESSION_GET_FILE, file, { kComplete });
        ExpectSame(recorded, HeldOf("", "Two trials"));
        EXPECT_TRUE(ListedClients(two).contains("Adams, Ann"));
        // The same session from the other database: its client without an alias is the
        // one the file brought (the same names and birthday), which has it already.
        GetAll(two, ID_SESSION_GET_DATABASE, other, { "Such session already exists in target database!" });
        EXPECT_EQ(ListedClients(two).count("Adams, Ann"), 1);
        // Compared again to show that the refused session neither changed nor doubled what the
        // file had brought.
        ExpectSame(recorded, HeldOf("", "Two trials"));
    }
}
