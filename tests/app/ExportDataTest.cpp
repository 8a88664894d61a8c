// Export data through the started program's main window: the exchange file it offers (a
// golden file), the choice it takes back, the records a stand-in library is handed, the
// refusals, the program's own export library driven through its windows, and exports
// from the summary of a run and of a stored session, which leave the session in hand.
//
// To regenerate tests/data/exchange/exp.golden after an intended change:
//   ZEL_REGENERATE_GOLDEN=1 build/test/tests/test_export --gtest_filter='ExportData.TheOffer*'
#include "RunFixture.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppServices.h"
#include "app/MainFrame.h"
#include "app/dialogs/UiState.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "exchange/ExportLines.h"
#include "res/ResourceIds.h"
#include "support/Xlsx.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return lstat(path.c_str(), &st) == 0;
}

// The lines of the stand-in's record file that start with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

class ExportData : public ::testing::Test {
protected:
    ExportData()
        : app([this](CFFDbase& db) { Fill(db); })
    {
        QCoreApplication::processEvents(); // the login of start-up
        AppServices::SetLibraryFolder(ZEL_EXPORT_RECORDER);
        Select(base);
    }
    ~ExportData() override { AppServices::SetLibraryFolder({}); }

    void Fill(CFFDbase& db)
    {
        pat = Stored::Client(db, "O'Neil; Jr.", "Pat");
        bob = Stored::Client(db, "Baker", "Bob");
        cy = Stored::Client(db, "Cole", "Cy");
        base = Stored::Protocol(db, "Base", 2);
        other = Stored::Protocol(db, "Other", 1);
        empty = Stored::Protocol(db, "Empty", 1);
        pat1 = Stored::Session(db, pat, base, COleDateTime(2024, 5, 1, 10, 0, 0));
        pat2 = Stored::Session(db, pat, base, COleDateTime(2024, 5, 2, 11, 30, 0));
        bob1 = Stored::Session(db, bob, base, COleDateTime(2024, 6, 1, 9, 0, 0));
        Stored::Session(db, cy, other, COleDateTime(2024, 6, 2, 9, 0, 0));
        Stored::Trial(db, pat, base, pat1, 0, 300, 800.0f);
        Stored::Trial(db, pat, base, pat1, 1, 310, 750.0f);
        Stored::Trial(db, pat, base, pat2, 0, 320, 1000.0f);
        Stored::Trial(db, bob, base, bob1, 0, 330, 900.0f);
        Stored::Trial(db, bob, base, bob1, 1, 340, 600.0f);
    }
    void Select(int protocol)
    {
        EXPECT_TRUE(AppState::ReadProtocol(protocol, theApp.curProtocol));
        theApp.nProtocolRecID = protocol;
    }
    void Export() { app.Frame().SendCommand(ID_SESSION_EXPORT_DATA); }
    static std::string Line(int client, int session)
    {
        return std::to_string(client) + ";x;" + std::to_string(session) + ";d;\n";
    }

    int pat = 0, bob = 0, cy = 0, base = 0, other = 0, empty = 0, pat1 = 0, pat2 = 0, bob1 = 0;
    StartedApp app;
};

} // namespace

