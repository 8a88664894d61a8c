/*
 * Shows the status text and progress of a database conversion in a window that draws itself
 * without the event loop. The first SetRange brings up the window and the wait cursor, later calls
 * repaint it, and the destructor gives the cursor back.
 */
#include "app/dialogs/DbConvertDlg.h"

#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

CDbConvertDlg::CDbConvertDlg(QWidget* parent)
    : QDialog(parent)
    , ctlProgress(new QProgressBar(this))
    , pStatus(new QLabel(this))
{
    setObjectName("DbConvertDlg");
    CModalDialog::HelpOnF1(this, [] { return static_cast<UINT>(IDD); });
    setWindowTitle("Database Conversion");
    pStatus->setObjectName("status");
    pStatus->setProperty("controlId", IDC_CONVERT_STATUS);
    pStatus->setAlignment(Qt::AlignCenter);
    ctlProgress->setObjectName("progress");
    ctlProgress->setProperty("controlId", IDC_CONVERT_PROGRESS);
    ctlProgress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pStatus);
    layout->addWidget(ctlProgress);
    setFixedSize(DialogUnitsToPixels(*this, 186, 42));
}

CDbConvertDlg::~CDbConvertDlg()
{
    // Qt stacks override cursors, so one is taken off only if this window put one on.
    if (bWaitCursor)
        QApplication::restoreOverrideCursor();
}

void CDbConvertDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (!bSaveAndValidate)
        pStatus->setText(QString::fromStdString(strStatus));
}

void CDbConvertDlg::SetRange(int range)
{
    ctlProgress->setRange(0, range < 0 ? 0 : range);
    ctlProgress->setValue(0);
    if (!isVisible()) {
        // The flag keeps it to one cursor even if the window is hidden and shown again, which
        // matches the single restore in the destructor.
        if (!bWaitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        bWaitCursor = true;
        show();
    }
    Paint();
}

void CDbConvertDlg::SetPos(int pos)
{
    // QProgressBar ignores a value outside its range, so a position past the end is clamped to
    // fill the bar instead of leaving it where it was.
    ctlProgress->setValue(std::clamp(pos, ctlProgress->minimum(), ctlProgress->maximum()));
    Paint();
}

int CDbConvertDlg::GetPos() const
{
    return ctlProgress->value();
}

void CDbConvertDlg::SetText(const std::string& text)
{
    strStatus = text;
    UpdateData(FALSE);
    Paint();
}

// The upgrade does not return to the event loop while it runs: the window is painted now.
void CDbConvertDlg::Paint()
{
    if (isVisible())
        repaint();
}
