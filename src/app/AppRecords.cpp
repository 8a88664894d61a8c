// The list screen's records: the facade's client operations passed through, clients,
// protocols and sessions with their confirmations, and the two summary screens.
#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTargets.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/RowGone.h"
#include "database/SessionSave.h"
#include "display/SessionInHand.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {

bool Confirmed(UINT textId)
{
    // Any answer other than Yes counts as a refusal.
    return Prompt::Show(std::string(LoadString(textId)), "", Prompt::YesNo, Prompt::Question) == Prompt::IdYes;
}

} // namespace

BOOL CZelApp::GetClient(int id, CClientRecord& record)
{
    return Database && Database->GetClient(id, &record) ? TRUE : FALSE;
}

BOOL CZelApp::UpdateClient(int id, CClientRecord& record, std::string* refusal)
{
    return Database && Database->UpdateClient(id, &record, refusal) ? TRUE : FALSE;
}

int CZelApp::AddClient(int id, CClientRecord& record)
{
    // The id is cut to 16 bits here. A result of 0 means that no row was added, which is what
    // NewClient's store function tests for.
    return Database ? Database->AddClient(static_cast<WORD>(id), &record) : 0;
}

BOOL CZelApp::NewClient()
{
    // A fresh record is edited, so the current client stays untouched until the row is known to be
    // stored.
    CClientRecord record;
    BOOL added = FALSE;
    // The dialog writes the row at OK, and stays open with what was entered when it cannot.
    const auto add = [this](CClientRecord& r, std::string*) { return AddClient(0, r) != 0; };
    // Nothing of a row that was not written becomes current.
    if (CommandTargets::Get().client(record, add) == Prompt::IdOk && record.ClientRecID != 0) {
        if (pClientTree)
            pClientTree->AddClientItem(record);
        curClient = record;
        nClientRecID = record.ClientRecID;
        added = TRUE;
    }
    // Runs after a cancelled dialog too, as the focus has to return to the list either way.
    RefreshClientView();
    return added;
}

void CZelApp::EditClient()
{
    // The dialog works on a copy: a cancelled or refused edit leaves curClient as it was.
    CClientRecord record = curClient;
    // Kept apart from the record, so that the update goes to this row and the key can be put back
    // afterwards, whatever the dialog did to the record.
    const int id = curClient.ClientRecID;
    bool gone = false;
    const auto update = [this, id, &gone](CClientRecord& r, std::string* refusal) {
        std::string why;
        if (UpdateClient(id, r, &why))
            return true;
        // A refusal that comes with a text is taken to mean that the row no longer exists; one
        // without a text is an ordinary failed write. Each failed attempt sets the flag anew, so
        // the last one decides whether the list is refreshed on leaving the dialog.
        gone = !why.empty();
        if (refusal)
            *refusal = why;
        return false;
    };
    if (CommandTargets::Get().client(record, update) != Prompt::IdOk) {
        // A client removed meanwhile leaves the list.
        if (gone && pClientTree)
            pClientTree->Refresh();
        return;
    }
    record.ClientRecID = id;
    curClient = record;
    UpdateTitle(1, 0, 0);
    if (pClientTree) {
        pClientTree->Refresh();
        // The refresh comes first, then the edited client is selected again by its key, which a
        // changed name or sort position does not affect.
        pClientTree->SelectById(curClient.ClientRecID);
    }
    RefreshClientView();
}

void CZelApp::DeleteClient()
{
    if (!Confirmed(IDS_DELETE_CLIENT) || !Database)
        return;
    std::string reason;
    // Takes the ECG database as well, since a client's data lies in both. On failure the list
    // keeps the client, and a message appears only if a reason was given.
    if (!RemoveClientRows(*Database, AppState::EcgDatabase(), curClient.ClientRecID, reason)) {
        if (!reason.empty())
            Prompt::Show(reason, "", Prompt::Ok);
        return;
    }
    Prompt::Show(std::string(LoadString(IDS_USER_DELETED)), "", Prompt::Ok);
    if (pClientTree)
        pClientTree->RemoveSelectedClient();
}

