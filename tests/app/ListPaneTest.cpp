// The list pane on a real database: filling, sorting, filters, and the one path from a
// selection into the application object.
#include "StartedApp.h"
#include "StoredRecords.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTargets.h"
#include "app/MyListView.h"
#include "app/PrePostToolBar.h"
#include "app/ZelDoc.h"
#include "app/ZelView.h"
#include "app/dialogs/UiState.h"
#include "database/ECGDatabase.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportFile.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <sqlite3.h>

namespace {

struct Records {
    std::map<std::string, int> clients;   // last name -> id
    std::map<std::string, int> protocols; // name -> id
};

int AddClient(CFFDbase& db, const std::string& last, const std::string& first, const std::string& alias = {})
{
    CClientRecord c;
    c.LastName = last;
    c.FirstName = first;
    c.ClientId = alias;
    return db.AddClient(0, &c);
}

int AddProtocol(CFFDbase& db, const std::string& name)
{
    CProtocolRecord p;
    p.Name = name;
    EXPECT_TRUE(db.AddProtocol(&p));
    return p.ProtocolRecID;
}

void AddSession(CFFDbase& db, int client, int protocol)
{
    CSessionRecord s;
    EXPECT_TRUE(
        db.AddSession(client, protocol, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
}

// Three clients, two protocols; Adams has a session of Baseline, baker one of Relaxation.
std::function<void(CFFDbase&)> ThreeClientsTwoProtocols(Records& r)
{
    return [&r](CFFDbase& db) {
        r.clients["Carter"] = AddClient(db, "Carter", "Cleo", "C-3");
        r.clients["Adams"] = AddClient(db, "Adams", "Ann", "   ");
        r.clients["baker"] = AddClient(db, "baker", "Bob");
        r.protocols["Relaxation"] = AddProtocol(db, "Relaxation");
        r.protocols["Baseline"] = AddProtocol(db, "Baseline");
        AddSession(db, r.clients["Adams"], r.protocols["Baseline"]);
        AddSession(db, r.clients["baker"], r.protocols["Relaxation"]);
    };
}

QStringList Texts(const CMyListView& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

void ClickItem(CMyListView& list, int index)
{
    const QRect r = list.visualItemRect(list.item(index));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void ShowList(CMainFrame& frame, UINT command)
{
    EXPECT_TRUE(frame.SendCommand(command));
    QApplication::processEvents();
}

// An export file of another installation: client Far East ("FE") with one session of
// protocol Walk, two trials.
std::string ForeignExport(const TempFolder& dir)
{
    const std::string folder = dir.File("far");
    std::filesystem::create_directories(folder);
    CFFDbase db;
    db.SetPath(folder + "/zel.mdb");
    EXPECT_TRUE(db.Open());
    const int client = AddClient(db, "East", "Far", "FE");
    const int protocol = Stored::Protocol(db, "Walk", 2, 120.0f);
    const int session = Stored::Session(db, client, protocol, COleDateTime(2025, 2, 3, 9, 0, 0));
    for (int t = 0; t < 2; ++t)
        Stored::Trial(db, client, protocol, session, t, 150, 800.0f, 120.0f);
    CECGDatabase ecg;
    ecg.SetPath(folder + "/zelecg.mdb");
    CExportFile out(&db, &ecg);
    const std::string path = folder + "/visit.exp";
    EXPECT_TRUE(out.Write(client, protocol, { session }, path)) << out.Error();
    return path;
}

// Get from File of the file's first session, into the client and protocol the dialog
// proposes.
void GetFirstSession(StartedApp& app, const std::string& file)
{
    app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
        EXPECT_TRUE(Click(d, "retrieve"));
        Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
        app.prompt.Expect("Adding session complete.");
        EXPECT_TRUE(Click(d, "add"));
        return ResultOf(d);
    });
    ASSERT_TRUE(app.Frame().SendCommand(ID_SESSION_GET_FILE));
    EXPECT_TRUE(app.prompt.Done());
}

// The program started on three clients and two protocols, its window at 1280 x 800.
class ListPane : public ::testing::Test {
protected:
    ListPane()
        : app(ThreeClientsTwoProtocols(r))
        , frame(app.Frame())
        , pane(frame.View()->ListPane())
        , list(pane->List())
    {
        frame.showNormal();
        frame.resize(1280, 800);
        QApplication::processEvents();
    }

    Records r;
    StartedApp app;
    CMainFrame& frame;
    CClientTreeWnd* pane;
    CMyListView& list;
};

} // namespace

TEST_F(ListPane, MainWindowAfterStartUpWithThreeClientsAndTwoProtocols)
{
    ASSERT_TRUE(app.started);
    EXPECT_EQ(pane->nListKind, 1);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);
    EXPECT_EQ(Texts(list), QStringList({ "Baseline", "Relaxation" }));
    // Print is off on the list screen.
    frame.UpdateToolbar();
    EXPECT_FALSE(frame.Action(ID_MODE_PRINT)->isEnabled());

    const QImage shot = frame.grab().toImage();
    const std::string folder = BinPath("../screenshots");
    QDir().mkpath(QString::fromStdString(folder));
    ASSERT_TRUE(shot.save(QString::fromStdString(folder + "/main_window.png")));
    EXPECT_EQ(shot.size(), QSize(1280, 800));
    // Each item is on the picture: its icon draws over the pane's background.
    const QColor background = list.palette().color(QPalette::Base);
    for (int i = 0; i < list.count(); ++i) {
        const QRect item = list.visualItemRect(list.item(i)).translated(list.viewport()->mapTo(&frame, QPoint(0, 0)));
        ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(item)) << i;
        int drawn = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left(); x <= item.right(); ++x)
                drawn += shot.pixelColor(x, y) != background;
        EXPECT_GT(drawn, 100) << i;
    }

    // The client list, sorted without regard to case.
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(theApp.nToolbarId, IDR_CLIENT_TOOLBAR);
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "baker, Bob", "Carter, Cleo" }));
    EXPECT_EQ(pane->OnHelpHitTest(), HID_LIST_CLIENTS);
    // By alias: the alias where it is not blank.
    theApp.nListClientsBy = 1;
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "baker, Bob", "C-3" }));
}

