#pragma once
// The main window.
#include <QMainWindow>

class QSocketNotifier;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    Q_DISABLE_COPY(CMainFrame)

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTerminationSignal();

    QSocketNotifier* pTermination = nullptr;
};
