/*
 * Shows help pages in a browser window with Back, Forward and Contents buttons. ShowPage loads the
 * page, ties the window to a modal dialog if one is up, places it if it is hidden, and then brings
 * it to the front. Pages and their images come in through loadResource, which looks local files up
 * itself. The title follows the page through sourceChanged.
 */
#include "platform/gui/HelpWindow.h"

#include "platform/Files.h"
#include "platform/gui/Help.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace {

const char* const kDefaultTitle = "Help";
constexpr QSize kWantedSize(760, 560);
// What the window manager's title bar and borders take around a window before the window
// has been framed once.
constexpr QMargins kFrameGuess(8, 32, 8, 8);

QString NotFoundPage(const QString& path)
{
    // The path is escaped since a & or < in it would be read as markup. Passing both texts in one
    // arg call keeps a "%1" inside the path from being replaced.
    return QString("<html><head><title>%1</title></head><body><p>The help page %2 was not found.</p></body></html>")
        .arg(kDefaultTitle, path.toHtmlEscaped());
}

} // namespace

QVariant CHelpBrowser::loadResource(int type, const QUrl& name)
{
    // A relative link counts from the page now shown.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    // The pages came from a system that ignores case in file names.
    const QFileInfo asked(url.toLocalFile());
    const std::string found
        = Files::Find(asked.fileName().toStdString(), asked.absolutePath().toStdString());
    QFile file(QString::fromStdString(found));
    if (found.empty() || QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly)) {
        // A missing page is replaced by a text the reader can see; a missing image or style sheet
        // just yields nothing.
        if (type == QTextDocument::HtmlResource)
            return NotFoundPage(asked.filePath());
        return {};
    }
    const QByteArray data = file.readAll();
    // An empty page is treated like a missing one, so the reader does not face a blank window.
    // Pages are decoded as UTF-8, other resources go back as raw bytes.
    if (type == QTextDocument::HtmlResource)
        return data.isEmpty() ? NotFoundPage(asked.filePath()) : QString::fromUtf8(data);
    return data;
}

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("helpWindow");
    setWindowTitle(kDefaultTitle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    // Buttons line up in the order of the calls, and the stretch added after them keeps them at
    // the left.
    auto button = [this, row](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->addWidget(b);
        return b;
    };
    pBack = button("back", "Back", QStyle::SP_ArrowBack);
    pForward = button("forward", "Forward", QStyle::SP_ArrowForward);
    QToolButton* contents = button("contents", "Contents", QStyle::SP_DirHomeIcon);
    row->addStretch(1);
    pBrowser = new CHelpBrowser(this);
    pBrowser->setObjectName("page");
    pBrowser->setOpenExternalLinks(true);
    column->addWidget(pBrowser, 1);

    // There is no history yet; from here on the browser's availability signals switch the two
    // buttons.
    pBack->setEnabled(false);
    pForward->setEnabled(false);
    connect(pBack, &QToolButton::clicked, pBrowser, &QTextBrowser::backward);
    connect(pForward, &QToolButton::clicked, pBrowser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, &CHelpWindow::ShowContents);
    connect(pBrowser, &QTextBrowser::backwardAvailable, pBack, &QToolButton::setEnabled);
    connect(pBrowser, &QTextBrowser::forwardAvailable, pForward, &QToolButton::setEnabled);
    connect(pBrowser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateTitle);
    resize(kWantedSize);
}

void CHelpWindow::ShowPage(const std::string& path)
{
    pBrowser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    UpdateTitle();
    QWidget* modal = QApplication::activeModalWidget();
    // Must come before the visibility test: it may hide the window, which is then placed anew
    // beside the dialog. A window that stays visible keeps its position.
    KeepUsableBeside(modal);
    if (!isVisible())
        PlaceBeside(modal ? modal : QApplication::activeWindow());
    show();
    raise();
    activateWindow();
}

void CHelpWindow::ShowContents()
{
    const std::string index = Help::TopicPath(0);
    // With no contents page found, the expected path is loaded all the same, so that loadResource
    // shows its not-found text.
    pBrowser->setSource(QUrl::fromLocalFile(QString::fromStdString(index.empty() ? Help::Folder() + "/index.html" : index)));
}

std::string CHelpWindow::PagePath() const
{
    return pBrowser->source().toLocalFile().toStdString();
}

void CHelpWindow::UpdateTitle()
{
    const QString title = pBrowser->documentTitle();
    setWindowTitle(title.isEmpty() ? QString(kDefaultTitle) : title);
}

void CHelpWindow::PlaceBeside(const QWidget* near)
{
    // The active window can be this one, which is no guide to its own place; the screen under the
    // cursor is used instead.
    if (near == this)
        near = nullptr;
    const QScreen* screen = near ? near->screen() : QGuiApplication::screenAt(QCursor::pos());
    // The cursor may lie on no screen, and without a primary screen either the window is left
    // where it is.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect framed = frameGeometry(), inner = geometry();
    // Equal rectangles mean no frame is known yet, so the guess is used. Otherwise the margins are
    // the differences: a frame at (100, 100) around a window at (108, 132) gives 8 at the left and
    // 32 at the top.
    const QMargins frame = framed == inner
        ? kFrameGuess
        : QMargins(inner.left() - framed.left(), inner.top() - framed.top(), framed.right() - inner.right(),
              framed.bottom() - inner.bottom());
    // The room for the window itself: the screen without its panels and the frame.
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    // Cutting the size to the room first also keeps the upper limits below from falling under the
    // lower ones, which std::clamp requires.
    QRect placed(QPoint(0, 0), size().boundedTo(room.size()));
    placed.moveCenter(near ? near->frameGeometry().center() : room.center());
    // The right edge of a QRect is left + width - 1, hence the + 1: in a room from 0 to 999 a
    // width of 760 allows a left edge up to 240.
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() - placed.height() + 1));
    resize(placed.size());
    // A window's position is its frame's.
    move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

// A modal dialog blocks every window but those it owns: the help asked from it belongs to
// it while it is up.
void CHelpWindow::KeepUsableBeside(QWidget* modal)
{
    if (modal == this)
        return;
    // Asking for the id creates the native window; before that a window never shown has no handle
    // to tie.
    winId();
    QWindow* own = windowHandle();
    // Without a modal dialog the owner is null, which undoes the tie to an earlier one.
    QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
    // If the tie is already right, stopping here spares a visible window from being hidden and
    // shown again.
    if (!own || own->transientParent() == owner)
        return;
    // Whether a window is blocked is settled when it is shown.
    if (isVisible())
        hide();
    // Set while the window is hidden; ShowPage shows it again afterwards, and the new owner then
    // counts.
    own->setTransientParent(owner);
}