void CZelApp::NewProtocol()
{
    // Filled by the dialog with the protocol as stored. The current protocol takes it over only
    // after OK and with a key other than 0.
    CProtocolRecord stored;
    if (CommandTargets::Get().protocol(0, stored) == Prompt::IdOk && stored.ProtocolRecID != 0) {
        curProtocol.Name = stored.Name;
        curProtocol.Descriptor = stored.Descriptor;
        curProtocol.ProtocolRecID = stored.ProtocolRecID;
        curProtocol.Trials = stored.Trials;
        if (pClientTree)
            pClientTree->AddProtocolItem(curProtocol);
    }
    RefreshClientView();
}

void CZelApp::EditProtocol()
{
    CProtocolRecord stored;
    // Passing the current key makes the dialog open that stored protocol, where NewProtocol passes
    // 0 for a new one.
    if (CommandTargets::Get().protocol(curProtocol.ProtocolRecID, stored) == Prompt::IdOk
        && stored.ProtocolRecID != 0) {
        curProtocol.Name = stored.Name;
        curProtocol.Descriptor = stored.Descriptor;
        curProtocol.ProtocolRecID = stored.ProtocolRecID;
        curProtocol.Questionary = stored.Questionary;
        curProtocol.Trials = stored.Trials;
        if (pClientTree) {
            pClientTree->Refresh();
            pClientTree->SelectById(curProtocol.ProtocolRecID);
        }
    }
    RefreshClientView();
}

int CZelApp::DeleteProtocol()
{
    // FALSE covers a declined question, an absent database and a failed removal alike. TRUE is
    // returned only once the rows are removed.
    if (!Confirmed(IDS_DELETE_PROTOCOL) || !Database)
        return FALSE;
    std::string reason;
    if (!RemoveProtocolRows(*Database, AppState::EcgDatabase(), curProtocol.ProtocolRecID, reason)) {
        if (!reason.empty())
            Prompt::Show(reason, "", Prompt::Ok);
        // A protocol removed meanwhile leaves the list.
        if (reason == RowGone::kProtocol && pClientTree)
            pClientTree->Refresh();
        return FALSE;
    }
    if (pClientTree)
        pClientTree->RemoveSelectedProtocol();
    return TRUE;
}

int CZelApp::DeleteSession()
{
    if (!Confirmed(IDS_DELETE_SESSION) || !Database)
        return FALSE;
    // A copy takes the keys of the selected client and protocol, so the removal is addressed by
    // the selection while curSession itself does not change.
    CSessionRecord session = curSession;
    session.ClientRecID = curClient.ClientRecID;
    session.ProtocolRecID = curProtocol.ProtocolRecID;
    return RemoveSessionAndSay(*Database, AppState::EcgDatabase(), session);
}

void CZelApp::ShowSessionSummary()
{
    // Loads the session before the screen changes, so that the summary opens on the data just
    // read.
    if (Database)
        LoadSessionInHand(*Database, curClient.ClientRecID, curSession.SessionRecID);
    int day = 0, month = 0, year = 0;
    // The message needs both conditions: no age could be worked out for the client, and the row is
    // in the new format. It does not stop the summary from opening.
    if (GetClientAge(day, month, year) == 0 && IsNewFormatRow())
        Prompt::Show(std::string(LoadString(IDS_NO_AGE_OR_GENDER)), "", Prompt::Ok, Prompt::Exclamation);
    SetToolbar(IDR_SUMMARY_TOOLBAR);
    SetViewMode(ScreenModes::kSummaryMode);
}

void CZelApp::ShowProgressSummary()
{
    SetToolbar(IDR_PROGRESS_TOOLBAR);
    if (Database) {
        // The progress window runs while the sessions are read; the load sets its range.
        InProgress("", 0, nullptr, [&] {
            if (SessionData) {
                // The row state is taken out, handed to the load to be changed, and stored back
                // afterwards. Without the last step what the load sets in it would be lost.
                TrialRowState rows = GetRowState();
                Database->LoadProgressData(
                    curClient.ClientRecID, curProtocol.ProtocolRecID, *SessionData, rows, ProgressWindow());
                SetRowState(rows);
            }
        });
    }
    // Set after the load has ended, so the progress screen does not draw half-read sessions. The
    // screen is opened even when there is no database.
    SetViewMode(ScreenModes::kProgressMode);
}
