#include "app/dialogs/DbConvertDlg.h"

#include "platform/gui/DialogUnits.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CDbConvertDlg::CDbConvertDlg(QWidget* parent)
    : QDialog(parent)
    , ctlProgress(new QProgressBar(this))
    , pStatus(new QLabel(this))
{
    setObjectName("DbConvertDlg");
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

CDbConvertDlg::~CDbConvertDlg() = default;

void CDbConvertDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (!bSaveAndValidate)
        pStatus->setText(QString::fromStdString(strStatus));
}
