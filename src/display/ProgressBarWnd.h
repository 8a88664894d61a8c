#pragma once
// The small window with a smooth progress bar that is up while the driver-library
// pulse-wave sensor calibrates its gain: a tool window kept on top, owned by the main
// window, with the wait cursor, 300 x 60 pixels centred on the primary screen.
#include "platform/Progress.h"
#include "platform/WinTypes.h"

#include <QWidget>

class QProgressBar;

class CProgressBarWnd : public QWidget, public IProgress {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 60;
    static constexpr int kInset = 10;

    explicit CProgressBarWnd(QWidget* owner = nullptr);
    ~CProgressBarWnd() override;
    Q_DISABLE_COPY(CProgressBarWnd)

    // The window with its title, centred on the primary screen, shown.
    void Create(const QString& title);
    // The bar inside the window less the inset on every side, at 0, with range 0 to nRange.
    void Start(int nRange);
    // Shows the next position (the first call after Start shows 0).
    void Step() override;

    void SetRange(int range) override { Start(range); }
    void SetPos(int pos) override;
    int GetPos() const override { return nStep; }
    void SetText(const std::string& text) override;
    bool Cancelled() const override { return false; }

    QProgressBar* Bar() const { return wndBar; }
    int nStep = 0; // the next position

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QProgressBar* wndBar = nullptr;
};
