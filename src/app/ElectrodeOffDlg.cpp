/*
 * Stacks one text over one OK button; OK only closes the dialog as accepted, and what follows is
 * up to the code that ran it.
 */
#include "app/ElectrodeOffDlg.h"

#include "app/DialogParts.h"
#include "platform/Prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CElectrodeOffDlg::CElectrodeOffDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ElectrodeOffDlg");
    setWindowTitle(QString());
    QPushButton* ok = DialogButton(this, "OK", "ok", Prompt::IdOk);
    // DialogButton turns auto-default off, so Enter reaches OK only through this call.
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        DialogText(this, "One or more ECG electrodes fell off. Please fix it and click OK to restart trial.", "text"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CElectrodeOffDlg::~CElectrodeOffDlg() = default;
