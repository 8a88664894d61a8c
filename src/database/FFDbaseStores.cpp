// The database facade: the questionnaire columns of a session and the graph-settings rows.
#include "database/AdjSet.h"
#include "database/FFDbase.h"
#include "database/Quest2Set.h"
#include "database/RowGone.h"

namespace {

void FillAdjustRow(CAdjSet& set, int client, int graph, const AdjustBlock& data)
{
    set.ClientRecID = client;
    set.Graph = graph;
    CComSet::SetByteBlob(data.data(), set.Data1, data.size());
    const COleDateTime now = COleDateTime::GetCurrentTime();
    set.DateCreated = now;
    set.DateUpdated = now;
}

} // namespace

void CFFDbase::LoadQuestionnaire(int client, int session, int protocol, QuestionnaireData* answers)
{
    if (!HasRecordsets() || !answers)
        return;
    CQuest2Set questionnaire(dbDVX.get());
    questionnaire.Read(client, session, protocol, *answers);
}

BOOL CFFDbase::UpdateQuestionnaire(
    int client, int protocol, int session, const QuestionnaireData* answers, std::string* reason)
{
    if (!HasRecordsets() || !answers) {
        if (reason)
            *reason = "The database is not open.";
        return FALSE;
    }
    dbDVX->SetError(0, {});
    CQuest2Set questionnaire(dbDVX.get());
    if (questionnaire.Write(client, session, protocol, *answers))
        return TRUE;
    if (reason)
        *reason = dbDVX->LastError().empty() ? RowGone::kSession : dbDVX->LastError();
    return FALSE;
}

BOOL CFFDbase::GetAdjust(int client, int graph, AdjustBlock& buffer)
{
    if (!HasRecordsets() || !pAdjSet->Find(client, graph))
        return FALSE;
    // The first row is the one; no read stays open (UpdateAdjust edits it next).
    pAdjSet->DetachCursor();
    CComSet::GetByteBlob(buffer.data(), pAdjSet->Data1, buffer.size());
    return TRUE;
}

BOOL CFFDbase::AddAdjust(int client, int graph, const AdjustBlock& data)
{
    if (!HasRecordsets() || !pAdjSet->AddNewRecord())
        return FALSE;
    FillAdjustRow(*pAdjSet, client, graph, data);
    return pAdjSet->UpdateRecord();
}

BOOL CFFDbase::UpdateAdjust(int client, int graph, const AdjustBlock& data)
{
    if (!HasRecordsets())
        return FALSE;
    CAdjSet& set = *pAdjSet;
    // The row GetAdjust left current, unless something else moved the recordset since:
    // then that client's and graph's row is looked up again.
    const bool onRow = set.HasCurrentRow() && set.ClientRecID.Get() == client && set.Graph.Get() == graph;
    if (!onRow && !set.Find(client, graph))
        return FALSE;
    if (!set.EditRecord())
        return FALSE;
    FillAdjustRow(set, client, graph, data);
    return set.UpdateRecord();
}
