#include "app/DatabaseFollow.h"

#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "context/ZelApp.h"
#include "database/ClientRecord.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/PairMark.h"
#include "database/SqlDatabase.h"
#include "display/ECGCheck.h"
#include "platform/JobInHand.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr const char* kRestoredElsewhereText
    = "Other databases have been put in place of the ones open here (by hand, or by another program). They have "
      "been opened again, as at the start, and the list shows what they hold.";
constexpr const char* kMadeAnewText
    = " open here has been removed or emptied (by hand, or by another program). A new, empty "
      "database has been made in its place, as at the start, and the list shows what it holds.";
constexpr const char* kNotReopenedText
    = " open here has been replaced (by hand, or by another program) with a file that cannot be "
      "opened:\n";
constexpr const char* kNoneOpenText
    = "\nNo database is open now. Restore a backup (Database, Restore), or put the database back and start the "
      "program again.";
constexpr const char* kEditsLetGoText
    = " The edits on the heart-rate edit screen were not saved: they belong to the databases as they were.";
constexpr const char* kRunKeptText = " The run in hand is kept and will be saved as a new session.";
constexpr const char* kRunProtocolText
    = " Its protocol is not among the protocols there: it will be saved as a new protocol.";
constexpr const char* kRunClientText
    = " Its client is not among the clients there: choose the client when you save the run.";

// The same trials, in the same order, as the run was started with.
bool SameTrials(const CProtocolRecord& a, const CProtocolRecord& b)
{
    if (a.Name != b.Name || a.Trials.size() != b.Trials.size())
        return false;
    for (size_t i = 0; i < a.Trials.size(); ++i) {
        const CTrialDefinition& x = a.Trials[i];
        const CTrialDefinition& y = b.Trials[i];
        if (x.DurationSec != y.DurationSec || x.Name != y.Name || x.ShowAtStart != y.ShowAtStart
            || x.ShowAtEnd != y.ShowAtEnd)
            return false;
    }
    return true;
}

// The run in hand, whose session, protocol and client keys are those of the databases as
// they were: only what the restored ones hold as the same records keeps its key.
std::string KeepRunForRestoredDatabase(CFFDbase& db)
{
    // Said when the run loses a key it had: the session it continued, its protocol or its client.
    std::string told;
    const bool continued = theApp.bContinueSession != 0;
    theApp.bContinueSession = 0;
    theApp.curSession = {};
    theApp.nSessionRecID = 0;
    theApp.bSessionSelected = 0;
    CProtocolRecord stored;
    if (!theApp.bProtocolEdited
        && !(db.GetProtocol(theApp.curProtocol.ProtocolRecID, &stored) && SameTrials(stored, theApp.curProtocol))) {
        theApp.bProtocolEdited = 1;
        told += kRunProtocolText;
    }
    CClientRecord client;
    if (!(db.GetClient(theApp.curClient.ClientRecID, &client) && IsSameClient(client, theApp.curClient))) {
        theApp.curClient = {};
        theApp.nClientRecID = 0;
        theApp.bClientSelected = 0;
        told += kRunClientText;
    }
    return continued || !told.empty() ? kRunKeptText + told : told;
}

// No dialog up, no job in hand and no command running: nothing of the facade is in use.
bool AtRest()
{
    return QApplication::activeModalWidget() == nullptr && !CJobInHand::Any();
}

} // namespace

