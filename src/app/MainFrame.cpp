#include "app/MainFrame.h"

#include "acquisition/DevHelper.h"
#include "app/AppCommands.h"
#include "app/AppState.h"
#include "app/DatabaseFollow.h"
#include "app/FrameCommands.h"
#include "app/PrePostToolBar.h"
#include "app/RunCommands.h"
#include "app/RunControl.h"
#include "app/StatusBar.h"
#include "app/ZelDoc.h"
#include "app/ZelView.h"
#include "app/dialogs/CloseRules.h"
#include "app/dialogs/JobScope.h"
#include "context/ZelApp.h"
#include "platform/CopyDataEvent.h"
#include "platform/JobInHand.h"
#include "platform/Prompt.h"
#include "platform/Trace.h"
#include "platform/gui/WidgetPrompt.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr UINT kIndicators[]
    = { ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_SCRL, ID_INDICATOR_SCRL };
constexpr int kIdleUpdateMs = 100;
// How often a message of the frame that waits for a job's end is looked at again, in ms.
constexpr int kMessageRetryMs = 100;
constexpr int kIndicatorPaneWidth = 20;
const QSize kRecordIndicatorSize(24, 12);

QString FromView(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The text of a command's menu item, searched through the whole menu tree.
std::string_view MenuText(std::span<const MenuItem> items, UINT id)
{
    for (const MenuItem& item : items) {
        if (item.IsPopup()) {
            const std::string_view t = MenuText(item.sub, id);
            if (!t.empty())
                return t;
        } else if (item.id == id) {
            return item.text;
        }
    }
    return {};
}

} // namespace

CMainFrame::CMainFrame()
{
    setObjectName("CMainFrame");
    theApp.m_pMainWnd = this;
    // Message boxes and pickers belong to the frame from now on.
    SetPromptOwner(this);
    AppState::ResetQuestionnaire();
    InitResources();
    setWindowIcon(QIcon(QString::fromStdString(IconPath(IDR_MAINFRAME))));

    // The menu.
    for (const MenuItem& popup : MainMenu())
        BuildMenu(menuBar()->addMenu(FromView(popup.text)), popup);

    // The main toolbar with the list of protocols, and the status bar.
    wndToolBar = new CPrePostToolBar(this);
    addToolBar(Qt::TopToolBarArea, wndToolBar);
    wndToolBar->LoadToolBar(IDR_PROTOCOL_TOOLBAR, [this](UINT id) { return Action(id); });
    wndStatusBar = new CStatusBar(this);
    setStatusBar(wndStatusBar);
    wndStatusBar->SetIndicators(kIndicators);

    // Pane widths from the width of the maximised window, fixed from now on; the last
    // pane is as wide as the record indicator in its frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int clientWidth = screen ? screen->availableGeometry().width() : width();
    nPaneWidth = clientWidth * 18 / 100;
    wndStatusBar->SetPaneWidth(0, clientWidth * 28 / 100);
    for (int pane = 1; pane <= 4; ++pane)
        wndStatusBar->SetPaneWidth(pane, nPaneWidth);
    wndStatusBar->SetPaneWidth(5, std::max(kIndicatorPaneWidth, kRecordIndicatorSize.width() + 2));
    wndStatusBar->SetPaneText(1, QString());
    SetMessageText(QString());

    // The record indicator of the on-line screen.
    bmpRecordIndicator
        = QIcon(QString::fromStdString(IconPath(IDB_RECORD_INDICATOR))).pixmap(kRecordIndicatorSize).toImage();

    // The session start runs the device detection while this is set.
    bSearchDevices = 1;

    // The clock.
    nClockTimer = startTimer(kClockPeriodMs);
    // The acquisition window is the application's own object, with its own timer.

    // The view with its screens.
    pView = new CZelView(this);
    setCentralWidget(pView);

    RegisterFrameCommands(commands, *this);
    RegisterAppCommands(commands, *this);
    RunCommands::RegisterMessages(*this);

    // The accelerators; Tab is taken before the widgets' focus traversal sees it.
    for (const Accelerator& a : Accelerators()) {
        if (a.key == Qt::Key_Tab && a.modifiers == Qt::NoModifier)
            continue;
        const UINT command = a.command;
        auto* shortcut
            = new QShortcut(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(a.modifiers), Qt::Key(a.key))), this);
        connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    }
    qApp->installEventFilter(this);

    // The toolbar's buttons follow their rules while the program is idle.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateToolbar);
    idle->start(kIdleUpdateMs);
    UpdateToolbar();

    OnUpdateFrameTitle();
}

