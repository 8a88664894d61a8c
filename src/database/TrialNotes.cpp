#include "database/TrialNotes.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/PrimDataSet.h"

CTrialNotes::CTrialNotes() { Load(0, 0, 0); }

CPrimDataSet* CTrialNotes::TrialRows()
{
    return theApp.Database && theApp.Database->IsOpen() ? theApp.Database->pPrimDataSet.get() : nullptr;
}

void CTrialNotes::Load(int client, int protocol, int session)
{
    ClientRecID = client;
    ProtocolRecID = protocol;
    SessionRecID = session;
    if (session == 0)
        return;
    if (CPrimDataSet* rows = TrialRows())
        rows->LoadTrialNotes(client, protocol, session, Notes);
}

std::string CTrialNotes::GetNote(int trial) const
{
    for (const IdTextItem& n : Notes)
        if (n.id == trial)
            return n.text;
    return {};
}

void CTrialNotes::SetNote(int trial, const std::string& text)
{
    for (IdTextItem& n : Notes)
        if (n.id == trial) {
            n.text = text;
            return;
        }
    Notes.push_back({trial, text});
}

void CTrialNotes::Save(int session)
{
    CPrimDataSet* rows = TrialRows();
    if (!rows)
        return;
    for (const IdTextItem& n : Notes)
        rows->SetTrialNote(ClientRecID, ProtocolRecID, session, n.id, n.text);
}

void CTrialNotes::Clear() { Notes.clear(); }
