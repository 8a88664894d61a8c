// The database facade: session rows.
#include "context/AskUser.h"
#include "database/FFDbase.h"
#include "database/Quest2Set.h"
#include "database/RowGone.h"
#include "database/Schema.h"
#include "database/SessionSet.h"
#include "database/SqlDatabase.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {

// Needs a current row in the set. DateUpdated is not carried over, so whether a session is kept
// open must be asked of the set, not of the record.
CSessionRecord ReadSession(const CSessionSet& set)
{
    CSessionRecord r;
    r.SessionRecID = set.SessionRecID;
    r.ClientRecID = set.ClientRecID;
    r.ProtocolRecID = set.ProtocolRecID;
    r.DateCreated = set.DateCreated;
    return r;
}

// An open session has no column of its own: the year of DateUpdated marks it. AddSession writes
// that year when bResume is set, and CloseSession overwrites it.
bool IsKeptOpen(const COleDateTime& dateUpdated) { return dateUpdated.GetYear() == kOpenSessionYear; }

} // namespace

BOOL CFFDbase::AddSession(
    int client, int protocol, CSessionRecord* out, COleDateTime start, BOOL bResume, const QuestionnaireData* answers)
{
    if (!HasRecordsets())
        return FALSE;
    // The row and its questionnaire columns go in together or not at all; a caller's
    // transaction around it stays in charge.
    CSqlSavepoint transaction(*dbDVX);
    if (!transaction.Started()) {
        dbDVX->ReportLastError();
        return FALSE;
    }
    // The failure reported is told once the rollback has ended the transaction.
    const auto failed = [&] {
        transaction.RollBack();
        return FALSE;
    };
    CSessionSet& set = *pSessionSet;
    if (!set.AddNewRecord())
        return failed();
    set.ClientRecID = client;
    set.ProtocolRecID = protocol;
    set.DateCreated = start;
    // A resumable session gets 1 January of kOpenSessionYear in place of a real date, which is
    // what IsKeptOpen looks for; the true start stays in DateCreated.
    set.DateUpdated = bResume ? COleDateTime(kOpenSessionYear, 1, 1, 0, 0, 0) : start;
    if (!set.UpdateRecord())
        return failed();
    // The questionnaire is written under this key, so the session row has to go in first.
    const int session = static_cast<int>(set.GetLastModifiedKey());
    // Without answers the session row is stored alone.
    if (answers) {
        CQuest2Set questionnaire(dbDVX.get());
        if (!questionnaire.Write(client, session, protocol, *answers))
            return failed();
    }
    if (!transaction.Commit()) {
        dbDVX->ReportLastError();
        return failed();
    }
    // The caller's record is filled only after the commit, so a failed call leaves it untouched
    // and never hands out the key of a rolled-back row.
    out->SessionRecID = session;
    out->ClientRecID = client;
    out->ProtocolRecID = protocol;
    out->DateCreated = start;
    Notify({ DbChange::Sessions });
    return TRUE;
}

BOOL CFFDbase::GetSessionList(int client, int protocol, std::vector<CSessionRecord>& list)
{
    // The session key of 0 takes in every session of this client and protocol. Rows are added
    // behind whatever the list already holds.
    if (HasRecordsets() && pSessionSet->Requery(client, protocol, 0)) {
        do
            list.push_back(ReadSession(*pSessionSet));
        while (pSessionSet->MoveNextRecord());
    }
    return FALSE;
}

BOOL CFFDbase::GetOpenSessionList(int client, int protocol, std::vector<CSessionRecord>& list)
{
    if (HasRecordsets() && pSessionSet->Requery(client, protocol, 0)) {
        // The filter reads the set's current row, before the copy into a record drops DateUpdated.
        do
            if (IsKeptOpen(pSessionSet->DateUpdated))
                list.push_back(ReadSession(*pSessionSet));
        while (pSessionSet->MoveNextRecord());
    }
    return FALSE;
}

BOOL CFFDbase::GetSession(int client, int protocol, int session, CSessionRecord* out, QuestionnaireData* answers)
{
    if (!HasRecordsets() || !pSessionSet->Requery(client, protocol, session))
        return FALSE;
    // Only the first row is read (of several where a key is 0): no read stays open.
    pSessionSet->DetachCursor();
    *out = ReadSession(*pSessionSet);
    // The key comes from the row just read, because the session asked for may be 0. Null answers
    // are allowed: LoadQuestionnaire then returns without reading.
    LoadQuestionnaire(client, out->SessionRecID, protocol, answers);
    return TRUE;
}