CMainFrame::~CMainFrame()
{
    Trace::Text("CMainFrame::~CMainFrame\n");
    if (PromptOwner() == this)
        SetPromptOwner(nullptr);
    qApp->removeEventFilter(this);
    if (bHelpMode)
        QApplication::restoreOverrideCursor();
    // The view and its screens go before the frame's members.
    delete pView;
    pView = nullptr;
    if (theApp.m_pMainWnd == this)
        theApp.m_pMainWnd = nullptr;
}

void CMainFrame::BuildMenu(QMenu* menu, const MenuItem& popup)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    for (const MenuItem& item : popup.sub) {
        if (item.IsSeparator())
            menu->addSeparator();
        else if (item.IsPopup())
            BuildMenu(menu->addMenu(FromView(item.text)), item);
        else
            menu->addAction(Action(item.id));
    }
}

QAction* CMainFrame::Action(UINT id)
{
    const auto it = actions.find(id);
    if (it != actions.end())
        return it->second;
    auto* a = new QAction(this);
    std::string_view text = MenuText(MainMenu(), id);
    if (text.empty())
        text = CommandTip(id);
    a->setText(FromView(text));
    a->setStatusTip(FromView(CommandPrompt(id)));
    a->setToolTip(FromView(CommandTip(id)));
    const std::string icon = IconPath(id);
    if (!icon.empty())
        a->setIcon(QIcon(QString::fromStdString(icon)));
    a->setProperty("commandId", id);
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions.emplace(id, a);
    return a;
}

void CMainFrame::UpdateAction(QAction* action, const UiState& state)
{
    const UINT id = action->property("commandId").toUInt();
    action->setEnabled(commands.IsEnabled(id, state));
    const std::optional<bool> mark = commands.IsMarked(id, state);
    action->setCheckable(mark.has_value());
    if (mark)
        action->setChecked(*mark);
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    const UiState state = CurrentUiState();
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            UpdateAction(a, state);
}

void CMainFrame::UpdateToolbar()
{
    if (!wndToolBar)
        return;
    const UiState state = CurrentUiState();
    // The Pre/Post controls carry no command.
    for (QAction* a : wndToolBar->actions()) {
        if (a->isSeparator() || !a->property("commandId").isValid())
            continue;
        UpdateAction(a, state);
        // A button that cannot be chosen offers no prompt, and the prompt of one that
        // has just been chosen and can no longer be (Start Trial while recording) goes.
        QWidget* button = wndToolBar->widgetForAction(a);
        if (!button)
            continue;
        button->setStatusTip(a->isEnabled() ? a->statusTip() : QString());
        if (!a->isEnabled() && !QApplication::activePopupWidget() && !a->statusTip().isEmpty()
            && wndStatusBar->GetPaneText(0) == a->statusTip())
            SetMessageText(QString());
    }
}

bool CMainFrame::SendCommand(UINT id)
{
    const bool enabled = !CJobInHand::Any() && commands.IsEnabled(id, CurrentUiState());
    OnCommand(id);
    return enabled;
}