namespace DatabaseFollow {

std::string ShowRestoredDatabase()
{
    CFFDbase& db = *theApp.Database;
    if (theApp.bSessionRunning) {
        const std::string told = KeepRunForRestoredDatabase(db);
        theApp.UpdateTitle(theApp.bClientSelected, theApp.bProtocolSelected, 0);
        if (theApp.pClientTree)
            theApp.pClientTree->Refresh();
        return told;
    }
    if (theApp.bClientSelected && !db.GetClient(theApp.curClient.ClientRecID, &theApp.curClient)) {
        theApp.curClient = {};
        theApp.nClientRecID = 0;
        theApp.bClientSelected = 0;
    }
    if (theApp.bProtocolSelected && !db.GetProtocol(theApp.curProtocol.ProtocolRecID, &theApp.curProtocol)) {
        theApp.curProtocol = {};
        theApp.nProtocolRecID = 0;
        theApp.bProtocolSelected = 0;
    }
    theApp.curSession = {};
    theApp.nSessionRecID = 0;
    // The records the heart-rate edit screen held belong to the databases as they were.
    if (CECGCheck* check = AppState::EcgCheck()) {
        check->ClearRecords();
        check->bModified = FALSE;
    }
    theApp.UpdateTitle(theApp.bClientSelected, theApp.bProtocolSelected, 0);
    if (theApp.GetViewMode() != ScreenModes::kListMode)
        theApp.ReturnToMain();
    else if (theApp.pClientTree)
        theApp.pClientTree->Refresh();
    theApp.RefreshClientView();
    return {};
}

bool FollowReplacedFiles()
{
    static bool following = false;
    CFFDbase* db = theApp.Database.get();
    if (following || !AtRest() || !db || !db->dbDVX || !db->FileReplaced())
        return false;
    following = true;
    const bool edited = theApp.GetViewMode() == ScreenModes::kHeartRateEditMode && AppState::EcgCheck()
        && AppState::EcgCheck()->IsModified();
    const bool runInHand = theApp.bSessionRunning != 0;
    const int32_t before = PairMark::Of(*db->dbDVX);
    db->Close();
    // A missing or empty file is made anew by the opening, as at the start.
    const bool madeNew = !db->FileExists();
    // The opening tells the list pane, which fills itself anew; why one fails is said
    // below, once.
    std::string unopened;
    {
        const CMessageSink<CSqlDatabase> sink(db->dbDVX.get(), unopened);
        db->Open();
    }
    const bool open = db->IsOpen();
    if (!open && unopened.empty())
        unopened = db->dbDVX->LastError();
    const bool otherMark = open && PairMark::Of(*db->dbDVX) != before;
    std::string told;
    Prompt::Icon icon = Prompt::Information;
    if (CECGCheck* check = AppState::EcgCheck(); check && open) {
        CECGDatabase& ecg = check->GetDatabase();
        const EcgBesideMain match = ecg.MatchMain(*db, madeNew ? TRUE : FALSE, COleDateTime::GetCurrentTime());
        if (match.refusal != EcgBesideMain::None) {
            // As at the start, neither database is used.
            db->Close();
            icon = Prompt::Stop;
        } else if (match.makeNew && ecg.Open()) {
            ecg.CloseDb();
        }
        told = match.notice;
    }
    // Another pair: a restore (its mark changed), a database made anew, or none in use.
    const bool inUse = db->IsOpen();
    const bool restored = !inUse || madeNew || otherMark;
    if (restored) {
        // What happened; an ECG database refused beside it says so itself.
        std::string said;
        if (!open) {
            said = "The database " + db->GetPath() + kNotReopenedText + unopened + kNoneOpenText;
            icon = Prompt::Stop;
        } else if (inUse && madeNew) {
            said = "The database " + db->GetPath() + kMadeAnewText;
        } else if (inUse) {
            said = kRestoredElsewhereText;
        }
        if (edited)
            said += kEditsLetGoText;
        // The screens let go of what they held; a database not in use has been said.
        {
            const CMessageSink<CSqlDatabase> closed(inUse ? nullptr : db->dbDVX.get());
            said += ShowRestoredDatabase();
        }
        said.erase(0, std::min(said.size(), said.find_first_not_of(' ')));
        told = told.empty() ? said : said.empty() ? told : said + "\n\n" + told;
    }
    if (!told.empty())
        Prompt::Show(told, "", Prompt::Ok, icon);
    following = false;
    // A run in hand keeps its screen: its step goes on with what the restored databases hold.
    return restored && !runInHand;
}

} // namespace DatabaseFollow
