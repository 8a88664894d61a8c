/*
 * Tells the user in a wrapped text that ECG electrodes came off, with OK as its one button and the
 * default, and leaves the handling of OK to the base class, having no state of its own.
 */
#include "app/dialogs/ElectrodeOffDlg.h"

#include "platform/Prompt.h"

#include <QLabel>
#include <QVBoxLayout>

CElectrodeOffDlg::CElectrodeOffDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("ElectrodeOffDlg");
    setWindowTitle(QString());
    auto* text
        = Named(new QLabel("One or more ECG electrodes fell off. Please fix it and click OK to restart trial.", this),
            "text", -1);
    text->setWordWrap(true);
    QPushButton* ok = Button("OK", "ok", Prompt::IdOk, &CElectrodeOffDlg::OnOK);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

CElectrodeOffDlg::~CElectrodeOffDlg() = default;
