/*
 * Asks whether a session is closed for good or resumed later, and leaves the answer in nChoice.
 * OnOK is the one place that reads the buttons, so closing the dialog another way keeps the value
 * set before.
 */
#include "app/dialogs/EndSessionDlg.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CEndSessionDlg::CEndSessionDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("EndSessionDlg");
    setWindowTitle("End Session Options");
    auto* group = new QGroupBox("Select how to terminate this session", this);
    ctlComplete = Named(
        new QRadioButton("This session is complete and will be permanently closed", group), "complete", IDC_CHOICE);
    ctlResume = Named(
        new QRadioButton("This session will be resumed next time to continue current protocol", group), "resume", 0);
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(ctlComplete);
    choices->addWidget(ctlResume);
    // One button is checked from the start, so OnOK can test ctlResume alone and take everything
    // else as complete.
    ctlComplete->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    QBoxLayout* buttons = StandardButtons(false);
    layout->addLayout(buttons);
    // The template's Cancel is hidden and disabled; so is Help, which it does not have.
    for (const char* name : { "cancel", "help" })
        if (auto* b = findChild<QPushButton*>(name)) {
            // Disabling comes on top of hiding, and a name without a button is skipped.
            b->setEnabled(false);
            b->hide();
        }
}

CEndSessionDlg::~CEndSessionDlg() = default;

void CEndSessionDlg::OnOK()
{
    nChoice = ctlResume->isChecked() ? kResume : kComplete;
    accept();
}