TEST_F(ListPane, AClickSelectsAndAKeyboardMoveDoesNot)
{
    ASSERT_TRUE(app.started);
    ClickItem(list, 1);
    EXPECT_EQ(theApp.curProtocol.Name, "Relaxation");
    EXPECT_EQ(theApp.nProtocolRecID, r.protocols["Relaxation"]);
    EXPECT_EQ(theApp.bProtocolSelected, 1);

    QTest::keyClick(list.viewport(), Qt::Key_Left);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(theApp.curProtocol.Name, "Relaxation");

    // Start-up read the first client into the current record (ZEL.CFG named none): the
    // client list shows it selected.
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(list.item(list.GetSelectedIndex())->text(), "Carter, Cleo");
    EXPECT_EQ(theApp.bClientSelected, 1);
    ClickItem(list, 0);
    EXPECT_EQ(theApp.curClient.LastName, "Adams");
    EXPECT_EQ(theApp.nClientRecID, r.clients["Adams"]);
    EXPECT_EQ(theApp.bClientSelected, 1);
    EXPECT_EQ(frame.windowTitle(), "Vessaro - Adams, Ann - [Relaxation] ");
    QTest::keyClick(list.viewport(), Qt::Key_Right);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_EQ(theApp.curClient.LastName, "Adams");

    // The refresh selects the current record again.
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(list.item(list.GetSelectedIndex())->text(), "Adams, Ann");
    EXPECT_EQ(theApp.bClientSelected, 1);

    // A click on no item leaves no client selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(list.viewport()->width() - 5, list.viewport()->height() - 5));
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(theApp.bClientSelected, 0);

    // Finding by id selects only that item.
    pane->SelectById(r.clients["baker"]);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_EQ(list.GetLastSelectedIndex(), 1);
    EXPECT_EQ(theApp.curClient.LastName, "baker");
    EXPECT_EQ(theApp.bClientSelected, 1);
}