void CMainFrame::PostCommand(UINT id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::OnCommand(UINT id)
{
    // While a job is in hand its window is up and modal until it has stopped: no command
    // runs meanwhile, and one that comes all the same is told once the job has ended.
    if (CJobScope::RefuseInsideJob())
        return;
    if (bHelpMode && id != ID_CONTEXT_HELP) {
        // A menu item chosen in help mode shows the help of its command.
        LeaveHelpMode();
        theApp.WinHelp(HID_BASE_COMMAND + id, HELP_CONTEXT);
        return;
    }
    // Databases another instance put in place since the last step are opened again first
    // (never under a command that runs another); a command whose screens changed under it
    // is not run.
    if (nCommandsRunning == 0 && DatabaseFollow::FollowReplacedFiles()) {
        UpdateToolbar();
        return;
    }
    ++nCommandsRunning;
    commands.Execute(id, CurrentUiState());
    --nCommandsRunning;
    UpdateToolbar();
}

void CMainFrame::LoadMainToolbar(WORD id)
{
    wndToolBar->HidePrePost();
    wndToolBar->LoadToolBar(id, [this](UINT command) { return Action(command); });
    SetWidePane(id == IDR_SUMMARY_TOOLBAR);
    if (id == IDR_QUESTION_TOOLBAR)
        wndToolBar->ShowPrePost();
    UpdateToolbar();
}

void CMainFrame::SetWidePane(bool wide)
{
    wndStatusBar->SetPaneWidth(1, wide ? 2 * nPaneWidth : nPaneWidth);
}

namespace {

// Pane 1 of the session summary: the date of the session shown. The summary of a run in
// hand shows the run's own date (nothing until it holds a trial), not that of the
// session last viewed or saved.
QString SessionDatePane()
{
    COleDateTime date = theApp.curSession.DateCreated;
    if (theApp.bSessionRunning && theApp.bSummaryFromRun && !RunSessionDate(date))
        return QString();
    return " Session Date : " + QString::fromStdString(date.FormatLocale());
}

// Pane 4 of the on-line screen: the running trial; none past the protocol's last.
QString TrialPane()
{
    const int trial = theApp.curProtocol.nCurTrial;
    if (trial < 0 || trial >= static_cast<int>(theApp.curProtocol.Trials.size()))
        return QString();
    return QString::asprintf("Trial %d ", trial + 1);
}

} // namespace

QString ClockPaneText(const char* label, int seconds)
{
    seconds = std::max(seconds, 0);
    int minutes = seconds / 60;
    int hours = 0;
    if (minutes > 59) {
        hours = minutes / 60;
        minutes %= 60;
    }
    return QString::asprintf("%s%d:%02d:%02d", label, hours, minutes, seconds % 60);
}

void CMainFrame::OnTimer()
{
    if (bInClockTick)
        return;
    bInClockTick = 1;
    RECT bar = wndStatusBar->GetItemRect(2);
    bar = RECT { bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1 };
    if (theApp.GetViewMode() != ScreenModes::kOnlineMode) {
        if (auto dc = wndStatusBar->GetPaneDC(2))
            dc->FillSolidRect(bar, 0xC0C0C0);
        // The record indicator belongs to the on-line screen only.
        if (auto dc = wndStatusBar->GetPaneDC(5))
            dc->FillSolidRect(wndStatusBar->GetItemRect(5), 0xC0C0C0);
        wndStatusBar->SetPaneText(1, theApp.nToolbarId == IDR_SUMMARY_TOOLBAR ? SessionDatePane() : QString());
        wndStatusBar->SetPaneText(3, QString());
        wndStatusBar->SetPaneText(4, QString());
    } else {
        if (auto dc = wndStatusBar->GetPaneDC(5))
            DrawRecordIndicator(*dc, wndStatusBar->GetItemRect(5), bmpRecordIndicator);
        wndStatusBar->SetPaneText(1, ClockPaneText("Time Elapsed: ", theApp.nElapsedSec));
        wndStatusBar->SetPaneText(3, ClockPaneText("Time Left: ", theApp.nLeftSec));
        wndStatusBar->SetPaneText(4, TrialPane());
        if (auto dc = wndStatusBar->GetPaneDC(2))
            DrawTrialBar(*dc, bar, std::min(theApp.GetTrialFraction(), 1.0f));
    }
    bInClockTick = 0;
}

void CMainFrame::SetMessageText(const QString& text)
{
    wndStatusBar->SetPaneText(0, text.isEmpty() ? FromView(LoadString(IDS_IDLE_MESSAGE)) : text);
}

void CMainFrame::OnUpdateFrameTitle()
{
    const QString title = theApp.pDoc ? QString::fromStdString(theApp.pDoc->GetTitle()) : QString("Untitled");
    setWindowTitle(FromView(LoadString(IDS_APP_TITLE)) + " - " + title);
}

void CMainFrame::OnHelp()
{
    if (!pView || !pView->DoHelp(0))
        theApp.WinHelp(HID_MAINFRAME, HELP_CONTEXT);
}

void CMainFrame::OnContextHelp()
{
    if (bHelpMode)
        return;
    bHelpMode = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    SetMessageText(FromView(LoadString(IDS_HELP_MODE_MESSAGE)));
}

void CMainFrame::LeaveHelpMode()
{
    if (!bHelpMode)
        return;
    bHelpMode = false;
    QApplication::restoreOverrideCursor();
    SetMessageText(QString());
}

DWORD CMainFrame::HelpContextAt(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QToolButton*>(w); button && button->defaultAction()) {
            const UINT id = button->defaultAction()->property("commandId").toUInt();
            if (id != 0)
                return HID_BASE_COMMAND + id;
        }
        const QVariant help = w->property("helpContextId");
        if (help.isValid())
            return help.toUInt();
    }
    return HID_MAINFRAME;
}

