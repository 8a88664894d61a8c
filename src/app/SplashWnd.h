#pragma once
// The picture shown over the main window at start-up, for 3750 ms or until the first key
// or mouse press, which it takes for itself. Its closing starts the login; without a
// splash the login starts once start-up is over.
#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kShowMs = 3750;

    ~CSplashWnd() override;
    Q_DISABLE_COPY(CSplashWnd)

    // Whether a splash may show (the command line decides).
    static void EnableSplashScreen(BOOL enable);
    // Creates the one splash over the parent when enabled and none exists.
    static void ShowSplashScreen(QWidget* parent);
    // A key press or a mouse-button press while the splash is up hides it and is consumed
    // (TRUE); anything else is not (FALSE).
    static BOOL PreTranslateAppMessage(QObject* receiver, QEvent* event);
    // Start-up is over: the login runs now when no splash is up, else when it closes.
    static void StartupDone(QWidget* mainWindow);

    // The picture of bitmap IDB_SPLASH or IDB_SPLASH_REGIONAL (600 x 352); null for another id.
    static QImage LoadBitmap(UINT id);

    // Closes the splash; the window itself is deleted once no prompt is up.
    void HideSplashScreen();
    const QImage& Bitmap() const { return m_bitmap; }

    static CSplashWnd* c_pSplashWnd;
    static BOOL c_bShowSplashWnd;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);
    BOOL Create(QWidget* parent);

    QImage m_bitmap;
    int nTimer = 0;
    bool bClosed = false;
};

// The login of start-up, from the event loop: a refused login ends the program through
// its normal exit.
void StartupLogin();
