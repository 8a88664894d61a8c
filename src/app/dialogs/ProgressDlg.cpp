#include "app/dialogs/ProgressDlg.h"

#include "platform/gui/DialogUnits.h"

#include <QProgressBar>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget* parent)
    : QDialog(parent)
    , pBar(new QProgressBar(this))
{
    setObjectName("ProgressDlg");
    setWindowTitle("Read Progress Data");
    pBar->setObjectName("progress");
    pBar->setProperty("controlId", IDC_PROGRESS_BAR);
    pBar->setTextVisible(false);
    pBar->setRange(0, 100);
    pBar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pBar);
    setFixedSize(DialogUnitsToPixels(*this, 187, 35));
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetRange(int n)
{
    pBar->setRange(0, n < 0 ? 0 : n);
    nPos = 0;
    pBar->setValue(0);
}

void CProgressDlg::Step()
{
    ++nPos;
    pBar->setValue(std::min(nPos, pBar->maximum()));
}
