#include "app/EndOfSession.h"

#include "app/RunControl.h"
#include "app/ZelDoc.h"
#include "app/dialogs/Password.h"
#include "app/dialogs/ProgressDlg.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "platform/System.h"
#include "platform/gui/WidgetPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool g_guardOn = false;

// How often the end looks again whether the program is back in its own loop.
constexpr int kEndRetryMs = 50;

// A progress window of a long job: the program's own, or a plain one such as the export
// library's.
bool IsProgressWindow(const QWidget* w)
{
    return qobject_cast<const CProgressDlg*>(w) || qobject_cast<const QProgressDialog*>(w);
}

// Closes the dialog or box that waits for an answer, as its cancelling button would;
// false when there is none. While a long job's window is up, only a box (which the job
// waits on) is closed, never the dialog the job runs for.
bool CloseWaitingDialog(bool jobRunning)
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || IsProgressWindow(dialog) || (jobRunning && !qobject_cast<QMessageBox*>(dialog)))
        return false;
    dialog->done(QDialog::Rejected);
    return true;
}

void OnAbruptExit()
{
    if (!g_guardOn)
        return;
    g_guardOn = false;
    // Nobody is left to answer a box.
    SetPromptsWithdrawn(true);
    // The settings files the normal exit writes; the databases stay as their last commit
    // left them.
    theApp.Config.Save();
    if (theApp.pDoc)
        theApp.pDoc->OnCloseDocument();
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->Save();
    if (theApp.Password)
        theApp.Password->Save();
    theApp.ReportUnsavedSettings();
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void SetAbruptExitGuard(bool on)
{
    static const bool registered = std::atexit(OnAbruptExit) == 0;
    g_guardOn = on && registered;
}

CEndOfSessionWatcher::CEndOfSessionWatcher()
{
    const int fd = System::InstallTerminationPipe();
    if (fd >= 0) {
        pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(pNotifier, &QSocketNotifier::activated, this, &CEndOfSessionWatcher::OnSignal);
    }
}

void CEndOfSessionWatcher::OnSignal()
{
    if (System::TakeTerminationSignal() == 0)
        return;
    bEndedFromOutside = true;
    // Nobody is left to answer: every further box and dialog gets its cancelling answer
    // (a box's text goes to standard error).
    SetPromptsWithdrawn(true);
    if (bLoopRunning) {
        if (!bEnding) {
            bEnding = true;
            EndWhenIdle();
        }
        return;
    }
    // Start-up is waiting in a message box: close it, and exit once start-up is over.
    bQuitRequested = true;
    CloseWaitingDialog(false);
}

bool CEndOfSessionWatcher::CancelJobs()
{
    bool running = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* job = qobject_cast<CProgressDlg*>(w)) {
            // Its job closes it once it has stopped; one without Cancel runs to its end.
            job->PressCancel();
            running = true;
        } else if (auto* other = qobject_cast<QProgressDialog*>(w)) {
            // Its Cancel as its button gives it: the export library's asks its job to stop
            // and stays until it has; a plain one hides while its job runs on to its stop.
            emit other->canceled();
            if (std::find(pressed.begin(), pressed.end(), other) == pressed.end())
                pressed.emplace_back(other);
            running = true;
        }
    }
    for (const QPointer<QProgressDialog>& p : pressed)
        running = running || !p.isNull();
    return running;
}

void CEndOfSessionWatcher::EndWhenIdle()
{
    const bool jobRunning = CancelJobs();
    if (CloseWaitingDialog(jobRunning) || jobRunning) {
        QTimer::singleShot(kEndRetryMs, this, &CEndOfSessionWatcher::EndWhenIdle);
        return;
    }
    EndRunUnattended();
    theApp.OnAppExit();
}
