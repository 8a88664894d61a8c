/*
 * Chooses a stored session by client and protocol and makes it the application's current one. Each
 * change of client or protocol updates nClientRecID or nProtocolRecID and refills the list through
 * FillSessions, which also resets the buttons; selecting a session then decides which of them may
 * be used. With bContinueMode set the dialog lists open sessions and can close them, otherwise it
 * can remove a session or store editable data for it. OnOK loads the records, sets the ids in
 * theApp and calls selectionMade before it accepts.
 */
#include "app/dialogs/ViewSessionDlg.h"

#include "analysis/SessionData.h"
#include "app/dialogs/BuddyLabel.h"
#include "app/dialogs/RecordPickers.h"
#include "app/dialogs/RecordRules.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "display/SessionInHand.h"
#include "platform/Prompt.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>

namespace {

constexpr const char* kMakeEditableText = "Make session editable";
constexpr const char* kCloseText = "Close as completed";
constexpr int kSessionChosenCode = 180004;
constexpr int kSelectionMadeCode = 180005;

} // namespace

// Removes the session's rows and tells the user the outcome in either case, so a caller has no
// message of its own to show. FALSE means the removal was refused; a reason, if there is one, is
// added below the general text.
BOOL RemoveSessionAndSay(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session)
{
    std::string reason;
    if (!RemoveSessionRows(database, ecg, session, reason)) {
        std::string text(LoadString(IDS_CANNOT_DELETE_SESSION));
        if (!reason.empty())
            text += "\n\n" + reason;
        Prompt::Show(text, "", Prompt::Ok);
        return FALSE;
    }
    Prompt::Show(std::string(LoadString(IDS_SESSION_DELETED)), "", Prompt::Ok);
    return TRUE;
}

