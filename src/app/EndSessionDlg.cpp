/*
 * Offers two radio buttons and hands the answer back in nChoice. The constructor sets the buttons
 * from nChoice and OnOK writes it back, so the caller reads it after the dialog has closed;
 * closing without OK leaves it as it was.
 */
#include "app/EndSessionDlg.h"

#include "app/DialogParts.h"
#include "platform/Prompt.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CEndSessionDlg::CEndSessionDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("EndSessionDlg");
    setWindowTitle("End Session Options");
    auto* group = new QGroupBox("Select how to terminate this session", this);
    ctlComplete = new QRadioButton("This session is complete and will be permanently closed", group);
    ctlComplete->setObjectName("complete");
    ctlComplete->setProperty("controlId", IDC_CHOICE);
    ctlResume = new QRadioButton("This session will be resumed next time to continue current protocol", group);
    ctlResume->setObjectName("resume");
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(ctlComplete);
    choices->addWidget(ctlResume);
    // nChoice still has its initial kComplete here, so "complete" starts checked; setting nChoice
    // after construction does not move the buttons.
    ctlComplete->setChecked(nChoice == kComplete);
    ctlResume->setChecked(nChoice == kResume);

    QPushButton* ok = DialogButton(this, "OK", "ok", Prompt::IdOk);
    ok->setDefault(true);
    // The template's Cancel is hidden and disabled.
    QPushButton* cancel = DialogButton(this, "Cancel", "cancel", Prompt::IdCancel);
    cancel->setEnabled(false);
    cancel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &CEndSessionDlg::OnOK);
}

CEndSessionDlg::~CEndSessionDlg() = default;

void CEndSessionDlg::OnOK()
{
    // Stored before accept() ends the dialog. Anything but a checked "resume" counts as kComplete.
    nChoice = ctlResume->isChecked() ? kResume : kComplete;
    accept();
}
