/*
 * Edits the name and description of one trial through a pointer the caller owns. The constructor
 * copies the trial's values into the members, UpdateData moves the two texts between members and
 * controls, and OnOK writes everything to the trial. The trial is untouched until OK, so it must
 * outlive the dialog.
 */
#include "app/dialogs/TrialPropDlg.h"

#include "app/dialogs/ProtocolDlg.h"
#include "database/TrialDefinition.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

CTrialPropDlg::CTrialPropDlg(CTrialDefinition* trial, int mode, const CProtocolDlg* protocolDlg, QWidget* parent)
    : CModalDialog(IDD, parent)
    , pTrial(trial)
    , nMode(mode)
    , pProtocolDlg(protocolDlg)
{
    setObjectName("TrialPropDlg");
    setWindowTitle("Trial Properties");
    // A null trial is treated as a new one even in edit mode. Both flags then stay 0, and OnOK
    // writes those zeros to a new trial.
    if (nMode == ModeEdit && trial) {
        strName = GetTrialName(*trial);
        strDescription = GetTrialDescription(*trial);
        nShowAtStart = trial->ShowAtStart;
        nShowAtEnd = trial->ShowAtEnd;
    } else {
        strName = "Trial #";
    }
    pName = Named(new QLineEdit(this), "name", IDC_NAME);
    pName->setMaxLength(kNameChars);
    pDescription = Named(new QPlainTextEdit(this), "description", IDC_DESCRIPTION);
    // The description takes as many characters as its field, like the name's edit.
    connect(pDescription, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = pDescription->toPlainText();
        if (text.size() > kDescriptionChars) {
            QTextCursor cursor = pDescription->textCursor();
            // Replacing the text puts the cursor at the start, so its place is kept first and
            // limited to the new length. With 245 characters the text is cut to 240; a cursor at
            // 243 goes to 240, one at 100 stays there. Setting the text emits textChanged again,
            // but 240 is not over the limit, so that inner call does nothing.
            const int at = std::min(static_cast<int>(cursor.position()), kDescriptionChars);
            pDescription->setPlainText(text.left(kDescriptionChars));
            cursor = pDescription->textCursor();
            cursor.setPosition(at);
            pDescription->setTextCursor(cursor);
        }
    });
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(pName);
    auto* descriptionLabel = new QLabel("D&escription:", this);
    descriptionLabel->setBuddy(pDescription);
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(pName, 0, 1);
    grid->addWidget(descriptionLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(pDescription, 1, 1);
    grid->addLayout(StandardButtons(true), 0, 2, 2, 1);
}

CTrialPropDlg::~CTrialPropDlg() = default;

void CTrialPropDlg::UpdateData(BOOL bSaveAndValidate)
{
    // TRUE reads the controls into the members, FALSE shows the members in the controls.
    if (bSaveAndValidate) {
        strName = pName->text().toStdString();
        strDescription = pDescription->toPlainText().toStdString();
    } else {
        pName->setText(QString::fromStdString(strName));
        pDescription->setPlainText(QString::fromStdString(strDescription));
    }
}

void CTrialPropDlg::OnInitDialog()
{
    UpdateData(FALSE);
    pName->setFocus();
    pName->selectAll();
}

void CTrialPropDlg::OnOK()
{
    UpdateData(TRUE);
    if (pTrial) {
        SetTrialName(*pTrial, strName);
        SetTrialDescription(*pTrial, strDescription);
        // Without a protocol dialog DurationSec is left as it is.
        if (pProtocolDlg)
            pTrial->DurationSec = pProtocolDlg->ChosenDuration();
        pTrial->ShowAtStart = nShowAtStart;
        pTrial->ShowAtEnd = nShowAtEnd;
    }
    accept();
}
