#pragma once
// "Read Progress Data": the modeless window with one progress bar behind the
// application's progress services, and the form a long job's progress takes on screen.
// A job that may be stopped gets a Cancel button. The window stays until its job closes
// it, whatever is pressed or asked of the window manager.
#include "platform/Progress.h"
#include "res/ResourceIds.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>

class QProgressBar;
class QPushButton;

class CProgressDlg : public QDialog, public IProgress {
    Q_OBJECT
public:
    enum { IDD = IDD_PROGRESS };

    explicit CProgressDlg(QWidget* parent = nullptr, bool withCancel = false);
    ~CProgressDlg() override;
    Q_DISABLE_COPY(CProgressDlg)

    // Range 0 to n; the position counts from 0 again.
    void SetRange(int n) override;
    void SetPos(int pos) override;
    int GetPos() const override { return nPos; }
    int GetRange() const;
    // One position on.
    void Step() override;
    // The window's title.
    void SetText(const std::string& text) override;
    // Cancel was pressed (the window stays until the job closes it).
    bool Cancelled() const override { return bCancelled; }
    // Cancel pressed from outside, as the user presses it; false when the window has none.
    bool PressCancel();
    // In the middle of the primary screen.
    void CentreOnScreen();

    int nPos = 0;
    bool bCancelled = false;

protected:
    // Escape, the close box and the window manager's close: with a Cancel button they ask
    // the job to stop, as Cancel does; without one nothing happens. The job closes the window.
    void reject() override;

private:
    QProgressBar* pBar;
    QPushButton* pCancel = nullptr;
};

// A job on the window's thread keeps the windows going: the events waiting are taken
// when the last were taken a hundredth of a second ago or more.
class CEventPacer {
public:
    explicit CEventPacer(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // The events, when the last were taken long enough ago.
    void TakeEvents();
    // The events were taken just now (elsewhere).
    void Restart() { sinceEvents.restart(); }

private:
    QEventLoop::ProcessEventsFlags eventFlags;
    QElapsedTimer sinceEvents;
};

// The window of a long job, with its Cancel (unless the job runs to its end), application-
// modal and up while the job runs, with the wait cursor; made by the job's scope
// (CJobScope, JobWindow), which marks the job in hand. The
// job's steps on this thread keep the windows going: at a step or a question whether to
// stop, the events are taken as CEventPacer takes them. What the job runs apart runs on
// a thread of its own while the window's event loop goes on; its steps and texts reach
// the window from there.
class CJobProgress final : public IProgress {
public:
    CJobProgress(const std::string& title, QWidget* parent, bool withCancel = true);
    ~CJobProgress() override;
    CJobProgress(const CJobProgress&) = delete;
    CJobProgress& operator=(const CJobProgress&) = delete;

    void SetRange(int range) override;
    void SetPos(int pos) override;
    int GetPos() const override { return dialog.GetPos(); }
    void SetText(const std::string& text) override;
    bool Cancelled() const override;
    void RunApart(const std::function<void(IProgress&)>& work) override;

private:
    void TakeEvents() const { events.TakeEvents(); }

    CProgressDlg dialog;
    mutable CEventPacer events;
};