void CMainFrame::SetMessageHandler(UINT message, MessageHandler handler)
{
    messageHandlers[CFrameMessage::TypeOf(message)] = std::move(handler);
}

void CMainFrame::PostFrameMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(this, new CFrameMessage(message, wParam, lParam));
}

bool CMainFrame::OwnsWidget(const QObject* object) const
{
    const auto* w = qobject_cast<const QWidget*>(object);
    return w && w->window() == this;
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == CopyDataEvent::kType) {
        OnCopyData(*static_cast<CopyDataEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::StatusTip) {
        SetMessageText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
        const auto it = messageHandlers.find(e->type());
        if (it != messageHandlers.end()) {
            auto* m = static_cast<CFrameMessage*>(e);
            // A message from outside waits while a job is in hand, as its command would.
            if (CJobInHand::Any()) {
                QTimer::singleShot(kMessageRetryMs, this,
                    [this, message = m->nMessage, w = m->wParam, l = m->lParam] { PostFrameMessage(message, w, l); });
                return true;
            }
            const MessageHandler handler = it->second;
            handler(m->wParam, m->lParam);
            return true;
        }
    }
    return QMainWindow::event(e);
}

BOOL CMainFrame::OnCopyData(const CopyDataEvent& data)
{
    DevHelperReply reply;
    if (!CDevHelper::ReadReply(data, &reply))
        return FALSE;
    // Applied when the run command can go on: a reply dropped leaves the search on.
    const auto apply = [this, reply] {
        std::string refusal;
        if (ApplyDevHelperReply(reply, &refusal)) {
            bSearchDevices = 0;
            RunSession(1);
        } else if (!refusal.empty()) {
            Prompt::Show(refusal, "", Prompt::Ok, Prompt::Stop);
        }
    };
    RunCommands::TakeRunReply(*this, { apply, {}, RunCommands::kSearchDroppedText });
    return TRUE;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (bHelpMode) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            LeaveHelpMode();
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress && OwnsWidget(watched) && !qobject_cast<QMenuBar*>(watched)) {
            const DWORD id = HelpContextAt(static_cast<QWidget*>(watched));
            LeaveHelpMode();
            bEatHelpRelease = true;
            theApp.WinHelp(id, HELP_CONTEXT);
            return true;
        }
    }
    // The click that chose a topic does nothing else: a window that acts on the release
    // (the page buttons) does not see it either.
    if (bEatHelpRelease && e->type() == QEvent::MouseButtonRelease && OwnsWidget(watched)) {
        bEatHelpRelease = false;
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && OwnsWidget(watched)
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            OnCommand(ID_NEXT_SELECTION);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == nClockTimer)
        OnTimer();
    else
        QMainWindow::timerEvent(e);
}

BOOL CMainFrame::DestroyWindow()
{
    if (bDestroyed)
        return TRUE;
    Trace::Text("CMainFrame::DestroyWindow()\n");
    hImpedanceDll.Free();
    hPacerDll.Free();
    Trace::Text("111 CMainFrame::DestroyWindow()\n");
    if (nClockTimer != 0) {
        killTimer(nClockTimer);
        nClockTimer = 0;
    }
    Trace::Text("222 CMainFrame::DestroyWindow()\n");
    hide();
    bDestroyed = true;
    Trace::Text("333 CMainFrame::DestroyWindow()\n");
    return TRUE;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!theApp.bExiting) {
        // A job in hand runs to its stop first; its window is modal meanwhile.
        if (CJobInHand::Any())
            return;
        if (RunHoldsUnsavedData()) {
            Prompt::Show(kQuitWhileRunningText, "", Prompt::Ok);
            return;
        }
        // The exit closes the frame again, once this close has returned.
        QMetaObject::invokeMethod(
            this, [] { theApp.OnAppExit(); }, Qt::QueuedConnection);
        return;
    }
    if (theApp.pDoc) {
        if (!theApp.pDoc->SaveModified())
            return;
        theApp.pDoc->OnCloseDocument();
    }
    DestroyWindow();
    event->accept();
    QApplication::quit();
}
