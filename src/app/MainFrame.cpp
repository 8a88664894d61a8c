#include "app/MainFrame.h"

#include "acquisition/DevHelper.h"
#include "app/AppState.h"
#include "app/CloseRules.h"
#include "app/ZelApp.h"
#include "app/ZelDoc.h"
#include "platform/CopyDataEvent.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

CMainFrame::CMainFrame()
{
    setObjectName("MainFrame");
    setWindowTitle("ZEL");
    theApp.m_pMainWnd = this;
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("E&xit", [] { theApp.OnAppExit(); });
}

CMainFrame::~CMainFrame()
{
    if (theApp.m_pMainWnd == this)
        theApp.m_pMainWnd = nullptr;
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == CopyDataEvent::kType) {
        OnCopyData(*static_cast<CopyDataEvent*>(e));
        return true;
    }
    return QMainWindow::event(e);
}

BOOL CMainFrame::OnCopyData(const CopyDataEvent& data)
{
    DevHelperReply reply;
    if (!CDevHelper::ReadReply(data, &reply))
        return FALSE;
    if (ApplyDevHelperReply(reply))
        bSearchDevices = 0;
    return TRUE;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!theApp.bExiting) {
        if (!FrameAllowsClose(theApp.nToolbarId, AppState::AnyTrialStored(), theApp.bOnlineRunning != 0)) {
            Prompt::Show(kQuitWhileRunningText, "", Prompt::Ok);
            return;
        }
        // The exit closes the frame again, once this close has returned.
        QMetaObject::invokeMethod(this, [] { theApp.OnAppExit(); }, Qt::QueuedConnection);
        return;
    }
    if (theApp.pDoc) {
        if (!theApp.pDoc->SaveModified())
            return;
        theApp.pDoc->OnCloseDocument();
    }
    event->accept();
    QApplication::quit();
}
