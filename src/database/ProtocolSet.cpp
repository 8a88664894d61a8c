/*
 * Finds protocols by key or by name and converts their trials, which are packed together into the
 * one Trial column. SetTrials fills only the field; storing the row is left to the caller.
 */
#include "database/ProtocolSet.h"

#include "database/TrialDefinition.h"

CProtocolSet::CProtocolSet(CSqlDatabase* database) : CComSet(database, "Protocol", "ProtocolRecID") {}

void CProtocolSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("ProtocolRecID", ProtocolRecID);
    fx.Field("Name", Name);
    fx.Field("Descriptor", Descriptor);
    fx.Field("Trial", Trial);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
    fx.Field("Questionary", Questionary);
}

BOOL CProtocolSet::Requery(int protocol)
{
    return QueryByIds({{"ProtocolRecID", protocol}}, {});
}

BOOL CProtocolSet::FindByName(const std::string& name)
{
    // NOCASE folds ASCII letters only: "Rest" finds "REST", but "é" does not find "É".
    return Query("\"Name\" = ? COLLATE NOCASE", {name}, {});
}

BOOL CProtocolSet::HasRecords()
{
    // EXISTS stops at the first protocol and answers one row, 0 or 1, even for an empty table; no
    // row therefore means a failure.
    CSqlStatement s = GetDatabase()->Prepare("SELECT EXISTS (SELECT 1 FROM \"Protocol\")");
    if (!s || s.Step() != CSqlStatement::Row) {
        ReportError();
        return FALSE;
    }
    return s.Int(0) != 0;
}

void CProtocolSet::SetTrials(const std::vector<CTrialDefinition>& trials) { Trial = TrialBlock::ToBlob(trials); }

BOOL CProtocolSet::ReadTrials(CProtocolRecord* record) const
{
    record->Trials = TrialBlock::FromBlob(Trial.Get());
    return TRUE;
}
