// The list pane on a real database: filling, sorting, filters, and the one path from a
// selection into the application object.
#include "StartedApp.h"
#include "app/ClientTreeWnd.h"
#include "app/MyListView.h"
#include "app/PrePostToolBar.h"
#include "app/ZelDoc.h"
#include "app/ZelView.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <map>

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
    EXPECT_TRUE(db.AddSession(client, protocol, &s, COleDateTime(2024, 5, 1, 10, 0, 0), FALSE));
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

TEST_F(ListPane, AfterADeleteTheFirstItemBecomesCurrent)
{
    ASSERT_TRUE(app.started);
    ShowList(frame, ID_MODE_CLIENT);
    pane->SelectById(r.clients["baker"]);
    ASSERT_EQ(theApp.curClient.LastName, "baker");
    app.prompt.Expect("deleted");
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
