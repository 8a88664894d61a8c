/*
 * Lets the user pick a protocol and see its trials: opening fills the list and marks the
 * application's current protocol, and each change of row records that row's id and reloads the
 * trial names from the database.
 */
#include "app/dialogs/ProtocolTrialDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

CProtocolTrialDlg::CProtocolTrialDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("ProtocolTrialDlg");
    setWindowTitle("Protocol");
    pProtocols = Named(new QListWidget(this), "protocols", IDC_PROTOCOLS);
    pTrial = Named(new QComboBox(this), "trial", IDC_TRIAL);
    auto* protocolsLabel = new QLabel("&Select Protocol:", this);
    protocolsLabel->setBuddy(pProtocols);
    auto* trialLabel = new QLabel("Trial:", this);
    trialLabel->setBuddy(pTrial);
    connect(pProtocols, &QListWidget::currentRowChanged, this, &CProtocolTrialDlg::OnSelectProtocol);
    auto* grid = new QGridLayout(this);
    grid->addWidget(protocolsLabel, 0, 0);
    grid->addWidget(pProtocols, 1, 0);
    grid->addWidget(trialLabel, 2, 0);
    grid->addWidget(pTrial, 3, 0);
    grid->addLayout(StandardButtons(true), 0, 1, 4, 1);
}

CProtocolTrialDlg::~CProtocolTrialDlg() = default;

void CProtocolTrialDlg::OnInitDialog()
{
    // Filling and marking would otherwise run OnSelectProtocol through currentRowChanged, with a
    // database read each time; the one call at the end does it once.
    const QSignalBlocker quiet(pProtocols);
    FillProtocolList(*pProtocols);
    for (int i = 0; i < pProtocols->count(); ++i)
        if (RecordIdOf(pProtocols->item(i)) == theApp.curProtocol.ProtocolRecID)
            pProtocols->setCurrentRow(i);
    OnSelectProtocol();
}

void CProtocolTrialDlg::OnSelectProtocol()
{
    // Cleared before the early return, so with no current row no trials are shown, while
    // nProtocolRecID keeps its earlier value (0 at first).
    pTrial->clear();
    const QListWidgetItem* chosen = pProtocols->currentItem();
    if (!chosen)
        return;
    // Taken before the read: without a database, or when the read fails, the id still stands and
    // the trial box stays empty.
    nProtocolRecID = RecordIdOf(chosen);
    CProtocolRecord protocol;
    if (theApp.Database && theApp.Database->GetProtocol(static_cast<int>(nProtocolRecID), &protocol))
        for (const CTrialDefinition& t : protocol.Trials)
            pTrial->addItem(QString::fromStdString(GetTrialName(t)));
}