TEST_F(ListPane, AnotherProcessWritesTheDatabaseWhileAListIsShown)
{
    ASSERT_TRUE(app.started);
    // A second connection, as the sqlite3 shell or a second window of the program has
    // it, that does not wait for a lock.
    CSqlDatabase shell;
    ASSERT_TRUE(shell.Open(theApp.Database->GetPath(), false));
    sqlite3_busy_timeout(shell.Handle(), 0);
    theApp.bPermitFilter = 1;
    struct Step {
        const char* what;
        std::function<void()> show;
    };
    const Step steps[] = {
        { "the protocol list", [] {} },
        { "a protocol clicked", [this] { ClickItem(list, 0); } },
        { "the client list", [this] { ShowList(frame, ID_MODE_CLIENT); } },
        { "a client clicked", [this] { ClickItem(list, 1); } },
        { "the clients filtered", [this] { ShowList(frame, ID_VIEW_FILTER_CLIENTS); } },
        { "the filter off", [this] { ShowList(frame, ID_VIEW_FILTER_CLIENTS); } },
    };
    int added = 0;
    for (const Step& step : steps) {
        step.show();
        QApplication::processEvents();
        EXPECT_TRUE(shell.Exec("INSERT INTO Protocol (Name) VALUES ('From the shell " + std::to_string(++added) + "')"))
            << step.what << ": " << shell.LastError();
    }
    ShowList(frame, ID_MODE_PROTOCOL);
    EXPECT_EQ(list.count(), 2 + added) << "the list shows what the other process wrote";
}

TEST_F(ListPane, FiltersListOnlyRecordsWithSessions)
{
    ASSERT_TRUE(app.started);
    theApp.bPermitFilter = 1;

    // The client filter with no protocol chosen: every client with a session.
    ShowList(frame, ID_MODE_CLIENT);
    ASSERT_EQ(theApp.curProtocol.ProtocolRecID, 0);
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_FILTER_CLIENTS));
    EXPECT_EQ(theApp.bFilterClients, 1);
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "baker, Bob" }));
    // With a protocol: the clients tested with it.
    ASSERT_TRUE(theApp.Database->GetProtocol(r.protocols["Baseline"], &theApp.curProtocol));
    pane->Refresh();
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann" }));

    // Filter Protocols on the client list only toggles the flag.
    EXPECT_TRUE(frame.SendCommand(ID_VIEW_FILTER_PROTOCOLS));
    EXPECT_EQ(theApp.bFilterProtocols, 1);
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann" }));
    ClickItem(list, 0);
    ShowList(frame, ID_MODE_PROTOCOL);
    EXPECT_EQ(Texts(list), QStringList({ "Baseline" }));

    // Without the permission the filters are off.
    theApp.bPermitFilter = 0;
    EXPECT_FALSE(frame.SendCommand(ID_VIEW_FILTER_PROTOCOLS));
    EXPECT_EQ(theApp.bFilterProtocols, 1);
}

// While a run is in hand nothing the list pane does replaces the run's protocol; a record
// added on the list of the other kind selects no record of that kind with its id.
TEST_F(ListPane, ARunKeepsItsProtocolWhateverTheListDoes)
{
    ASSERT_TRUE(app.started);
    ClickItem(list, 1);
    ASSERT_EQ(theApp.curProtocol.Name, "Relaxation");
    CClientRecord adams; // its id is Baseline's
    ASSERT_TRUE(theApp.Database->GetClient(r.clients["Adams"], &adams));
    ASSERT_EQ(adams.ClientRecID, r.protocols["Baseline"]);
    CProtocolRecord baseline;
    ASSERT_TRUE(theApp.Database->GetProtocol(r.protocols["Baseline"], &baseline));
    theApp.bSessionRunning = 1;
    theApp.curProtocol.nCurTrial = 1;
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* client; // the current client after it
    };
    const Step steps[] = {
        { "another protocol clicked", [this] { ClickItem(list, 0); }, "Carter" },
        { "another protocol selected by id", [this] { pane->SelectById(r.protocols["Baseline"]); }, "Carter" },
        { "the list refreshed", [this] { pane->Refresh(); }, "Carter" },
        { "a protocol added to the database",
            [] {
                CProtocolRecord p;
                p.Name = "Added";
                ASSERT_TRUE(theApp.Database->AddProtocol(&p));
                QApplication::processEvents();
                ASSERT_FALSE(theApp.pClientTree->IsFollowPending());
            },
            "Carter" },
        { "a client of a protocol's id added", [&] { pane->AddClientItem(adams); }, "Adams" },
        { "on the client list, a protocol of a client's id added",
            [&] {
                pane->nListKind = 0; // the list the run was started from
                pane->Refresh();
                ClickItem(list, 1);
                ASSERT_EQ(theApp.curClient.LastName, "baker");
                pane->AddProtocolItem(baseline);
            },
            "baker" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(theApp.curProtocol.Name, "Relaxation");
        EXPECT_EQ(theApp.curProtocol.ProtocolRecID, r.protocols["Relaxation"]);
        EXPECT_EQ(theApp.curProtocol.nCurTrial, 1);
        EXPECT_EQ(theApp.bProtocolSelected, 1);
        EXPECT_EQ(theApp.curClient.LastName, step.client);
        EXPECT_TRUE(frame.windowTitle().endsWith("[Relaxation] ")) << frame.windowTitle().toStdString();
    }
    // Without a run, the protocol added on the client list becomes current, and the client stays.
    theApp.bSessionRunning = 0;
    pane->AddProtocolItem(baseline);
    EXPECT_EQ(theApp.curProtocol.Name, "Baseline");
    EXPECT_EQ(theApp.curClient.LastName, "baker");
}