TEST_F(ExportData, TheOfferTheChoiceAndTheRecordsOfTheChosenClients)
{
    ASSERT_TRUE(app.Frame().Commands().IsEnabled(ID_SESSION_EXPORT_DATA, CurrentUiState()));
    // The choice: Bob's session, then Pat's second and first; then lines the program must
    // leave out: no number, a session offered for another client, one never offered, one twice.
    WriteText("exp.answer",
        Line(bob, bob1) + Line(pat, pat2) + Line(pat, pat1) + "abc;x;1;d;\n" + Line(bob, pat1) + Line(pat, 999)
            + Line(pat, pat2));
    app.prompt.Expect("4 lines of the export's choice named no session offered for export and were left out.",
        Prompt::IdOk, Prompt::Exclamation);
    Export();
    EXPECT_TRUE(app.prompt.Done());

    // The offer: every client's sessions of the protocol, the ";" of a name made ",".
    ExpectGolden("exchange/exp.golden", ReadText("exp.offered"));
    EXPECT_NE(ReadText("exp.offered").find("O'Neil, Jr., Pat;"), std::string::npos);
    EXPECT_EQ(ReadText("exp.calls"), "InitExportByFile window=set 0 0 mode=384\n") << "0600, Initialize never called";
    EXPECT_FALSE(Exists("exp.$$$")) << "removed after the read";
    EXPECT_FALSE(app.Frame().hExportDll.IsLoaded());

    // Two records, in the order the clients first appear in the choice; the texts are the
    // client rows', not the file's.
    const std::string received = ReadText("exp.received");
    EXPECT_EQ(
        LinesStarting(received, "SessionExport"), (std::vector<std::string> { "SessionExport window=set records 2" }));
    EXPECT_EQ(
        LinesStarting(received, " First name="), (std::vector<std::string> { " First name=Bob", " First name=Pat" }));
    EXPECT_EQ(LinesStarting(received, " Last name="),
        (std::vector<std::string> { " Last name=Baker", " Last name=O'Neil; Jr." }));
    // Bob: one session of two trials; Pat: two sessions, the second (chosen first) with
    // one trial, so the last of the four items is empty.
    EXPECT_EQ(LinesStarting(received, " trial "),
        (std::vector<std::string> { " trial 0", " trial 1", " trial 0", " trial 1", " trial 2", " trial 3" }));
    EXPECT_EQ(LinesStarting(received, "  Trial="),
        (std::vector<std::string> { "  Trial=0", "  Trial=1", "  Trial=0", "  Trial=0", "  Trial=1" }));
    const std::vector<std::string> rr = LinesStarting(received, "  rr ");
    ASSERT_EQ(rr.size(), 6u);
    const char* counts[] = { "  rr 330: 920 880", "  rr 340: 620 580", "  rr 320: 1020 980", "  rr 300: 820 779",
        "  rr 310: 770 730", "  rr 0:" };
    for (size_t i = 0; i < rr.size(); ++i)
        EXPECT_EQ(rr[i].rfind(counts[i], 0), 0u) << rr[i];
}

