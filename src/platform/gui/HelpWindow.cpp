#include "platform/gui/HelpWindow.h"

#include "platform/Files.h"
#include "platform/gui/Help.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>

namespace {

const char* const kDefaultTitle = "Help";

QString NotFoundPage(const QString& path)
{
    return QString("<html><head><title>%1</title></head><body><p>The help page %2 was not found.</p></body></html>")
        .arg(kDefaultTitle, path.toHtmlEscaped());
}

} // namespace

QVariant CHelpBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    // The pages came from a system that ignores case in file names.
    const QFileInfo asked(url.toLocalFile());
    const std::string found
        = Files::Find(asked.fileName().toStdString(), asked.absolutePath().toStdString());
    QFile file(QString::fromStdString(found));
    if (found.empty() || QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (type == QTextDocument::HtmlResource)
            return NotFoundPage(asked.filePath());
        return {};
    }
    const QByteArray data = file.readAll();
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

    pBack->setEnabled(false);
    pForward->setEnabled(false);
    connect(pBack, &QToolButton::clicked, pBrowser, &QTextBrowser::backward);
    connect(pForward, &QToolButton::clicked, pBrowser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, &CHelpWindow::ShowContents);
    connect(pBrowser, &QTextBrowser::backwardAvailable, pBack, &QToolButton::setEnabled);
    connect(pBrowser, &QTextBrowser::forwardAvailable, pForward, &QToolButton::setEnabled);
    connect(pBrowser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateTitle);
    resize(760, 560);
}

void CHelpWindow::ShowPage(const std::string& path)
{
    pBrowser->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    UpdateTitle();
    KeepUsableBeside(QApplication::activeModalWidget());
    show();
    raise();
    activateWindow();
}

void CHelpWindow::ShowContents()
{
    const std::string index = Help::TopicPath(0);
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

// A modal dialog blocks every window but those it owns: the help asked from it belongs to
// it while it is up.
void CHelpWindow::KeepUsableBeside(QWidget* modal)
{
    if (modal == this)
        return;
    winId();
    QWindow* own = windowHandle();
    QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
    if (!own || own->transientParent() == owner)
        return;
    // Whether a window is blocked is settled when it is shown.
    if (isVisible())
        hide();
    own->setTransientParent(owner);
}
