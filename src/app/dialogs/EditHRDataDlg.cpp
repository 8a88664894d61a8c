/*
 * Lists the raw heart rate records of a client and protocol and lets the user pick one to edit or
 * delete. The combos lead to RefreshRecords, which joins the sessions of the main database with
 * the records of the ECG database and stores each record's key in its row. OnRemove and OnOK read
 * that key back from the selected row. After an accepted dialog the caller finds the choice in
 * nECGID, Keys and strTitle.
 */
#include "app/dialogs/EditHRDataDlg.h"

#include "app/dialogs/BuddyLabel.h"
#include "app/dialogs/RecordPickers.h"
#include "app/dialogs/RecordRules.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "display/MyListCtrl.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr const char* kDeleteText = "Are you sure to delete trial ?";
constexpr int kHelpId = 3;
} // namespace

CEditHRDataDlg::CEditHRDataDlg(QWidget* parent, CECGDatabase* ecg)
    : CModalDialog(IDD, parent)
    , pEcg(ecg)
{
    setObjectName("EditHRDataDlg");
    setWindowTitle("Edit heart rate data");
    pClient = Named(new QComboBox(this), "client", IDC_HRDATA_CLIENT);
    pProtocol = Named(new QComboBox(this), "protocol", IDC_HRDATA_PROTOCOL);
    pTrials = Named(new CMyListCtrl(this), "trials", IDC_HRDATA_TRIALS);
    pTrials->setColumnCount(2);
    pTrials->setHeaderLabels({ "Session", "Trial" });
    pTrials->setSelectionMode(QAbstractItemView::SingleSelection);
    pTrials->setMinimumSize(DialogUnitsToPixels(*this, 180, 100));
    // The columns share the list's width, which it has only once the dialog is laid out.
    pTrials->viewport()->installEventFilter(this);
    pTotal = Named(new QLabel(this), "total", IDC_HRDATA_TOTAL);
    pSelected = Named(new QLabel(this), "selected", IDC_HRDATA_SELECTED);
    // QComboBox emits activated for a choice by the user and not for changes made in code. Filling
    // the combos therefore refreshes nothing, and OnInitDialog calls RefreshRecords itself.
    connect(pClient, &QComboBox::activated, this, &CEditHRDataDlg::RefreshRecords);
    connect(pProtocol, &QComboBox::activated, this, &CEditHRDataDlg::RefreshRecords);
    connect(pTrials, &QTreeWidget::itemSelectionChanged, this, &CEditHRDataDlg::OnClickList);
    // A double click takes the same way as the Edit button, including its check for a selected
    // row.
    connect(pTrials, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });

    pEdit = Button("Edit", "ok", Prompt::IdOk, &CEditHRDataDlg::OnOK);
    pEdit->setDefault(true);
    pRemove = Button("Remove raw data", "remove", IDC_HRDATA_REMOVE, &CEditHRDataDlg::OnRemove);
    QPushButton* close = Button("Close", "cancel", Prompt::IdCancel, &CEditHRDataDlg::OnCancel);
    QPushButton* help = Button("Help", "help", kHelpId, &CEditHRDataDlg::OnNoHelp);

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel("Total Trials in Database: ", this), 0, 0);
    counts->addWidget(pTotal, 0, 1);
    counts->addWidget(new QLabel("Selected Client/Protocol Trials:", this), 1, 0);
    counts->addWidget(pSelected, 1, 1);
    counts->setColumnStretch(2, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(pEdit);
    buttons->addWidget(close);
    buttons->addWidget(help);
    buttons->addSpacing(12);
    buttons->addWidget(pRemove);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(BuddyLabel(this, "&Client:", pClient), 0, 0);
    grid->addWidget(pClient, 1, 0);
    grid->addWidget(BuddyLabel(this, "&Protocol:", pProtocol), 2, 0);
    grid->addWidget(pProtocol, 3, 0);
    grid->addWidget(BuddyLabel(this, "&Select trial to edit:", pTrials), 4, 0);
    grid->addWidget(pTrials, 5, 0);
    grid->addLayout(counts, 6, 0);
    grid->addLayout(buttons, 0, 1, 7, 1);
}

CEditHRDataDlg::~CEditHRDataDlg()
{
    // The child widgets are deleted by the QWidget destructor, when this class's part of the
    // object is already gone. The filter is taken off while pTrials and the override still exist.
    pTrials->viewport()->removeEventFilter(this);
}

