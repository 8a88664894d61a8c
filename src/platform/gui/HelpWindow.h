#pragma once
// The program's own help window: a topic page of the help folder with its links and
// pictures, Back, Forward and the contents page. A page that is not there says which.
#include <QTextBrowser>
#include <QWidget>
#include <string>

class QToolButton;

class CHelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    Q_DISABLE_COPY(CHelpWindow)

    // Shows the page (a file) and brings the window up, usable beside the modal dialog
    // that is up, if any; a window that was not up opens over that dialog (or the active
    // window), within the screen's free area.
    void ShowPage(const std::string& path);
    // The contents page of the help folder.
    void ShowContents();

    CHelpBrowser* Browser() const { return pBrowser; }
    // The file of the page shown.
    std::string PagePath() const;

private:
    void UpdateTitle();
    void KeepUsableBeside(QWidget* modal);
    void PlaceBeside(const QWidget* near);

    CHelpBrowser* pBrowser = nullptr;
    QToolButton* pBack = nullptr;
    QToolButton* pForward = nullptr;
};
