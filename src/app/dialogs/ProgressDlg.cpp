/*
 * Shows the progress of a long job, keeps the windows responsive meanwhile and passes on the wish
 * to stop. On the window's thread, each report through CJobProgress updates the dialog and then
 * takes waiting events if enough time has passed. Work on another thread reports to a shared
 * object instead; the window's thread copies its state to the dialog at intervals and carries the
 * cancel request the other way. Cancelling only sets a flag, so a job has to ask for it and end by
 * itself.
 */
#include "app/dialogs/ProgressDlg.h"

#include "platform/ApartJob.h"
#include "platform/EventTurns.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// The longest a job on the window's thread keeps the events waiting, in ms.
constexpr qint64 kEventsEveryMs = 10;
// How often the window shows what the job running apart reports, in ms.
constexpr int kShowEveryMs = 15;

// What the job running apart reports, for the window's thread to show.
class CSharedProgress final : public IProgress {
public:
    // Starts from what the dialog shows, so the first ShowIn does not move the bar before the job
    // has reported.
    CSharedProgress(int range, int pos)
        : nRange(range)
        , nPos(pos)
    {
    }
    void SetRange(int range) override
    {
        nRange = range;
        nPos = 0;
        // Raised last, so that a reader who sees the new count also sees the new range. A count is
        // used because setting the same range twice must still restart the bar.
        ++nRangeSet;
    }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string& text) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        strText = text;
        bText = true;
    }
    bool Cancelled() const override { return bCancelled; }

    // On the window's thread.
    void ShowIn(CProgressDlg& dialog, unsigned& rangeSeen)
    {
        if (const unsigned set = nRangeSet; set != rangeSeen) {
            rangeSeen = set;
            dialog.SetRange(nRange);
        }
        // Has to follow the range, since the dialog's SetRange puts its position back to 0.
        if (nPos != dialog.GetPos())
            dialog.SetPos(nPos);
        std::string text;
        bool changed = false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            // Reads and clears the flag in one step under the lock. Of several texts set between
            // two calls only the last is shown, and it is shown after the lock is released so the
            // job does not wait for the window.
            std::swap(changed, bText);
            text = strText;
        }
        if (changed)
            dialog.SetText(text);
    }
    std::atomic<bool> bCancelled { false };

private:
    std::atomic<int> nRange;
    std::atomic<int> nPos;
    std::atomic<unsigned> nRangeSet { 0 };
    std::mutex lock;
    std::string strText;
    bool bText = false;
};

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent, bool withCancel)
    : QDialog(parent)
    , pBar(new QProgressBar(this))
{
    setObjectName("ProgressDlg");
    CModalDialog::HelpOnF1(this, [] { return static_cast<UINT>(IDD); });
    setWindowTitle("Read Progress Data");
    Named(pBar, "progress", IDC_PROGRESS_BAR);
    pBar->setTextVisible(false);
    pBar->setRange(0, 100);
    pBar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pBar);
    if (withCancel) {
        pCancel = Named(new QPushButton("Cancel", this), "cancel", Prompt::IdCancel);
        connect(pCancel, &QPushButton::clicked, this, &CProgressDlg::reject);
        layout->addWidget(pCancel, 0, Qt::AlignHCenter);
        setFixedSize(sizeHint().expandedTo(DialogUnitsToPixels(*this, 187, 35)));
    } else {
        setFixedSize(DialogUnitsToPixels(*this, 187, 35));
    }
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetRange(int n)
{
    // A negative range becomes 0, and with a range of 0 to 0 QProgressBar shows a busy indicator.
    pBar->setRange(0, n < 0 ? 0 : n);
    nPos = 0;
    pBar->setValue(0);
}

int CProgressDlg::GetRange() const
{
    return pBar->maximum();
}

void CProgressDlg::SetPos(int pos)
{
    // The position is kept as given and only the bar is limited: with range 10, SetPos(12) fills
    // the bar, GetPos returns 12 and Step goes on to 13.
    nPos = pos;
    pBar->setValue(std::clamp(nPos, 0, pBar->maximum()));
}

void CProgressDlg::Step()
{
    SetPos(nPos + 1);
}

void CProgressDlg::SetText(const std::string& text)
{
    setWindowTitle(QString::fromStdString(text));
}

void CProgressDlg::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

// QDialog::reject is not called, so Escape or the close box cannot hide the window under a running
// job.
void CProgressDlg::reject()
{
    // The window is the job's until it has stopped: a job without Cancel runs to its end.
    if (!pCancel)
        return;
    // The job sees the request at its next step and closes the window itself.
    bCancelled = true;
    pCancel->setEnabled(false);
}

bool CProgressDlg::PressCancel()
{
    if (!pCancel)
        return false;
    reject();
    return true;
}

CEventPacer::CEventPacer(QEventLoop::ProcessEventsFlags flags)
    : eventFlags(flags)
{
    sinceEvents.start();
}

// Event handlers run inside the job's own call to SetRange, SetPos, SetText or Cancelled, so the
// job's data must be consistent at each of these.
void CEventPacer::TakeEvents()
{
    if (sinceEvents.elapsed() < kEventsEveryMs)
        return;
    const EventTurns::Turn turn;
    QCoreApplication::processEvents(eventFlags);
    // Restarted after the events, so the time spent on them does not count towards the next wait.
    sinceEvents.restart();
}

CJobProgress::CJobProgress(const std::string& title, QWidget* parent, bool withCancel)
    : dialog(parent, withCancel)
{
    // Must precede show(), as Qt applies a changed modality only when the window is next shown.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.SetText(title);
    dialog.CentreOnScreen();
    dialog.show();
    // Draws the window at once, since the job may keep the event loop waiting.
    dialog.repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    events.Restart();
}

CJobProgress::~CJobProgress()
{
    QApplication::restoreOverrideCursor();
}

void CJobProgress::SetRange(int range)
{
    dialog.SetRange(range);
    TakeEvents();
}

void CJobProgress::SetPos(int pos)
{
    if (pos != dialog.GetPos())
        dialog.SetPos(pos);
    TakeEvents();
}

void CJobProgress::SetText(const std::string& text)
{
    dialog.SetText(text);
    TakeEvents();
}

bool CJobProgress::Cancelled() const
{
    // Events come first, so a click on Cancel that is already waiting can count in this answer.
    TakeEvents();
    return dialog.Cancelled();
}

void CJobProgress::RunApart(const std::function<void(IProgress&)>& work)
{
    // The lambdas below hold this object and rangeSeen by reference, so Run may return only when
    // the work has ended.
    CSharedProgress shared(dialog.GetRange(), dialog.GetPos());
    unsigned rangeSeen = 0;
    ApartJob::Run([&] { work(shared); },
        [&] {
            shared.ShowIn(dialog, rangeSeen);
            if (dialog.Cancelled())
                shared.bCancelled = true;
        },
        [&shared]() noexcept { shared.bCancelled = true; }, kShowEveryMs);
    // Shows what was reported after the last interval.
    shared.ShowIn(dialog, rangeSeen);
    events.Restart();
}
