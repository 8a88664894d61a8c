/*
 * Lets the user pick a protocol from a sorted list and passes its record id to the rest of the
 * application. OnInitDialog fills the list, and OnOK turns the chosen item back into an id, which
 * it stores in the dialog and in theApp before accepting. Without a chosen item OnOK reports this
 * and keeps the dialog open.
 */
#include "app/dialogs/SelectProtocolDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

CSelectProtocolDlg::CSelectProtocolDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("SelectProtocolDlg");
    setWindowTitle("Protocols");
    pProtocols = Named(new QListWidget(this), "protocols", IDC_PROTOCOLS);
    pProtocols->setSortingEnabled(true);
    auto* label = new QLabel("Select protocol from the list:", this);
    label->setBuddy(pProtocols);
    auto* buttons = StandardButtons(true);
    // The Help button is looked up by object name, so this must come after StandardButtons.
    if (auto* help = findChild<QPushButton*>("help"))
        help->setText("&Help");
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(pProtocols, 1, 0);
    grid->addLayout(buttons, 0, 1, 2, 1);
}

CSelectProtocolDlg::~CSelectProtocolDlg() = default;

void CSelectProtocolDlg::OnInitDialog()
{
    FillProtocolList(*pProtocols);
    pProtocols->setFocus();
}

void CSelectProtocolDlg::OnOK()
{
    const QListWidgetItem* chosen = ChosenItem(*pProtocols);
    if (!chosen) {
        Prompt::Show(std::string(LoadString(IDS_PROTOCOL_NOT_SELECTED)), "", Prompt::Ok, Prompt::Stop);
        return;
    }
    nProtocolRecID = RecordIdOf(chosen);
    theApp.nProtocolRecID = nProtocolRecID;
    accept();
}