TEST_F(ListPane, AfterADeleteTheFirstItemBecomesCurrent)
{
    ASSERT_TRUE(app.started);
    ShowList(frame, ID_MODE_CLIENT);
    pane->SelectById(r.clients["baker"]);
    ASSERT_EQ(theApp.curClient.LastName, "baker");
    ASSERT_TRUE(theApp.Database->DeleteClient(r.clients["baker"]));
    EXPECT_TRUE(app.prompt.Done());
    pane->RemoveSelectedClient();
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "Carter, Cleo" }));
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(theApp.curClient.LastName, "Adams");
    EXPECT_EQ(theApp.bClientSelected, 1);

    // A new client is appended, selected and current.
    CClientRecord added;
    added.LastName = "Ames";
    added.FirstName = "Al";
    ASSERT_NE(theApp.Database->AddClient(0, &added), 0);
    pane->AddClientItem(added);
    EXPECT_EQ(theApp.curClient.LastName, "Ames");
    EXPECT_EQ(list.item(list.GetSelectedIndex())->text(), "Ames, Al");
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "Ames, Al", "Carter, Cleo" }));

    // The protocol list loses its item the same way.
    ShowList(frame, ID_MODE_PROTOCOL);
    pane->SelectById(r.protocols["Relaxation"]);
    ASSERT_TRUE(theApp.Database->DeleteProtocol(r.protocols["Relaxation"]));
    pane->RemoveSelectedProtocol();
    EXPECT_EQ(Texts(list), QStringList({ "Baseline" }));
    EXPECT_EQ(theApp.curProtocol.Name, "Baseline");
}

// The pane shows what the database holds after every change, wherever it was made. The
// selection stays as it was; only the client the user makes in its own dialog (here the
// ASCII import's New client) becomes current.
TEST_F(ListPane, FollowsTheDatabaseAfterAnAddAnImportAndAGet)
{
    ASSERT_TRUE(app.started);
    ShowList(frame, ID_MODE_CLIENT);
    pane->SelectById(r.clients["Adams"]);
    const auto selected = [&] {
        const int i = list.GetSelectedIndex();
        return i < 0 ? QString() : list.item(i)->text();
    };

    // A client stored by another road than the pane's own.
    CClientRecord dale;
    dale.LastName = "Dale";
    dale.FirstName = "Di";
    ASSERT_NE(theApp.Database->AddClient(0, &dale), 0);
    EXPECT_TRUE(
        Becomes([&] { return Texts(list); }, QStringList({ "Adams, Ann", "baker, Bob", "Carter, Cleo", "Dale, Di" })));
    EXPECT_EQ(selected(), "Adams, Ann");
    EXPECT_EQ(theApp.curClient.ClientRecID, r.clients["Adams"]);
    EXPECT_EQ(theApp.bClientSelected, 1);

    // Import ASCII's New client, while the import dialog is up.
    CommandTargets::Get().client = [](CClientRecord& record, const RecordRules::ClientStore& store) {
        record.LastName = "Cole";
        record.FirstName = "Cy";
        return static_cast<int>(store(record, nullptr) ? Prompt::IdOk : Prompt::IdCancel);
    };
    app.prompt.ExpectDialog(IDD_IMPORT_ASCII, [&](void* p) {
        EXPECT_TRUE(Click(AsDialog(p), "newClient"));
        return 0;
    });
    ASSERT_TRUE(frame.SendCommand(ID_SESSION_IMPORT_ASCII));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(Becomes(selected, QString("Cole, Cy")));
    EXPECT_EQ(Texts(list), QStringList({ "Adams, Ann", "baker, Bob", "Carter, Cleo", "Cole, Cy", "Dale, Di" }));
    EXPECT_EQ(theApp.curClient.LastName, "Cole");
    CommandTargets::Reset();

    // Get from File: a new client with a session of a new protocol, listed; the current
    // client and protocol stay.
    const int protocolBefore = theApp.curProtocol.ProtocolRecID;
    const std::string file = ForeignExport(app.dir);
    GetFirstSession(app, file);
    EXPECT_TRUE(Becomes([&] { return Texts(list); },
        QStringList({ "Adams, Ann", "baker, Bob", "Carter, Cleo", "Cole, Cy", "Dale, Di", "East, Far" })));
    EXPECT_EQ(selected(), "Cole, Cy");
    EXPECT_EQ(theApp.curClient.LastName, "Cole");
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, protocolBefore);

    // The protocol list shows the protocol added; the user selects it.
    ShowList(frame, ID_MODE_PROTOCOL);
    EXPECT_EQ(Texts(list), QStringList({ "Baseline", "Relaxation", "Walk" }));
    ClickItem(list, 2);
    EXPECT_EQ(theApp.curProtocol.Name, "Walk");

    // The file opened again (as after a restore or a compaction) with a protocol less:
    // the list is the file's, the current protocol kept.
    ASSERT_TRUE(theApp.Database->dbDVX->Exec("DELETE FROM Protocol WHERE Name = 'Relaxation'"));
    theApp.Database->Close();
    ASSERT_TRUE(theApp.Database->Open());
    EXPECT_TRUE(Becomes([&] { return Texts(list); }, QStringList({ "Baseline", "Walk" })));
    EXPECT_EQ(selected(), "Walk");
}

