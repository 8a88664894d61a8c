#pragma once
// The main window.
#include "platform/WinTypes.h"

#include <QMainWindow>

class CopyDataEvent;
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    Q_DISABLE_COPY(CMainFrame)

    // The reply of the device detection program; FALSE when the block is none.
    BOOL OnCopyData(const CopyDataEvent& data);

    BYTE bSearchDevices = 1;   // until the device detection program has answered

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
};