bool CEditHRDataDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pTrials->viewport() && event->type() == QEvent::Resize)
        SizeColumns();
    // The resize event still goes on to the base class and the viewport; the columns are only
    // adjusted on the way.
    return CModalDialog::eventFilter(watched, event);
}

void CEditHRDataDlg::SizeColumns()
{
    // "Session" two thirds, "Trial" one third.
    const int width = pTrials->viewport()->width();
    pTrials->setColumnWidth(0, width * 2 / 3);
    // The second column takes the remainder, so rounding loses no pixel: a width of 200 gives 133
    // and 67.
    pTrials->setColumnWidth(1, width - width * 2 / 3);
}

void CEditHRDataDlg::OnInitDialog()
{
    FillProtocolCombo(*pProtocol, theApp.curProtocol.ProtocolRecID);
    if (theApp.Database)
        FillClientCombo(*pClient, *theApp.Database, theApp.curClient.ClientRecID);
    else
        pClient->clear();
    // Both combos must be filled first, because RefreshRecords reads the chosen IDs from them.
    RefreshRecords();
    pTrials->setFocus();
}

void CEditHRDataDlg::RefreshRecords()
{
    const int client = ComboIdOf(*pClient);
    const int protocol = ComboIdOf(*pProtocol);
    // Without both the list keeps what it shows.
    if (client != 0 && protocol != 0) {
        // Clearing and filling would otherwise emit selection changes and run OnClickList on a
        // half-built list. The buttons are set by hand at the end for the same reason.
        const QSignalBlocker quiet(pTrials);
        pTrials->clear();
        pTrials->setColumnCount(2);
        SizeColumns();
        std::vector<CSessionRecord> sessions;
        std::vector<EcgTrialRef> records;
        // Either database may be absent; its vector then stays empty and the rows are built from
        // what the other one gave.
        if (theApp.Database)
            theApp.Database->GetSessionList(client, protocol, sessions);
        if (pEcg)
            pEcg->GetECGIds(client, protocol, records);
        int row = 0;
        for (const RecordRules::HrDataRow& r : RecordRules::HrDataRows(sessions, records)) {
            // The record's key travels as the item data of the row, so later steps need no list of
            // keys beside the control.
            pTrials->SetItemText(row, 0, QString::fromStdString(r.session), static_cast<DWORD>(r.ECGID));
            pTrials->SetItemText(row, 1, QString::fromStdString(r.trial));
            ++row;
        }
    }
    // This counts the rows on show, while the total below covers the whole ECG database and is 0
    // without one.
    strSelectedTrials = std::to_string(pTrials->GetItemCount());
    strTotalTrials = std::to_string(pEcg ? pEcg->GetECGCount() : 0);
    pSelected->setText(QString::fromStdString(strSelectedTrials));
    pTotal->setText(QString::fromStdString(strTotalTrials));
    pEdit->setEnabled(false);
    pRemove->setEnabled(false);
}

void CEditHRDataDlg::OnClickList()
{
    const bool chosen = pTrials->GetSelectedIndex() >= 0;
    pEdit->setEnabled(chosen);
    pRemove->setEnabled(chosen);
}

// Deletes the selected record after a confirmation; any answer but Yes leaves it alone.
void CEditHRDataDlg::OnRemove()
{
    const int row = pTrials->GetSelectedIndex();
    if (row < 0 || !pEcg)
        return;
    if (Prompt::Show(kDeleteText, "", Prompt::YesNo, Prompt::NoIcon) != Prompt::IdYes)
        return;
    pEcg->DeleteECG(static_cast<int>(pTrials->GetItemData(row)));
    // The rows are read again instead of dropping one, so the list and both counts show what the
    // databases now hold.
    RefreshRecords();
}

void CEditHRDataDlg::OnOK()
{
    const int row = pTrials->GetSelectedIndex();
    // Without a selected row the dialog stays open, so an accepted dialog always comes with a key.
    if (row < 0)
        return;
    nECGID = static_cast<int>(pTrials->GetItemData(row));
    // The keys are emptied first, so those of an earlier choice do not survive when there is no
    // ECG database to ask.
    Keys = {};
    if (pEcg)
        pEcg->GetECGInfo(nECGID, Keys);
    strTitle = "Session: " + pTrials->GetItemText(row, 0).toStdString()
        + "  Trial: " + pTrials->GetItemText(row, 1).toStdString();
    accept();
}