// A client got from a file while another client's progress summary is up: the screen
// and the title keep naming the client they showed; the list has the new client.
TEST(ListPaneOffTheList, AGetLeavesTheScreenUpWithItsClient)
{
    int adams = 0, walk = 0;
    StartedApp app([&](CFFDbase& db) {
        adams = Stored::Client(db, "Adams", "Ann");
        walk = Stored::Protocol(db, "Walk", 2, 120.0f);
        for (int day = 1; day <= 2; ++day) {
            const int session = Stored::Session(db, adams, walk, COleDateTime(2024, 5, day, 10, 0, 0));
            for (int t = 0; t < 2; ++t)
                Stored::Trial(db, adams, walk, session, t, 150, 800.0f, 120.0f);
        }
    });
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CClientTreeWnd* pane = frame.View()->ListPane();
    frame.showNormal();
    ShowList(frame, ID_MODE_CLIENT);
    pane->SelectById(adams);
    ShowList(frame, ID_MODE_PROTOCOL);
    pane->SelectById(walk);
    ASSERT_TRUE(frame.SendCommand(ID_MODE_PROGRESS_SUMMARY));
    ASSERT_EQ(theApp.GetViewMode(), 4);
    const QString title = frame.windowTitle();
    ASSERT_TRUE(title.contains("Adams")) << title.toStdString();

    const std::string file = ForeignExport(app.dir);
    GetFirstSession(app, file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->IsFollowPending(); })) << "the list followed the get";
    EXPECT_EQ(theApp.GetViewMode(), 4);
    EXPECT_EQ(theApp.curClient.ClientRecID, adams);
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, walk);
    EXPECT_EQ(frame.windowTitle().toStdString(), title.toStdString());
    // The list has the client got, for when it is up again.
    ASSERT_TRUE(frame.SendCommand(ID_BACK_TO_MAIN));
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(Texts(pane->List()), QStringList({ "Adams, Ann", "East, Far" }));
}

TEST(EmptyListPane, SelectsNothing)
{
    StartedApp app;
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    ShowList(frame, ID_MODE_CLIENT);
    EXPECT_EQ(frame.View()->ListPane()->List().count(), 0);
    EXPECT_EQ(frame.View()->ListPane()->List().GetSelectedIndex(), -1);
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_EQ(theApp.nToolbarId, IDR_CLIENT_TOOLBAR);
    // Removing with nothing selected changes nothing.
    frame.View()->ListPane()->RemoveSelectedClient();
    EXPECT_EQ(theApp.bClientSelected, 0);
}


