// The main frame as the receiver of the device detection program's reply.
#include "app/MainFrame.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/DevHelper.h"
#include "acquisition/FakeDevices.h"
#include "context/ZelApp.h"
#include "platform/CopyDataEvent.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(MainFrame, TheDetectionReplyArrivesAsAnEventAndEndsTheSearch)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    CAcquisitionWnd& acq = theApp.AcqWnd.Create();
    {
        CMainFrame frame;
        acq.SetDeviceType(5);
        // The reply re-enters Run Session, which needs a protocol with trials.
        prompt.Expect("No trials found in the selected protocol.");
        QCoreApplication::postEvent(&frame, new CopyDataEvent(CDevHelper::kReplyId, ReplyBytes(3, 1, 0)));
        QCoreApplication::processEvents();
        EXPECT_EQ(acq.GetDeviceType(), 3);
        EXPECT_EQ(acq.bSkipCalibration, 1);
        EXPECT_EQ(frame.bSearchDevices, 0);

        // A reply of the simulator starts nothing and says why; other blocks are ignored.
        CMainFrame second;
        prompt.Expect("No sensor detected.", Prompt::IdOk, Prompt::Stop);
        QCoreApplication::postEvent(&second, new CopyDataEvent(CDevHelper::kReplyId, ReplyBytes(5, 0, 0)));
        QCoreApplication::postEvent(&second, new CopyDataEvent(7, ReplyBytes(2, 0, 0)));
        QCoreApplication::processEvents();
        EXPECT_EQ(acq.GetDeviceType(), 5);
        EXPECT_EQ(second.bSearchDevices, 1);
        EXPECT_EQ(theApp.bAutoSearchHardware, 1);
    }
    theApp.AcqWnd.reset();
}

} // namespace
