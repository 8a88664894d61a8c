/*
 * Drives the two progress windows directly and through the IProgress interface, then reads the
 * outcome back from the Qt widgets, which are found by object name. Position, text and visibility
 * are compared right after the calls that change them, so the order of the calls within a test
 * matters.
 */
#include "app/dialogs/DbConvertDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ProgressDlg, CountsItsStepsWithinTheRange)
{
    CProgressDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Read Progress Data");
    EXPECT_EQ(dlg.size(), DialogUnitsToPixels(dlg, 187, 35));
    auto* bar = dlg.findChild<QProgressBar*>("progress");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->property("controlId").toInt(), IDC_PROGRESS_BAR);
    dlg.SetRange(3);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 3);
    // Two steps from 0 in a range of 3 give 2, in the dialog's own counter and in the bar alike.
    dlg.Step();
    dlg.Step();
    EXPECT_EQ(dlg.nPos, 2);
    EXPECT_EQ(bar->value(), 2);
    // These steps ask for 3 and then 4; only the bar is checked for stopping at 3, not nPos.
    dlg.Step();
    dlg.Step();
    EXPECT_EQ(bar->value(), 3) << "a step past the range stays at its end";
    // A new range starts the count over, so the four steps taken before do not carry into it.
    dlg.SetRange(10);
    EXPECT_EQ(dlg.nPos, 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST(ProgressDlg, AsAJobsProgressWithAndWithoutCancel)
{
    CProgressDlg plain;
    IProgress& job = plain;
    EXPECT_FALSE(plain.findChild<QPushButton*>("cancel")) << "the progress summary's window has no Cancel";
    job.SetText("Compact....");
    EXPECT_EQ(plain.windowTitle(), "Compact....");
    job.SetRange(11);
    // SetPos and Step work on one position: 4, then one step, is 5.
    job.SetPos(4);
    job.Step();
    EXPECT_EQ(job.GetPos(), 5);
    EXPECT_EQ(plain.findChild<QProgressBar*>("progress")->value(), 5);
    EXPECT_FALSE(job.Cancelled());

    CProgressDlg stoppable(nullptr, true);
    // The window has to be shown first, or the check that it is still visible after the click
    // could not hold.
    stoppable.show();
    auto* cancel = stoppable.findChild<QPushButton*>("cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->property("controlId").toInt(), Prompt::IdCancel);
    EXPECT_FALSE(stoppable.Cancelled());
    // click() runs the button's handler before it returns, so the flag can be read at once.
    cancel->click();
    EXPECT_TRUE(stoppable.Cancelled());
    EXPECT_TRUE(stoppable.isVisible()) << "the job closes the window once it has stopped";
    EXPECT_FALSE(cancel->isEnabled());
}

TEST(DbConvertDlg, ShowsItsStatusAfterTheDataExchange)
{
    CDbConvertDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Database Conversion");
    EXPECT_EQ(dlg.size(), DialogUnitsToPixels(dlg, 186, 42));
    auto* status = dlg.findChild<QLabel*>("status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(dlg.strStatus.empty());
    EXPECT_EQ(status->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    dlg.strStatus = "Converting table Session...";
    // Setting the member alone leaves the label as it was; UpdateData(FALSE) carries it over.
    EXPECT_TRUE(status->text().isEmpty());
    dlg.UpdateData(FALSE);
    EXPECT_EQ(status->text(), "Converting table Session...");
    dlg.ctlProgress->setRange(0, 12);
    dlg.ctlProgress->setValue(5);
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progress")->value(), 5);
}

TEST(DbConvertDlg, AsTheUpgradesProgressItShowsItselfWithTheWaitCursorUntilItGoes)
{
    {
        // The inner block ends the dialog's life before the last check, which looks at what its
        // destructor leaves behind.
        CDbConvertDlg dlg;
        IProgress& job = dlg;
        EXPECT_FALSE(dlg.isVisible());
        job.SetRange(5);
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        job.SetPos(2);
        job.SetText("Primary Data");
        EXPECT_EQ(dlg.findChild<QLabel*>("status")->text(), "Primary Data");
        EXPECT_EQ(job.GetPos(), 2);
        // 9 lies past the range of 5, so the bar ends at 5.
        job.SetPos(9);
        EXPECT_EQ(dlg.ctlProgress->value(), 5);
        EXPECT_FALSE(job.Cancelled());
    }
    // Qt stacks override cursors, so a null here means that each one set was also taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
