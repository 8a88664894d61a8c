// The program's help window: a topic by its context, its links and pictures, Back and
// Forward, the contents, a page that is not there, and help asked from a modal dialog.
#include "platform/gui/Help.h"
#include "platform/gui/HelpWindow.h"

#include "support/TestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteText(dir.File("index.html"),
            "<html><head><title>The Help</title></head><body><p><a href=\"7.html\">Topic seven</a></p></body></html>");
        WriteText(dir.File("7.html"),
            "<html><head><title>Topic seven</title></head><body><p><img src=\"Red.PNG\"></p>"
            "<p><a href=\"8.html\">Next topic</a> <a href=\"gone.html\">Lost topic</a></p></body></html>");
        // Links written in another case than the file's name, as on the system the pages
        // were written for.
        WriteText(dir.File("8.html"),
            "<html><head><title>Topic eight</title></head><body><p><a href=\"INDEX.HTML\">Contents</a></p></body></html>");
        QImage red(24, 24, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(QString::fromStdString(dir.File("red.png"))));
        Help::SetFolder(dir.Path());
    }
    void TearDown() override
    {
        Help::CloseWindow();
        Help::SetFolder({});
    }

    static CHelpWindow& Window()
    {
        CHelpWindow* w = Help::Window();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    static QToolButton* Button(const char* name) { return Window().findChild<QToolButton*>(name); }

    // Clicks the link of that text on the page shown.
    static void ClickLink(const QString& text)
    {
        CHelpBrowser* browser = Window().Browser();
        const QTextCursor at = browser->document()->find(text);
        ASSERT_FALSE(at.isNull()) << text.toStdString();
        QTextCursor inside(browser->document());
        inside.setPosition(at.selectionStart() + 1);
        const QRect r = browser->cursorRect(inside);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, r.center());
    }

    static bool ShowsRed()
    {
        const QImage shot = Window().Browser()->viewport()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    }

    TempFolder dir;
};

TEST_F(HelpWindowTest, ShowsTheTopicFollowsLinksAndGoesBackAndForward)
{
    ASSERT_TRUE(Help::ShowContext(7));
    CHelpWindow& w = Window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.PagePath(), dir.File("7.html"));
    EXPECT_EQ(w.windowTitle(), "Topic seven");
    EXPECT_TRUE(ShowsRed()) << "the picture of the page";
    EXPECT_FALSE(Button("back")->isEnabled());
    EXPECT_FALSE(Button("forward")->isEnabled());

    ClickLink("Next topic");
    EXPECT_EQ(w.PagePath(), dir.File("8.html"));
    EXPECT_EQ(w.windowTitle(), "Topic eight");
    ClickLink("Contents");
    EXPECT_EQ(w.windowTitle(), "The Help");
    EXPECT_TRUE(Button("back")->isEnabled());

    QTest::mouseClick(Button("back"), Qt::LeftButton);
    EXPECT_EQ(w.PagePath(), dir.File("8.html"));
    QTest::mouseClick(Button("back"), Qt::LeftButton);
    EXPECT_EQ(w.PagePath(), dir.File("7.html"));
    EXPECT_FALSE(Button("back")->isEnabled());
    EXPECT_TRUE(Button("forward")->isEnabled());
    QTest::mouseClick(Button("forward"), Qt::LeftButton);
    EXPECT_EQ(w.PagePath(), dir.File("8.html"));

    // The contents button, and the same window for the next topic.
    QTest::mouseClick(Button("contents"), Qt::LeftButton);
    EXPECT_EQ(w.windowTitle(), "The Help");
    ASSERT_TRUE(Help::ShowIndex());
    ASSERT_TRUE(Help::ShowContext(8));
    EXPECT_EQ(Help::Window(), &w);
    EXPECT_EQ(w.PagePath(), dir.File("8.html"));
}

TEST_F(HelpWindowTest, APageThatIsNotThereNamesItself)
{
    ASSERT_TRUE(Help::ShowContext(7));
    ClickLink("Lost topic");
    CHelpWindow& w = Window();
    EXPECT_EQ(w.Browser()->toPlainText().toStdString(), "The help page " + dir.File("gone.html") + " was not found.");
    EXPECT_EQ(w.windowTitle(), "Help");
    // Back still leads to the page the link was on.
    QTest::mouseClick(Button("back"), Qt::LeftButton);
    EXPECT_EQ(w.PagePath(), dir.File("7.html"));

    // Without its contents page the contents button says so too.
    std::remove(dir.File("index.html").c_str());
    QTest::mouseClick(Button("contents"), Qt::LeftButton);
    EXPECT_EQ(w.Browser()->toPlainText().toStdString(), "The help page " + dir.File("index.html") + " was not found.");
}

// Wherever the window it is asked from stands, the help opens over it within the screen's
// free area, its frame included; a window that is up stays where it is. CTest runs it on
// a screen smaller than the window's own size too.
TEST_F(HelpWindowTest, OpensWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* where;
        QRect asker;
    } cases[] = {
        { "at the bottom right", QRect(area.right() - 150, area.bottom() - 80, 150, 80) },
        { "at the top left", QRect(area.left(), area.top(), 150, 80) },
        { "in the middle", QRect(area.center() - QPoint(100, 50), QSize(200, 100)) },
    };
    for (const auto& c : cases) {
        QWidget asker;
        asker.setGeometry(c.asker);
        asker.show();
        asker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&asker)) << c.where;
        ASSERT_TRUE(Help::ShowContext(7));
        CHelpWindow& w = Window();
        const QRect framed = w.frameGeometry();
        EXPECT_TRUE(area.contains(framed)) << c.where << ": " << framed.x() << "," << framed.y() << " "
                                           << framed.width() << "x" << framed.height();
        EXPECT_GT(w.width(), 300) << c.where;
        EXPECT_GT(w.height(), 200) << c.where;
        QRect over(QPoint(0, 0), framed.size());
        over.moveCenter(c.asker.center());
        if (area.contains(over)) {
            EXPECT_LE((w.geometry().center() - c.asker.center()).manhattanLength(), 2) << c.where << ": over it";
        }
        // Up already: the next topic leaves it where it is.
        const QPoint at = w.pos();
        asker.move(area.topLeft());
        ASSERT_TRUE(Help::ShowContext(8));
        EXPECT_EQ(w.pos(), at) << c.where;
        w.hide();
    }
}

// A modal dialog blocks every other window; the help asked from it takes clicks while it
// is up.
TEST_F(HelpWindowTest, HelpFromAModalDialogCanBeUsed)
{
    QDialog dialog;
    dialog.setModal(true);
    std::string shown;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        ASSERT_TRUE(Help::ShowContext(7));
        CHelpWindow& w = Window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // A click through the window system, which drops what a modal dialog blocks.
        QToolButton* contents = Button("contents");
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, contents->mapTo(&w, contents->rect().center()));
        shown = w.PagePath();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(shown, dir.File("index.html"));
}

} // namespace
