#include "app/dialogs/DbConvertDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "platform/gui/DialogUnits.h"

#include <QLabel>
#include <QProgressBar>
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
    dlg.Step();
    dlg.Step();
    EXPECT_EQ(dlg.nPos, 2);
    EXPECT_EQ(bar->value(), 2);
    dlg.Step();
    dlg.Step();
    EXPECT_EQ(bar->value(), 3) << "a step past the range stays at its end";
    dlg.SetRange(10);
    EXPECT_EQ(dlg.nPos, 0);
    EXPECT_EQ(bar->value(), 0);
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
    EXPECT_TRUE(status->text().isEmpty());
    dlg.UpdateData(FALSE);
    EXPECT_EQ(status->text(), "Converting table Session...");
    dlg.ctlProgress->setRange(0, 12);
    dlg.ctlProgress->setValue(5);
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progress")->value(), 5);
}