CViewSessionDlg::CViewSessionDlg(QWidget* parent, ViewSessionServices services)
    : CModalDialog(IDD, parent)
    , bRewriteTime(theApp.bRewriteTime)
    , Services(std::move(services))
{
    setObjectName("ViewSessionDlg");
    setWindowTitle("View Session");
    pClient = Named(new QComboBox(this), "client", IDC_VIEW_CLIENT);
    pProtocol = Named(new QComboBox(this), "protocol", IDC_VIEW_PROTOCOL);
    // The width follows a fixed 30 characters instead of the longest client name, which could
    // stretch the dialog.
    pClient->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pClient->setMinimumContentsLength(30);
    pSessions = Named(new QListWidget(this), "sessions", IDC_SESSIONS);
    pRewriteTime = Named(new QCheckBox(this), "rewriteTime", IDC_REWRITE_TIME);
    pRewriteTime->setEnabled(false);
    connect(pClient, &QComboBox::activated, this, &CViewSessionDlg::OnSelectClient);
    connect(pProtocol, &QComboBox::activated, this, &CViewSessionDlg::OnSelectProtocol);
    connect(pSessions, &QListWidget::itemSelectionChanged, this, &CViewSessionDlg::OnSelectSession);
    connect(pSessions, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* buttons = StandardButtons(true);
    // StandardButtons creates the OK button, so it can only be found after that call. The pointer
    // is kept because OK is enabled only while a session is selected.
    pOk = findChild<QPushButton*>("ok");
    pSessionButton = Button(kMakeEditableText, "editable", IDC_EDITABLE, &CViewSessionDlg::OnSessionButton);
    pRemove = Button("&Remove", "remove", IDC_REMOVE, &CViewSessionDlg::OnRemove);
    pNewSession = Button("New session", "newSession", IDC_NEW_SESSION, &CViewSessionDlg::OnNewSession);
    buttons->insertWidget(3, pSessionButton);
    buttons->insertWidget(4, pRemove);
    buttons->insertWidget(5, pNewSession);

    auto* grid = new QGridLayout(this);
    grid->addWidget(BuddyLabel(this, "&Client:", pClient), 0, 0);
    grid->addWidget(pClient, 1, 0);
    grid->addWidget(BuddyLabel(this, "&Protocol:", pProtocol), 2, 0);
    grid->addWidget(pProtocol, 3, 0);
    grid->addWidget(BuddyLabel(this, "&Select Session:", pSessions), 4, 0);
    grid->addWidget(pSessions, 5, 0);
    grid->addWidget(pRewriteTime, 6, 0);
    grid->addLayout(buttons, 0, 1, 7, 1);
}

CViewSessionDlg::~CViewSessionDlg() = default;

void CViewSessionDlg::OnInitDialog()
{
    pNewSession->hide();
    pRewriteTime->setChecked(bRewriteTime != 0);

    if (theApp.Database) {
        FillProtocolComboOf(*pProtocol, *theApp.Database, theApp.curProtocol.ProtocolRecID);
        FillClientCombo(*pClient, *theApp.Database, theApp.curClient.ClientRecID);
    } else {
        pProtocol->clear();
        pClient->clear();
    }

    nClientRecID = theApp.curClient.ClientRecID;
    nProtocolRecID = theApp.curProtocol.ProtocolRecID;
    // A list with one entry shows it, and the sessions are those of the entry shown.
    for (QComboBox* box : { pClient, pProtocol }) {
        // With 0 entries the index becomes -1 and the id from theApp stays; with 1 entry that
        // entry is shown and its id replaces the one from theApp; with 2 or more the box stays
        // usable. This must come before FillSessions, which uses the ids.
        if (box->count() < 2) {
            box->setCurrentIndex(box->count() - 1);
            box->setEnabled(false);
            if (box->count() == 1)
                (box == pClient ? nClientRecID : nProtocolRecID) = ComboIdOf(*box);
        }
    }
    FillSessions(nClientRecID, nProtocolRecID);

    // FillSessions above has already read bContinueMode, so the flag has to be set before the
    // dialog is initialised.
    if (bContinueMode) {
        pClient->setEnabled(false);
        pProtocol->setEnabled(false);
        pRemove->setEnabled(false);
        pRemove->hide();
        pNewSession->show();
        setWindowTitle("Session to continue");
    }
    pSessionButton->setEnabled(false);
    pSessions->setFocus();
}

void CViewSessionDlg::FillSessions(int clientRecId, int protocolRecId)
{
    // Clearing the list would otherwise run OnSelectSession in the middle of the refill. The
    // buttons are set by hand at the end instead, as nothing is selected in a fresh list.
    const QSignalBlocker quiet(pSessions);
    pSessions->clear();
    std::vector<CSessionRecord> sessions;
    // A key of 0 would list the sessions of every client or protocol.
    if (theApp.Database && clientRecId != 0 && protocolRecId != 0) {
        if (bContinueMode)
            theApp.Database->GetOpenSessionList(clientRecId, protocolRecId, sessions);
        else
            theApp.Database->GetSessionList(clientRecId, protocolRecId, sessions);
    }
    // The item shows the creation date and carries the record id, which is how SelectedSession
    // gets from a row to a session.
    for (const CSessionRecord& s : sessions)
        AddRecordItem(*pSessions, s.DateCreated.FormatLocale(), s.SessionRecID);
    EnableSessionButtons(false);
}

void CViewSessionDlg::EnableSessionButtons(bool selected)
{
    pOk->setEnabled(selected);
    pRemove->setEnabled(selected && !bContinueMode);
    // The session button is only switched off here. Whether it may be switched on depends on the
    // mode and on the session, which OnSelectSession decides after this call.
    if (!selected)
        pSessionButton->setEnabled(false);
}

int CViewSessionDlg::SelectedSession() const
{
    // Callers take 0 to mean that no session is chosen.
    return RecordIdOf(ChosenItem(*pSessions));
}

void CViewSessionDlg::OnSelectClient()
{
    // The protocol id is left alone, so the new list is for this client and the protocol chosen
    // before.
    nClientRecID = ComboIdOf(*pClient);
    FillSessions(nClientRecID, nProtocolRecID);
}

void CViewSessionDlg::OnSelectProtocol()
{
    nProtocolRecID = ComboIdOf(*pProtocol);
    FillSessions(nClientRecID, nProtocolRecID);
}

void CViewSessionDlg::OnSelectSession()
{
    const int session = SelectedSession();
    EnableSessionButtons(session != 0);
    if (session == 0)
        return;
    // One button does two jobs, and bCloseMode records which one its caption currently offers;
    // OnSessionButton goes by this flag.
    bCloseMode = FALSE;
    if (bContinueMode) {
        pSessionButton->setText(kCloseText);
        pSessionButton->setEnabled(true);
        bCloseMode = TRUE;
        return;
    }
    pSessionButton->setText(kMakeEditableText);
    CECGDatabase* ecg = EcgDatabase();
    // Editable data can be made only when there is an ECG database and it holds nothing for this
    // session yet.
    pSessionButton->setEnabled(ecg && !ecg->HasSessionECG(session));
}

void CViewSessionDlg::OnRemove()
{
    const int session = SelectedSession();
    if (session == 0 || !theApp.Database)
        return;
    if (Prompt::Show(std::string(LoadString(IDS_DELETE_SESSION)), "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    // Only the three keys are filled in; the other fields keep their defaults.
    CSessionRecord removed;
    removed.ClientRecID = nClientRecID;
    removed.ProtocolRecID = nProtocolRecID;
    removed.SessionRecID = session;
    if (!RemoveSessionAndSay(*theApp.Database, EcgDatabase(), removed))
        return;
    // takeItem hands the item over to the caller, hence the delete. Qt may make a neighbouring row
    // current when one goes, so the selection is cleared; with signals blocked OnSelectSession
    // does not run, and the buttons are reset directly.
    const QSignalBlocker quiet(pSessions);
    delete pSessions->takeItem(pSessions->currentRow());
    pSessions->clearSelection();
    EnableSessionButtons(false);
}

void CViewSessionDlg::OnSessionButton()
{
    const int session = SelectedSession();
    if (session == 0)
        return;
    if (!theApp.Database)
        return;
    // A session another window removed or moved meanwhile is said so, and leaves the list.
    std::string gone;
    if (bCloseMode) {
        // A refusal with a text is shown to the user. The list is refilled whatever the outcome,
        // so it matches the database again.
        if (!theApp.Database->CloseSession(nClientRecID, nProtocolRecID, session, &gone) && !gone.empty())
            Prompt::Show(gone, "", Prompt::Ok, Prompt::Stop);
        FillSessions(nClientRecID, nProtocolRecID);
        return;
    }
    // The session is checked first, since the list may be out of date. Without a text in gone the
    // method ends quietly and leaves the list as it is.
    if (!theApp.Database->HasSession(nClientRecID, nProtocolRecID, session, &gone)) {
        if (!gone.empty()) {
            Prompt::Show(gone, "", Prompt::Ok, Prompt::Stop);
            FillSessions(nClientRecID, nProtocolRecID);
        }
        return;
    }
    MakeSessionEditable(nClientRecID, nProtocolRecID, session);
    // Done once: a second record of the same trials would only be written over the first.
    pSessionButton->setEnabled(false);
}

CECGDatabase* CViewSessionDlg::EcgDatabase() const
{
    // The service is asked on each call and the result may be null, either because no service was
    // given or because it returned none; callers check for that.
    return Services.ecgDatabase ? Services.ecgDatabase() : nullptr;
}

BOOL CViewSessionDlg::MakeSessionEditable(int clientRecId, int protocolRecId, int sessionRecId)
{
    CECGDatabase* ecg = EcgDatabase();
    CProtocolRecord protocol;
    // All of this is checked before anything is loaded, so a FALSE from here leaves the session
    // data as they were.
    if (!ecg || !theApp.Database || !theApp.SessionData || protocolRecId == 0 || sessionRecId == 0
        || !theApp.Database->GetProtocol(protocolRecId, &protocol))
        return FALSE;
    // The series below are read from theApp.SessionData, so the session must be loaded there
    // first.
    LoadSessionInHand(*theApp.Database, clientRecId, sessionRecId);
    BOOL stored = FALSE;
    for (int trial = 0; trial < static_cast<int>(protocol.Trials.size()); ++trial) {
        if (!theApp.SessionData->HasTrial(trial))
            continue;
        CCheckedArray<float> rates;
        std::string label;
        theApp.SessionData->GetSeries(0, trial, rates, label, FALSE);
        const EcgSampleArray samples = RecordRules::EditableSamples(std::vector<float>(rates.begin(), rates.end()));
        // A trial without usable samples is skipped, and a nonzero SaveECG counts as stored. The
        // result is TRUE once one trial is stored: of three trials, if 1 is absent and 2 gives no
        // samples, storing trial 0 is enough.
        if (!samples.empty() && ecg->SaveECG(clientRecId, sessionRecId, protocolRecId, trial, samples) != 0)
            stored = TRUE;
    }
    return stored;
}

void CViewSessionDlg::OnOK()
{
    // A double click gets here without the OK button, so the selection is checked again.
    const int session = SelectedSession();
    if (session == 0)
        return;
    bRewriteTime = pRewriteTime->isChecked() ? 1 : 0;
    theApp.bRewriteTime = bRewriteTime;
    if (theApp.Database) {
        theApp.Database->GetClient(nClientRecID, &theApp.curClient);
        theApp.Database->GetProtocol(nProtocolRecID, &theApp.curProtocol);
        Trace::Checkpoint(kSessionChosenCode);
        theApp.Database->GetSession(
            nClientRecID, nProtocolRecID, session, &theApp.curSession, theApp.Questionnaire.get());
    }
    theApp.nClientRecID = nClientRecID;
    theApp.nProtocolRecID = nProtocolRecID;
    theApp.nSessionRecID = session;
    // Called after the records and ids are in theApp, so that the callback finds the new selection
    // complete, and before accept closes the dialog.
    if (Services.selectionMade)
        Services.selectionMade();
    Trace::Checkpoint(kSelectionMadeCode);
    accept();
}
