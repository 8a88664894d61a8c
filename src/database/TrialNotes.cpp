/*
 * Keeps a session's trial notes in memory as pairs of trial index and text, and moves them to and
 * from the trial rows of the database. Edits change only the list; Save and SaveNotes write it out
 * through SaveAs, which first checks that the session is still stored. When a protocol trial is
 * inserted or removed, the indices shift so that the notes stay with their trials.
 */
#include "database/TrialNotes.h"

#include "context/AskUser.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/PrimDataSet.h"
#include "database/SqlDatabase.h"

CTrialNotes::CTrialNotes(CFFDbase* database)
    : pDatabase(database)
{
    Load(0, 0, 0);
}

CPrimDataSet* CTrialNotes::TrialRows() const
{
    return pDatabase && pDatabase->IsOpen() ? pDatabase->pPrimDataSet.get() : nullptr;
}

void CTrialNotes::Load(int client, int protocol, int session)
{
    ClientRecID = client;
    ProtocolRecID = protocol;
    SessionRecID = session;
    // Session 0 sets only the keys: the list stays as it was, and a caller that wants it empty
    // calls Clear.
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
    Notes.push_back({ trial, text });
}

void CTrialNotes::InsertTrial(int at)
{
    for (IdTextItem& n : Notes)
        if (n.id >= at)
            ++n.id;
}

void CTrialNotes::RemoveTrial(int trial)
{
    // Erased before the shift: with notes on 2, 3 and 4, removing 2 leaves 2 and 3. Shifting first
    // would make a second 2, and the erase would drop both.
    std::erase_if(Notes, [trial](const IdTextItem& n) { return n.id == trial; });
    for (IdTextItem& n : Notes)
        if (n.id > trial)
            --n.id;
}

BOOL CTrialNotes::Save(int session, std::string* reason)
{
    CSqlDatabase* db = pDatabase && pDatabase->IsOpen() ? pDatabase->dbDVX.get() : nullptr;
    std::string gone;
    if (!reason || !db) {
        const BOOL saved = SaveAs(ClientRecID, ProtocolRecID, session, &gone);
        if (!gone.empty())
            AskUser::Tell(gone, "", AskUser::Icon::Stop);
        return saved;
    }
    // Created before SaveAs so that it collects the messages raised while the notes are written;
    // its text is preferred to the one about the missing session.
    CMessageSink<CSqlDatabase> sink(db);
    const BOOL saved = SaveAs(ClientRecID, ProtocolRecID, session, &gone);
    *reason = sink.Text().empty() ? gone : sink.Text();
    return saved;
}

BOOL CTrialNotes::SaveNotes(int client, int protocol, int session)
{
    return SaveAs(client, protocol, session, nullptr);
}

BOOL CTrialNotes::SaveAs(int client, int protocol, int session, std::string* gone) const
{
    if (Notes.empty())
        return TRUE;
    CPrimDataSet* rows = TrialRows();
    if (!rows)
        return FALSE;
    // The notes of a session another window removed or moved meanwhile have no rows to
    // go into: none is taken for saved.
    if (!pDatabase->HasSession(client, protocol, session, gone))
        return FALSE;
    // A failed note does not stop the loop; the others are still written.
    BOOL all = TRUE;
    for (const IdTextItem& n : Notes)
        if (!rows->SetTrialNote(client, protocol, session, n.id, n.text))
            all = FALSE;
    return all;
}

void CTrialNotes::Clear()
{
    Notes.clear();
}