TEST_F(ExportData, RefusalsAndCancelsCallNothingFurtherAndLeaveNoExchangeFile)
{
    const TempFolder* folder = &app.dir;
    const std::string noLibrary = folder->File("nolib");
    mkdir(noLibrary.c_str(), 0700);
    const struct {
        const char* what;
        std::function<void()> setUp;
        const char* message; // nullptr: none
        const char* calls;   // what the stand-in heard
        Prompt::Icon icon = Prompt::NoIcon;
    } cases[] = {
        { "no library", [&] { AppServices::SetLibraryFolder(noLibrary); }, "Export DLL is not found.", "" },
        { "an export missing", [] { AppServices::SetLibraryFolder(ZEL_EXPORT_PARTIAL); },
            "The export could not be started: ExportData.dll has no SessionExport.", "", Prompt::Stop },
        { "no session of the protocol", [&] { Select(empty); }, "No sessions for export for this protocol.", "" },
        { "no protocol chosen", [&] { theApp.curProtocol = {}; }, "No sessions for export for this protocol.", "" },
        { "the exchange file cannot be made",
            [&] {
                mkdir("exp.$$$", 0700);
                WriteText("exp.$$$/inside", "x");
            },
            "Error\n", "", Prompt::Stop },
        { "cancelled in the library", [] { WriteText("exp.answer", "cancel"); }, nullptr,
            "InitExportByFile window=set 0 0 mode=384\n" },
        { "an export still running",
            [&] { ASSERT_TRUE(app.Frame().hExportDll.Load("ExportData.dll", ZEL_EXPORT_RECORDER)); }, nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("exp.calls");
        unlink("exp.answer");
        Select(base);
        AppServices::SetLibraryFolder(ZEL_EXPORT_RECORDER);
        c.setUp();
        if (c.message)
            app.prompt.Expect(c.message, Prompt::IdOk, c.icon);
        Export();
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_EQ(ReadText("exp.calls"), c.calls);
        EXPECT_FALSE(Exists("exp.received"));
        if (std::string(c.what) == "the exchange file cannot be made") {
            EXPECT_NE(app.prompt.Shown().back().find(folder->File("exp.$$$") + ": "), std::string::npos)
                << app.prompt.Shown().back();
            unlink("exp.$$$/inside");
            rmdir("exp.$$$");
        }
        EXPECT_FALSE(Exists("exp.$$$"));
        app.Frame().hExportDll.Free();
    }
}

TEST_F(ExportData, TheProgramsLibraryOffersChoosesAndWritesTheWorkbook)
{
    AppServices::SetLibraryFolder(BinPath(""));
    const std::string book = app.dir.File("book.xlsx");
    std::string outcome;
    WhenShown("ExportChoiceDlg", [&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("sessions");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 2) << "the clients with sessions of the protocol";
        auto* ok = w->findChild<QPushButton*>("ok");
        EXPECT_FALSE(ok->isEnabled()) << "nothing chosen yet";
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem* client = tree->topLevelItem(c);
            const QString name = client->text(0);
            if (name == "Baker, Bob") {
                client->setCheckState(0, Qt::Checked); // all its sessions
            } else {
                EXPECT_EQ(name, "O'Neil, Jr., Pat");
                ASSERT_EQ(client->childCount(), 2);
                client->child(1)->setCheckState(0, Qt::Checked); // the second session
            }
        }
        EXPECT_TRUE(ok->isEnabled());
        SaveScreenshot(w->grab().toImage(), "export_choice_dialog");
        WhenShown("ExportFileDlg", [&](QWidget* f) {
            auto* picker = qobject_cast<QFileDialog*>(f);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_NE(picker->selectedFiles().value(0).toStdString().find("export.xlsx"), std::string::npos);
            WhenShown("ExportDataMessage", [&](QWidget* m) {
                auto* box = qobject_cast<QMessageBox*>(m);
                ASSERT_NE(box, nullptr);
                outcome = box->text().toStdString();
                box->accept();
            });
            TypeFileName(*picker, app.dir.File("book"));
            static_cast<QDialog*>(picker)->accept();
        });
        ok->click();
    });
    Export();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(outcome, "2 clients were exported to " + book + ".");
    EXPECT_FALSE(Exists("exp.$$$"));

    // Read back: a worksheet a client, in the order of the offer (Pat's second session's
    // one trial; Bob's two), the intervals below the values.
    EXPECT_EQ(XlsxSheetNames(book), (std::vector<std::string> { "Client 1", "Client 2" }));
    const auto first = XlsxCells(book, 1);
    const auto second = XlsxCells(book, 2);
    EXPECT_EQ(first.at("B1"), "Pat");
    EXPECT_EQ(first.at("B2"), "O'Neil; Jr.");
    EXPECT_EQ(first.at("B3"), "01/02/1970");
    EXPECT_EQ(first.at("A17"), "Trial");
    EXPECT_EQ(first.at("A19"), "Mean HRT");
    EXPECT_NEAR(std::stod(first.at("B19")), 60.0, 1.0);
    EXPECT_EQ(first.at("A30"), "R-R intervals (ms)");
    EXPECT_EQ(first.at("B30"), "1020");
    EXPECT_EQ(first.at("B31"), "980");
    EXPECT_EQ(first.count("C17"), 0u) << "Pat's second session has one trial; the item after it is empty";
    EXPECT_EQ(second.at("B1"), "Bob");
    EXPECT_EQ(second.at("B17"), "0");
    EXPECT_EQ(second.at("C17"), "1");
    EXPECT_EQ(second.at("C30"), "620");
}

