#pragma once
// The program's one top-level window: the main menu, one main toolbar whose buttons
// change with the screen, the six-pane status bar with its one-second clock, and the
// view. Every menu item, toolbar button and accelerator reaches it as a command id.
#include "app/CommandTable.h"
#include "database/DbTypes.h"
#include "exchange/ExportLines.h"
#include "exchange/ExportRecords.h"
#include "platform/DynamicLibrary.h"
#include "platform/WinTypes.h"
#include "platform/gui/WindowMessage.h"

#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CopyDataEvent;
class IProgress;
class CPrePostToolBar;
class CStatusBar;
class CZelView;
class QAction;
class QMenu;

// A message to the frame (as the detection program's reply, CopyDataEvent).
using CFrameMessage = CWindowMessage;

// The text of a clock pane: the label and "h:mm:ss" of the seconds.
QString ClockPaneText(const char* label, int seconds);

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;
    Q_DISABLE_COPY(CMainFrame)

    static constexpr int kClockPeriodMs = 1000; // the clock, timer 10011

    // Runs a command as a menu item, button or key would: only when it is enabled.
    bool SendCommand(UINT id);
    // The same from the event loop, after the caller has returned.
    void PostCommand(UINT id);
    // The action of a command, shared by its menu item and toolbar button.
    QAction* Action(UINT id);

    // Enables and marks the actions of a menu, or of the toolbar, by their rules.
    void UpdateMenu(QMenu* menu);
    void UpdateToolbar();

    // Loads a toolbar resource into the main toolbar (CZelApp::SetToolbar).
    void LoadMainToolbar(WORD id);
    // Status pane 1 at twice its width while the session summary's toolbar is up.
    void SetWidePane(bool wide);
    // The one-second clock: fills status panes 1 to 5.
    void OnTimer();
    // The text of status pane 0; empty shows the idle text.
    void SetMessageText(const QString& text);
    // The caption: the application title, " - " and the document title.
    void OnUpdateFrameTitle();

    // F1: the view's help by mode, else the main window's topic.
    void OnHelp();
    // Shift+F1: the next click names the item whose help is shown.
    void OnContextHelp();
    bool InHelpMode() const { return bHelpMode; }

    // Handlers of the frame's own messages (WM_USER + n), by message number.
    using MessageHandler = std::function<void(WPARAM wParam, LPARAM lParam)>;
    void SetMessageHandler(UINT message, MessageHandler handler);
    void PostFrameMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Run Session: the checks before a session starts, the device detection hand-off,
    // then the application's session start.
    void RunSession(BYTE bCheckDevices);
    // The electrode check before a session on the device types that ask for it: the
    // impedance library's window, whose answer comes back as the frame's message 1028
    // (done: the run command goes on) or 1029 (cancelled). Always TRUE.
    BOOL StartImpedanceCheck();

    // The reply of the device detection program; FALSE when the block is none.
    BOOL OnCopyData(const CopyDataEvent& data);

    // Trace lines, libraries and clock, at the end of the window's life.
    BOOL DestroyWindow();

    // ---- Export data (command 32959): every client's sessions of the current protocol
    // offered to the export library in the exchange file, the library's choice read back,
    // and one record a chosen client handed to it.
    void OnExportData();
    // Appends the line feed and writes the line; the first line of an export creates the
    // exchange file. FALSE when the file could not be created or written.
    BOOL WriteExportLine(std::string line);
    // The client and session lists become the library's choice among the sessions
    // offered; the file is removed. FALSE when it could not be read.
    BOOL ReadExportSelection();
    // The record of a chosen client from its sessions in the list.
    // One progress step a session; its Cancel ends the record where it stands.
    void BuildExportRecord(int clientRecId, const std::vector<IdPairTextItem>& sessions, ExportRecordData& record,
        IProgress& progress);

    CCommandTable& Commands() { return commands; }
    CZelView* View() const { return pView; }
    CPrePostToolBar& ToolBar() const { return *wndToolBar; }
    CStatusBar& StatusBar() const { return *wndStatusBar; }

    int nPaneWidth = 0;
    int bInClockTick = 0;
    int nClockTimer = 0;
    QImage bmpRecordIndicator;    // bitmap 131, 24 x 12
    BYTE bSearchDevices = 1;      // until the device detection program has answered
    DynamicLibrary hImpedanceDll; // the impedance-check library while loaded
    DynamicLibrary hPacerDll;     // the breath-pacer library while loaded
    DynamicLibrary hExportDll;    // the export library while an export runs
    BOOL bFirstExportLine = TRUE;
    CExchangeFile fileExport;
    std::vector<IdTextItem> arrExportClients;
    std::vector<IdPairTextItem> arrExportSessions;
    std::vector<ExportRecordData> arrExportRecords;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildMenu(QMenu* menu, const struct MenuItem& popup);
    void OnCommand(UINT id);
    void UpdateAction(QAction* action, const UiState& state);
    void LeaveHelpMode();
    DWORD HelpContextAt(QWidget* widget) const;
    bool OwnsWidget(const QObject* object) const;

    CCommandTable commands;
    std::map<UINT, QAction*> actions;
    std::map<int, MessageHandler> messageHandlers;
    CPrePostToolBar* wndToolBar = nullptr;
    CStatusBar* wndStatusBar = nullptr;
    CZelView* pView = nullptr;
    bool bHelpMode = false;
    int nCommandsRunning = 0; // commands inside OnCommand, one running another
    bool bEatHelpRelease = false; // the release of the click that chose a help topic
    bool bDestroyed = false;
};
