/*
 * Asks whether edited trial data go into the client's record and hands the answer back as the
 * dialog's result code: IdYes, IdNo or IdCancel. The constructor builds the form and connects the
 * buttons. Yes and No copy the check box into bKeepEditable before closing, while Cancel leaves
 * that member as it was. Nothing is stored here; acting on the code and the flag is up to the
 * caller.
 */
#include "app/SaveEditedDlg.h"

#include "app/DialogParts.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CSaveEditedDlg::CSaveEditedDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("SaveEditedDlg");
    setWindowTitle("Save Session Data");
    ctlKeepEditable = new QCheckBox("Keep this trial data editable.", this);
    ctlKeepEditable->setObjectName("keepEditable");
    ctlKeepEditable->setProperty("controlId", IDC_KEEP_EDITABLE);
    // The member is read just once, here: setting it after construction does not move the box, and
    // Yes or No would overwrite it.
    ctlKeepEditable->setChecked(bKeepEditable != 0);

    auto* body = new QVBoxLayout;
    body->addWidget(DialogText(this, "Save edited data to permanent client record?"));
    body->addWidget(DialogText(this, "Click 'Yes' to save data."));
    body->addWidget(DialogText(this, "Click 'No' to quit edit mode without saving edited data."));
    body->addWidget(DialogText(this, "Click 'Cancel' to stay here."));
    body->addWidget(ctlKeepEditable);
    body->addWidget(DialogText(this,
        "Clear this box to make the edit final: the trial's raw data are then removed and their disk space "
        "released."));
    QPushButton* yes = DialogButton(this, "&Yes", "yes", Prompt::IdYes);
    yes->setDefault(true);
    QPushButton* no = DialogButton(this, "&No", "no", Prompt::IdNo);
    QPushButton* cancel = DialogButton(this, "Cancel", "cancel", Prompt::IdCancel);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { yes, no, cancel, HelpButton(this, IDD) })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, &CSaveEditedDlg::OnYes);
    connect(no, &QPushButton::clicked, this, &CSaveEditedDlg::OnNo);
    connect(cancel, &QPushButton::clicked, this, &CSaveEditedDlg::reject);
}

CSaveEditedDlg::~CSaveEditedDlg() = default;

void CSaveEditedDlg::OnYes()
{
    bKeepEditable = ctlKeepEditable->isChecked() ? TRUE : FALSE;
    done(Prompt::IdYes);
}

void CSaveEditedDlg::OnNo()
{
    bKeepEditable = ctlKeepEditable->isChecked() ? TRUE : FALSE;
    done(Prompt::IdNo);
}

// Qt also routes Escape and the window's close button here, so they end with IdCancel instead of
// the base class's Rejected.
void CSaveEditedDlg::reject()
{
    done(Prompt::IdCancel);
}