// From the summary of a run (not saved yet) and of a stored session: the session in hand,
// its record and its notes stay; the run saved afterwards stores its own trials.
class ExportFromSummaries : public RunFixture {
protected:
    ExportFromSummaries()
        : RunFixture(60.0f, 2)
    {
        AppServices::SetLibraryFolder(ZEL_EXPORT_RECORDER);
        // A stored session of this client with slower beats than the run's.
        stored = Stored::Session(*theApp.Database, clientId, protocolId, COleDateTime(2024, 1, 5, 8, 0, 0));
        Stored::Trial(*theApp.Database, clientId, protocolId, stored, 0, 70, 1000.0f, 70.0f);
        Stored::Trial(*theApp.Database, clientId, protocolId, stored, 1, 70, 1000.0f, 70.0f);
    }
    ~ExportFromSummaries() override { AppServices::SetLibraryFolder({}); }

    // What the session in hand holds, trial by trial.
    static std::vector<std::pair<int, float>> InHand()
    {
        std::vector<std::pair<int, float>> out;
        for (int slot = 0; slot < theApp.SessionData->GetSize(); ++slot) {
            int trial = slot;
            if (theApp.SessionData->TrialIndexAt(trial))
                out.emplace_back(trial, theApp.SessionData->GetParam(PARAM_MEAN_NN, trial));
        }
        return out;
    }

    int stored = 0;
};

TEST_F(ExportFromSummaries, TheSessionInHandStaysAndTheRunStoresItsOwnTrials)
{
    RunSession();
    FeedTrial(80);
    FeedTrial(80);
    ASSERT_EQ(theApp.GetViewMode(), 3);
    ASSERT_EQ(theApp.bSummaryFromRun, 1);
    theApp.TrialNotes->SetNote(0, "typed during the run");
    const auto before = InHand();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0].second, 800.0f, 30.0f);
    const float hrtUpdate = theApp.fHrtUpdate;

    // The run's summary keeps the on-line toolbar, where Export is disabled; the export
    // itself leaves the run alone all the same.
    EXPECT_EQ(theApp.nToolbarId, IDR_ONLINE_TOOLBAR);
    EXPECT_FALSE(app.Frame().Commands().IsEnabled(ID_SESSION_EXPORT_DATA, CurrentUiState()));
    app.Frame().OnExportData();
    // The stored session went out (its 1000 ms beats); the run's session is not stored yet.
    const std::string received = ReadText("exp.received");
    EXPECT_NE(received.find("records 1"), std::string::npos) << received;
    EXPECT_NE(received.find("  rr 70: 1020 980"), std::string::npos) << received;
    EXPECT_EQ(InHand(), before);
    EXPECT_EQ(theApp.bSummaryFromRun, 1);
    EXPECT_EQ(theApp.curSession.SessionRecID, 0);
    EXPECT_EQ(theApp.fHrtUpdate, hrtUpdate);
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "typed during the run");
    EXPECT_EQ(theApp.GetViewMode(), 3);

    ExpectSave(Prompt::IdYes);
    Trigger(ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    std::vector<CSessionRecord> sessions = Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const int run = sessions[0].SessionRecID == stored ? sessions[1].SessionRecID : sessions[0].SessionRecID;
    const std::vector<CTrialData> rows = TrialRows(run);
    ASSERT_EQ(rows.size(), 2u);
    for (const CTrialData& row : rows) {
        ASSERT_GT(row.Ibi.GetSize(), 40);
        EXPECT_LT(row.Ibi[0], 900.0f) << "the run's beats, not the exported session's";
    }

    // From the stored summary of the stored session: it stays in hand.
    theApp.curSession.SessionRecID = stored;
    theApp.nSessionRecID = stored;
    theApp.ShowSessionSummary();
    const auto shown = InHand();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0].second, 1000.0f, 30.0f);
    unlink("exp.received");
    Trigger(ID_SESSION_EXPORT_DATA);
    EXPECT_NE(ReadText("exp.received").find("records 1"), std::string::npos);
    EXPECT_EQ(InHand(), shown);
    EXPECT_EQ(theApp.curSession.SessionRecID, stored);
}
