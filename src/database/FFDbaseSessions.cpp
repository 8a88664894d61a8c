// The database facade: session rows.
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/Quest2Set.h"
#include "database/SessionSet.h"
#include "database/SqlDatabase.h"
#include "platform/Prompt.h"

namespace {

constexpr const char* kCannotDeleteSessionText = "Cannot delete selected session!";   // 59479
constexpr const char* kSessionDeletedText = "The selected session has been deleted!"; // 59487

CSessionRecord ReadSession(const CSessionSet& set)
{
    CSessionRecord r;
    r.SessionRecID = set.SessionRecID;
    r.ClientRecID = set.ClientRecID;
    r.ProtocolRecID = set.ProtocolRecID;
    r.DateCreated = set.DateCreated;
    return r;
}

bool IsKeptOpen(const COleDateTime& dateUpdated) { return dateUpdated.GetYear() == kOpenSessionYear; }

} // namespace

BOOL CFFDbase::AddSession(int client, int protocol, CSessionRecord* out, COleDateTime start, BOOL bResume)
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
    CSessionSet& set = *pSessionSet;
    if (!set.AddNewRecord())
        return FALSE;
    set.ClientRecID = client;
    set.ProtocolRecID = protocol;
    set.DateCreated = start;
    set.DateUpdated = bResume ? COleDateTime(kOpenSessionYear, 1, 1, 0, 0, 0) : start;
    if (!set.UpdateRecord())
        return FALSE;
    const int session = static_cast<int>(set.GetLastModifiedKey());
    if (theApp.Questionnaire) {
        CQuest2Set questionnaire(dbDVX.get());
        if (!questionnaire.Write(client, session, protocol, *theApp.Questionnaire))
            return FALSE;
    }
    if (!transaction.Commit()) {
        dbDVX->ReportLastError();
        return FALSE;
    }
    out->SessionRecID = session;
    out->ClientRecID = client;
    out->ProtocolRecID = protocol;
    out->DateCreated = start;
    return TRUE;
}

BOOL CFFDbase::GetSessionList(int client, int protocol, std::vector<CSessionRecord>& list)
{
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
        do
            if (IsKeptOpen(pSessionSet->DateUpdated))
                list.push_back(ReadSession(*pSessionSet));
        while (pSessionSet->MoveNextRecord());
    }
    return FALSE;
}

BOOL CFFDbase::GetSession(int client, int protocol, int session, CSessionRecord* out)
{
    if (!HasRecordsets() || !pSessionSet->Requery(client, protocol, session))
        return FALSE;
    *out = ReadSession(*pSessionSet);
    LoadQuestionnaire(client, out->SessionRecID, protocol);
    return TRUE;
}

// Writes and deletions name their row: a session key of 0 (any row) selects none.

BOOL CFFDbase::CloseSession(int client, int protocol, int session)
{
    if (!HasRecordsets() || session == 0 || !pSessionSet->Requery(client, protocol, session) ||
        !pSessionSet->EditRecord())
        return FALSE;
    pSessionSet->DateUpdated = pSessionSet->DateCreated.Get();
    return pSessionSet->UpdateRecord();
}

BOOL CFFDbase::MoveSession(int client, int protocol, int session, const CSessionRecord* target)
{
    if (!HasRecordsets() || session == 0 || !pSessionSet->Requery(client, protocol, session) ||
        !pSessionSet->EditRecord())
        return FALSE;
    pSessionSet->ClientRecID = target->ClientRecID;
    pSessionSet->ProtocolRecID = target->ProtocolRecID;
    return pSessionSet->UpdateRecord();
}

BOOL CFFDbase::DeleteSession(int client, int protocol, int session, BOOL bMessage)
{
    if (!HasRecordsets())
        return FALSE;
    if (session == 0 || !pSessionSet->Requery(client, protocol, session)) {
        if (bMessage)
            Prompt::Error(kCannotDeleteSessionText);
        return FALSE;
    }
    if (!pSessionSet->DeleteRecord())
        return FALSE;
    if (bMessage)
        Prompt::Show(kSessionDeletedText, "", Prompt::Ok);
    return TRUE;
}

void CFFDbase::GetProtocolSessions(int protocol, std::vector<int>& clientIds, std::vector<int>& sessionIds)
{
    clientIds.clear();
    sessionIds.clear();
    if (HasRecordsets())
        pSessionSet->GetProtocolSessions(protocol, clientIds, sessionIds);
}

void CFFDbase::GetSessionIds(std::vector<int>& sessionIds)
{
    sessionIds.clear();
    if (HasRecordsets())
        pSessionSet->GetSessionIds(sessionIds);
}
