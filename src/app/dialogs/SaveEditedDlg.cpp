/*
 * Asks what is to become of edited trial data and hands the answer back as the result code of the
 * dialog. The constructor builds the window and ties each button to its handler; the Yes and No
 * handlers copy the checkbox into bKeepEditable before they end the dialog, so a caller reads the
 * result code and that field together. Nothing is saved or released here.
 */
#include "app/dialogs/SaveEditedDlg.h"

#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CSaveEditedDlg::CSaveEditedDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("SaveEditedDlg");
    setWindowTitle("Save Session Data");
    ctlKeepEditable = Named(new QCheckBox("Keep this trial data editable.", this), "keepEditable", IDC_KEEP_EDITABLE);
    // The member initializer has run by now, so the box starts ticked; a value set in
    // bKeepEditable after construction does not reach it.
    ctlKeepEditable->setChecked(bKeepEditable != 0);
    auto* body = new QVBoxLayout;
    for (const char* text : { "Save edited data to permanent client record?", "Click 'Yes' to save data.",
             "Click 'No' to quit edit mode without saving edited data.", "Click 'Cancel' to stay here." })
        body->addWidget(new QLabel(text, this));
    body->addWidget(ctlKeepEditable);
    for (const char* text : { "If you decide that current editing is final, clear the above checkbox.",
             "The trial data will no longer be editable, but a lot of disk space will be released." })
        body->addWidget(new QLabel(text, this));
    QPushButton* yes = Button("&Yes", "yes", Prompt::IdYes, &CSaveEditedDlg::OnYes);
    yes->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(yes);
    buttons->addWidget(Button("&No", "no", Prompt::IdNo, &CSaveEditedDlg::OnNo));
    buttons->addWidget(Button("Cancel", "cancel", Prompt::IdCancel, &CSaveEditedDlg::OnCancel));
    buttons->addWidget(Button("Help", "help", static_cast<int>(ID_HELP), &CSaveEditedDlg::OnHelp));
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

CSaveEditedDlg::~CSaveEditedDlg() = default;

void CSaveEditedDlg::OnYes()
{
    bKeepEditable = ctlKeepEditable->isChecked() ? TRUE : FALSE;
    EndDialog(Prompt::IdYes);
}

void CSaveEditedDlg::OnNo()
{
    bKeepEditable = ctlKeepEditable->isChecked() ? TRUE : FALSE;
    EndDialog(Prompt::IdNo);
}

void CSaveEditedDlg::OnCancel()
{
    // The box is not read on this path, so bKeepEditable keeps its earlier value whatever was
    // ticked.
    EndDialog(Prompt::IdCancel);
}
