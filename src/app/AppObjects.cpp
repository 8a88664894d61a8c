/*
 * Builds the application's long-lived objects, links them to each other and takes them down again
 * in the reverse order. The links are plain pointers, so the teardown clears them before it
 * destroys what they point to. The AppState functions further down read clients, protocols,
 * questionnaires and the session in hand through the same global application object. Where the
 * object they ask is absent, before creation or after teardown, they answer with an empty list,
 * zero or false instead of failing.
 */
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/ArtifactDetector.h"
#include "analysis/SessionData.h"
#include "app/AppEcgCheck.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/PromptTeller.h"
#include "app/RunControl.h"
#include "app/dialogs/Password.h"
#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/TrialNotes.h"
#include "display/GraphAdjust.h"
#include "platform/Prompt.h"
#include "platform/gui/Help.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <set>

void CreateAppObjects()
{
    // What the libraries below the windows say and ask is shown in message boxes.
    AskUser::SetTeller(&CPromptTeller::Instance());
    theApp.ForgetUnsavedSettings();
    theApp.TrialNotes.Create();
    theApp.Questionnaire.Create();
    theApp.Password.Create();
    theApp.GraphAdjust.Create();
    // Config is a plain member;
    theApp.DialogRegistry.Create();
    theApp.SessionData.Create();
    theApp.ArtifactDetector.Create();
    theApp.AcqWnd.Create().SetHost(&RunAcquisitionHost());
    theApp.OnlineBuf.Create();
    theApp.Database.Create();
    // The session save writes its trial rows and their notes through these; the notes
    // are read and written in the application's database.
    theApp.SessionData->Links.pRows = theApp.Database.get();
    // Both links point to objects owned by the application, not by the session data.
    // DestroyAppObjects empties them before it resets the database and the notes.
    theApp.SessionData->Links.pNotes = theApp.TrialNotes.get();
    theApp.TrialNotes->UseDatabase(theApp.Database.get());
    // Comes after the acquisition window, session data and database, because AttachEcgCheck links
    // the screen only to those that already exist.
    CreateEcgCheck();
    theApp.pProgressWindow = &AppServices::ProgressWindow();
    // The Help buttons of the dialogs open their topics through the application.
    CModalDialog::SetHelpHook([](DWORD contextId) { theApp.WinHelp(contextId, HELP_CONTEXT); });
}

void CZelApp::ReportUnsavedSettings()
{
    // An empty text means that there is nothing to report, and then no box appears.
    const std::string text = TakeUnsavedSettingsText();
    if (!text.empty())
        Prompt::Show(text, "", Prompt::Ok, Prompt::Exclamation);
}

void DestroyAppObjects()
{
    // Saved first, while everything still exists, and well ahead of the report on unsaved settings
    // that ends the teardown.
    theApp.Config.Save();
    CModalDialog::SetHelpHook(nullptr);
    Help::CloseWindow();
    theApp.ProgressClose();
    theApp.pProgressWindow = nullptr;
    // The edit screen unlinks itself from the acquisition window, database and session data, so it
    // has to go before them.
    DestroyEcgCheck();
    // Drops the pointers to the database and the trial notes, both of which are destroyed below
    // while the session data still exists.
    if (theApp.SessionData)
        theApp.SessionData->Links = {};
    if (theApp.TrialNotes)
        theApp.TrialNotes->UseDatabase(nullptr);
    theApp.Database.reset();
    theApp.OnlineBuf.reset();
    // Cleared ahead of the acquisition window. While it is null, CEcgCheckRecheck reports device
    // type 0 and ignores a new type.
    theApp.pDeviceType = nullptr;
    theApp.AcqWnd.reset();
    theApp.ArtifactDetector.reset();
    theApp.SessionData.reset();
    theApp.DialogRegistry.reset();
    theApp.GraphAdjust.reset();
    theApp.Password.reset();
    theApp.Questionnaire.reset();
    theApp.TrialNotes.reset();
    // Every settings file has been written now (or not): one word about any that was not.
    theApp.ReportUnsavedSettings();
}