// Writes and deletions name their row: a session key of 0 (any row) selects none.

BOOL CFFDbase::HasSession(int client, int protocol, int session, std::string* refusal)
{
    if (!HasRecordsets())
        return FALSE;
    const BOOL found = RowGone::Found(session != 0 && pSessionSet->Requery(client, protocol, session),
        pSessionSet->QueryFailed(), RowGone::kSession, refusal);
    // Ends the read but keeps the row current: CloseSession and MoveSession open it for editing
    // right after this call.
    pSessionSet->DetachCursor();
    return found;
}

BOOL CFFDbase::CloseSession(int client, int protocol, int session, std::string* refusal)
{
    if (!HasRecordsets() || !HasSession(client, protocol, session, refusal) || !pSessionSet->EditRecord())
        return FALSE;
    // Replaces the open marker with the start date. A session begun on 5 March 2024 then has that
    // date in both columns, as if added without bResume; closing it again writes the same value.
    pSessionSet->DateUpdated = pSessionSet->DateCreated.Get();
    return pSessionSet->UpdateRecord();
}

BOOL CFFDbase::MoveSession(
    int client, int protocol, int session, const CSessionRecord* target, std::string* refusal)
{
    if (!HasRecordsets() || !HasSession(client, protocol, session, refusal) || !pSessionSet->EditRecord())
        return FALSE;
    // Only the two owner keys are taken from the target; its session key and date are ignored, and
    // the session keeps its own. Trial rows hold copies of these keys, which MovePrimaryData
    // changes separately.
    pSessionSet->ClientRecID = target->ClientRecID;
    pSessionSet->ProtocolRecID = target->ProtocolRecID;
    if (!pSessionSet->UpdateRecord())
        return FALSE;
    Notify({ DbChange::Sessions });
    return TRUE;
}

BOOL CFFDbase::DeleteSession(int client, int protocol, int session, BOOL bMessage)
{
    if (!HasRecordsets())
        return FALSE;
    // The key is tested before the query, since 0 would match any session and the deletion must
    // name one.
    if (session == 0 || !pSessionSet->Requery(client, protocol, session)) {
        if (bMessage)
            AskUser::Tell(std::string(LoadString(IDS_CANNOT_DELETE_SESSION)));
        return FALSE;
    }
    if (!DeleteWithDependents(*pSessionSet, *Schema::FindTable("Session"), session))
        return FALSE;
    // Announced only after the deletion has succeeded, and before the user is told.
    Notify({ DbChange::Sessions });
    if (bMessage)
        AskUser::Tell(std::string(LoadString(IDS_SESSION_DELETED)));
    return TRUE;
}

void CFFDbase::GetProtocolSessions(int protocol, std::vector<int>& clientIds, std::vector<int>& sessionIds)
{
    // Both lists are emptied even when the database is closed, so no old ids remain.
    clientIds.clear();
    sessionIds.clear();
    if (HasRecordsets())
        pSessionSet->GetProtocolSessions(protocol, clientIds, sessionIds);
}

// Counts sessions through their trial rows: one with five trials counts once, one without trials
// not at all.
int CFFDbase::CountRecordedSessions()
{
    if (!HasRecordsets())
        return 0;
    // Rows of the current format carry a negative Time.
    CSqlStatement s
        = dbDVX->Prepare("SELECT count(DISTINCT \"SessionRecID\") FROM \"Primary Data\" WHERE \"Time\" < 0");
    // Stays 0 when the statement cannot be prepared or gives no row.
    int sessions = 0;
    // The count is read into an int; one too large for it is reported with the text of the stored
    // number.
    if (s && s.Step() == CSqlStatement::Row && !CComSet::Fits(s, 0, sessions)) {
        dbDVX->SetError(0, CComSet::BeyondText("The table Primary Data", s.Text(0), "recorded sessions"));
        dbDVX->ReportLastError();
    }
    return sessions;
}

void CFFDbase::GetSessionIds(std::vector<int>& sessionIds)
{
    sessionIds.clear();
    if (HasRecordsets())
        pSessionSet->GetSessionIds(sessionIds);
}
