#include "app/dialogs/ProgressDlg.h"

#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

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
    pBar->setRange(0, n < 0 ? 0 : n);
    nPos = 0;
    pBar->setValue(0);
}

void CProgressDlg::SetPos(int pos)
{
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

void CProgressDlg::reject()
{
    if (!pCancel) {
        QDialog::reject();
        return;
    }
    // The job sees the request at its next step and closes the window itself.
    bCancelled = true;
    pCancel->setEnabled(false);
}
