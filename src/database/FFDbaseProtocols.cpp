// The database facade: protocols and their trial definitions.
#include "database/FFDbase.h"
#include "database/ProtocolSet.h"
#include "database/RowGone.h"
#include "database/Schema.h"

namespace {

// The query's first row into the record; no read of the query stays open.
void ReadProtocol(CProtocolSet& set, CProtocolRecord& record)
{
    set.DetachCursor();
    record.ProtocolRecID = set.ProtocolRecID;
    record.Name = set.Name;
    record.Descriptor = set.Descriptor;
    record.Questionary = set.Questionary;
    set.ReadTrials(&record);
}

// The row of the protocol's key (never of 0, which would pick any row) current.
BOOL FindProtocolRow(CProtocolSet& set, int protocol, std::string* refusal)
{
    return RowGone::Found(
        protocol != 0 && set.Requery(protocol), set.QueryFailed(), RowGone::kProtocol, refusal);
}

// The row must already be opened by AddNewRecord or EditRecord. Key and dates are not set here;
// AddProtocol stamps the dates itself.
void FillProtocolRow(CProtocolSet& set, const CProtocolRecord& record)
{
    set.Name = record.Name;
    set.Questionary = record.Questionary;
    set.Descriptor = record.Descriptor;
    set.SetTrials(record.Trials);
}

} // namespace

void CFFDbase::GetProtocolList(std::vector<ProtocolListItem>& list)
{
    // Cleared first, so a closed database or an empty table leaves an empty list and not the
    // caller's old entries.
    list.clear();
    if (!HasRecordsets() || !pProtocolSet->Requery(0))
        return;
    // A successful Requery already stands on the first row, so that row is listed before the first
    // move.
    do
        list.push_back({pProtocolSet->Name, "", pProtocolSet->ProtocolRecID, pProtocolSet->Questionary});
    while (pProtocolSet->MoveNextRecord());
}

BOOL CFFDbase::GetProtocol(int protocol, CProtocolRecord* record)
{
    // A key of 0 is let through here, unlike in the writes below, and gives the first row found.
    // On failure the record stays as it was.
    if (!HasRecordsets() || !pProtocolSet->Requery(protocol))
        return FALSE;
    ReadProtocol(*pProtocolSet, *record);
    return TRUE;
}

BOOL CFFDbase::AddProtocol(CProtocolRecord* record)
{
    if (!HasRecordsets() || !pProtocolSet->AddNewRecord())
        return FALSE;
    FillProtocolRow(*pProtocolSet, *record);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    pProtocolSet->DateCreated = now;
    pProtocolSet->DateUpdated = now;
    if (!pProtocolSet->UpdateRecord())
        return FALSE;
    // The key is known only once the row is written. When the write fails, the caller's record
    // keeps its old key.
    record->ProtocolRecID = static_cast<int>(pProtocolSet->GetLastModifiedKey());
    Notify({ DbChange::Protocols });
    return TRUE;
}

BOOL CFFDbase::UpdateProtocol(int protocol, const CProtocolRecord* record, std::string* refusal)
{
    // A key of 0 would pick any row: an update names its row.
    if (!HasRecordsets() || !FindProtocolRow(*pProtocolSet, protocol, refusal) || !pProtocolSet->EditRecord())
        return FALSE;
    FillProtocolRow(*pProtocolSet, *record);
    if (!pProtocolSet->UpdateRecord())
        return FALSE;
    Notify({ DbChange::Protocols });
    return TRUE;
}

BOOL CFFDbase::DeleteProtocol(int protocol, std::string* refusal)
{
    // The chain stops at the first failure: for a key of 0 or a row that is gone, nothing is
    // deleted and no change is announced.
    if (!HasRecordsets() || !FindProtocolRow(*pProtocolSet, protocol, refusal)
        || !DeleteWithDependents(*pProtocolSet, *Schema::FindTable("Protocol"), protocol))
        return FALSE;
    Notify({ DbChange::Protocols });
    return TRUE;
}

BOOL CFFDbase::HasProtocols()
{
    if (!HasRecordsets() || !pProtocolSet->Requery(0))
        return FALSE;
    // Only the existence of a first row matters, so the read is ended at once.
    pProtocolSet->DetachCursor();
    return TRUE;
}

// TRUE means there is nothing to choose between: with one protocol, selected gets its key; with
// none, it keeps the caller's value. Two or more give FALSE and leave it alone too.
BOOL CFFDbase::SelectSingleProtocol(long& selected)
{
    std::vector<ProtocolListItem> list;
    GetProtocolList(list);
    if (list.size() >= 2)
        return FALSE;
    if (list.size() == 1)
        selected = list[0].ProtocolRecID;
    return TRUE;
}

BOOL CFFDbase::FindProtocolByName(const std::string& name, CProtocolRecord* record)
{
    if (!HasRecordsets() || !pProtocolSet->FindByName(name))
        return FALSE;
    ReadProtocol(*pProtocolSet, *record);
    return TRUE;
}