// Six clients, names short and long: each name takes its grid cell's width, wrapped to
// two lines under the icon where it needs them.
TEST(ListPaneNames, TakeTheWidthOfTheirCellsOnTwoLines)
{
    StartedApp app([](CFFDbase& db) {
        for (const auto& [last, first] : std::vector<std::pair<const char*, const char*>> { { "D", "Al" },
                 { "hornblower", "Horatio" }, { "Senanayake-Wickremesinghe", "Dudley Shelton" }, { "Ng", "Bo" }, { "Ostrogradsky", "Mikhail" },
                 { "Wu", "Li" } })
            AddClient(db, last, first);
        AddProtocol(db, "Baseline");
    });
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CMyListView& list = frame.View()->ListPane()->List();
    frame.showNormal();
    frame.resize(1280, 800);
    ShowList(frame, ID_MODE_CLIENT);
    ASSERT_EQ(list.count(), 6);
    const QImage shot = list.viewport()->grab().toImage();
    shot.save(QString::fromStdString(BinPath("../screenshots") + "/list_pane_names.png"));
    const QFontMetrics fm(list.font());
    const QSize cell = list.gridSize();
    EXPECT_GE(cell.height(), list.iconSize().height() + 2 * fm.lineSpacing()) << "room for two lines";
    const QColor background = list.palette().color(QPalette::Base);
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.item(i)->text();
        const QRect item = list.visualItemRect(list.item(i));
        EXPECT_GE(item.width(), cell.width() - 8) << name.toStdString();
        EXPECT_LE(item.width(), cell.width()) << name.toStdString();
        // The ink of the text below the icon reaches as wide as its widest line.
        const int textTop = item.top() + list.iconSize().height() + 2;
        int left = item.right(), right = item.left();
        for (int y = textTop; y <= item.bottom(); ++y)
            for (int x = item.left(); x <= item.right(); ++x)
                if (shot.pixelColor(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        int widest = 0;
        for (const QString& line : name.split(' '))
            widest = std::max(widest, fm.horizontalAdvance(line));
        EXPECT_GE(right - left + 1, std::min(widest, cell.width() - 8) * 9 / 10) << name.toStdString();
    }
}

// Clients whose names another program left NULL: one with an alias, one without.
TEST(ClientsWithoutNames, ShowByTheirAliasAndAreSelectedAndOpenedLikeAnyOther)
{
    int named = 0, session = 0;
    StartedApp app([&](CFFDbase& db) {
        named = AddClient(db, "Adams", "Ann");
        const int protocol = AddProtocol(db, "Baseline");
        EXPECT_TRUE(db.dbDVX->Exec("INSERT INTO Client (ClientId) VALUES ('Z-1')"));
        EXPECT_TRUE(db.dbDVX->Exec("INSERT INTO Client (Sex) VALUES (1)"));
        CSessionRecord s;
        EXPECT_TRUE(db.AddSession(
            named + 1, protocol, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
        session = s.SessionRecID;
    });
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CMyListView& list = frame.View()->ListPane()->List();
    frame.showNormal();
    frame.resize(1280, 800);
    ShowList(frame, ID_MODE_PROTOCOL);
    ClickItem(list, 0);
    ShowList(frame, ID_MODE_CLIENT);
    ASSERT_EQ(Texts(list), QStringList({ "(no name)", "Adams, Ann", "Z-1" }));
    const struct {
        int row, id;
        const char* title;
    } rows[] = { { 0, named + 2, "Vessaro - (no name) - [Baseline] " }, { 2, named + 1, "Vessaro - Z-1 - [Baseline] " } };
    for (const auto& r : rows) {
        ClickItem(list, r.row);
        EXPECT_EQ(theApp.bClientSelected, 1) << r.title;
        EXPECT_EQ(theApp.nClientRecID, r.id) << r.title;
        EXPECT_EQ(frame.windowTitle().toStdString(), r.title);
    }
    // Its sessions are chosen by that name.
    std::vector<std::string> clients;
    int sessions = -1;
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* d) {
        auto* dlg = static_cast<QDialog*>(d);
        auto* box = dlg->findChild<QComboBox*>("client");
        for (int i = 0; box && i < box->count(); ++i)
            clients.push_back(box->itemText(i).toStdString());
        sessions = dlg->findChild<QListWidget*>("sessions")->count();
        dlg->reject();
        return static_cast<int>(Prompt::IdCancel);
    });
    EXPECT_TRUE(frame.SendCommand(ID_MODE_SESSION_SUMMARY));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(clients, (std::vector<std::string> { "Adams, Ann", "Z-1", "(no name)" }));
    EXPECT_EQ(sessions, 1) << "Z-1 is the current client, with its session " << session;
}