namespace AppState {

bool AnyTrialStored()
{
    return theApp.SessionData && theApp.SessionData->HasAnyTrial();
}
void SaveClientGraphSettings()
{
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->SaveClient();
}
std::string DatabasePath()
{
    return theApp.Database ? theApp.Database->GetPath() : std::string();
}

namespace {
// The clients (protocols) that have at least one session with the protocol (client);
// one query, and no questionnaire is read. A key of 0 means any.
std::set<int> WithSessions(int client, int protocol, bool clients)
{
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(client, protocol, sessions);
    std::set<int> ids;
    // The set folds repeated sessions into one key: sessions of clients 3, 3 and 7 give {3, 7}
    // when `clients` is true, and their protocol keys otherwise.
    for (const CSessionRecord& s : sessions)
        ids.insert(clients ? s.ClientRecID : s.ProtocolRecID);
    return ids;
}
} // namespace

void ListClients(std::vector<ListEntry>& out, bool filtered, int protocolRecId)
{
    // Emptied before the database test, so a caller never keeps entries of an earlier call when
    // there is no database.
    out.clear();
    if (!theApp.Database)
        return;
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    // The session query runs only for a filtered list. Unfiltered, the set stays empty and the
    // loop below does not consult it.
    const std::set<int> tested = filtered ? WithSessions(0, protocolRecId, true) : std::set<int>();
    for (IdTextItem& c : clients)
        if (!filtered || tested.count(c.id))
            out.push_back({ c.id, std::move(c.text) });
}

void ListProtocols(std::vector<ListEntry>& out, bool filtered, int clientRecId)
{
    out.clear();
    if (!theApp.Database)
        return;
    std::vector<ProtocolListItem> protocols;
    theApp.Database->GetProtocolList(protocols);
    // The mirror of ListClients: here the client is fixed and the protocol is left open with 0.
    const std::set<int> used = filtered ? WithSessions(clientRecId, 0, false) : std::set<int>();
    for (ProtocolListItem& p : protocols)
        if (!filtered || used.count(p.ProtocolRecID))
            out.push_back({ p.ProtocolRecID, std::move(p.Name) });
}

bool ReadClient(int clientRecId, CClientRecord& record)
{
    // Key 0 stands for no client. It gives false without a query, and the record is left as the
    // caller passed it.
    return clientRecId != 0 && theApp.Database && theApp.Database->GetClient(clientRecId, &record);
}

bool ReadProtocol(int protocolRecId, CProtocolRecord& record)
{
    return protocolRecId != 0 && theApp.Database && theApp.Database->GetProtocol(protocolRecId, &record);
}

void ResetQuestionnaire()
{
    if (theApp.Questionnaire)
        theApp.Questionnaire->Reset();
}
void LoadSessionQuestionnaire(int clientRecId, int sessionRecId, int protocolRecId)
{
    // Reset before the load, so that answers of the previous session do not remain when there is
    // no database to read from.
    ResetQuestionnaire();
    if (theApp.Database)
        theApp.Database->LoadQuestionnaire(clientRecId, sessionRecId, protocolRecId, theApp.Questionnaire.get());
}
void SetGraphClient(long clientRecId)
{
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->SetClient(static_cast<int>(clientRecId));
}
void EditClient()
{
    theApp.EditClient();
}
void EditProtocol()
{
    theApp.EditProtocol();
}
int SessionTrialSlots()
{
    return theApp.SessionData ? theApp.SessionData->GetSize() : 0;
}
bool SessionHoldsTrial()
{
    return theApp.SessionData && theApp.SessionData->HasAnyTrial();
}
int SessionHeldTrials()
{
    int held = 0;
    // Counts over the trials of the current protocol, not over the slots that SessionTrialSlots
    // reports. With four trials in the protocol and data in slots 0 and 2 the result is 2; without
    // session data the loop does not start.
    const int n = static_cast<int>(theApp.curProtocol.Trials.size());
    for (int i = 0; theApp.SessionData && i < n; ++i)
        if (theApp.SessionData->HasTrial(i))
            ++held;
    return held;
}
bool CalibrationPending()
{
    return theApp.AcqWnd && theApp.AcqWnd->IsCalibrationPending();
}

} // namespace AppState
