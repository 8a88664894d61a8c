/*
 * Finds, reads, changes and counts the rows of recorded trials. A finder places the set on a row,
 * whose fields the other methods then read, or change between EditRecord and UpdateRecord.
 * SetChannels only fills the fields, so its caller begins and ends the edit. What ZEL holds
 * depends on the row's format: a note in a current row, results in an older one, so IsNewFormat is
 * asked before it is used.
 */
#include "database/PrimDataSet.h"

#include "context/AskUser.h"
#include "platform/Text1252.h"
#include "platform/Trace.h"

namespace {
constexpr const char* kOldFormatNoteText =
    "No trial notes allowed for sessions recorded with pervious versions of this program.";
}

CPrimDataSet::CPrimDataSet(CSqlDatabase* database) : CComSet(database, "Primary Data", "TestRecID") {}

CPrimDataSet::~CPrimDataSet()
{
    Trace::QuietText("    CPrimDataSet::~CPrimDataSet()\n");
}

void CPrimDataSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("TestRecID", TestRecID);
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("SessionRecID", SessionRecID);
    fx.Field("TrialNmb", TrialNmb);
    fx.Field("HRT", HRT);
    fx.Field("GSR", GSR);
    fx.Field("TMP", TMP);
    fx.Field("Time", Time);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
    fx.Field("ProtocolRecID", ProtocolRecID);
    fx.Field("GSRUpdate", GSRUpdate);
    fx.Field("HRTUpdate", HRTUpdate);
    fx.Field("TMPUpdate", TMPUpdate);
    fx.Field("ZEL", ZEL);
}

BOOL CPrimDataSet::Requery(int client, int session, int test, int protocol, BOOL byDate)
{
    // The names carry their own quotes, which the space in Date Created makes necessary.
    return QueryByIds(
        {{"ClientRecID", client}, {"SessionRecID", session}, {"TestRecID", test}, {"ProtocolRecID", protocol}},
        byDate ? "\"Date Created\"" : "\"TrialNmb\"");
}

BOOL CPrimDataSet::FindTrialRow(int client, int protocol, int session, int trial)
{
    // Unlike in Requery, a key of 0 is compared as it stands and does not mean any.
    return Query("\"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND \"SessionRecID\" = ? AND \"TrialNmb\" = ?",
                 {static_cast<int64_t>(client), static_cast<int64_t>(protocol), static_cast<int64_t>(session),
                  static_cast<int64_t>(trial)},
                 GetSort());
}

BOOL CPrimDataSet::FindSessionRows(int client, int protocol, int session)
{
    return Query("\"ClientRecID\" = ? AND \"ProtocolRecID\" = ? AND \"SessionRecID\" = ?",
                 {static_cast<int64_t>(client), static_cast<int64_t>(protocol), static_cast<int64_t>(session)},
                 GetSort());
}

void CPrimDataSet::LoadTrialNotes(int client, int protocol, int session, std::vector<IdTextItem>& notes)
{
    notes.clear();
    if (!FindSessionRows(client, protocol, session))
        return;
    // The query leaves the set on its first row, so the move comes after the body. The `continue`
    // below jumps to the loop's condition and so still moves on to the next row.
    do {
        // The ZEL column of an older row holds results, not a note.
        if (!IsNewFormat())
            continue;
        // Notes are stored as Windows-1252 bytes and handed out as UTF-8; SetTrialNote converts
        // the other way.
        const Bytes& bytes = ZEL.Get();
        notes.push_back({TrialNmb, Cp1252ToUtf8(std::string(bytes.begin(), bytes.end()))});
    } while (MoveNextRecord());
}

BOOL CPrimDataSet::SetTrialNote(int client, int protocol, int session, int trial, const std::string& text)
{
    // No row and a failed query both end here; QueryFailed() tells them apart, giving TRUE for the
    // first and FALSE for the second.
    if (!FindTrialRow(client, protocol, session, trial))
        return !QueryFailed();
    // Checked before the edit begins, since a note written here would replace the results an older
    // row keeps in ZEL.
    if (!IsNewFormat()) {
        AskUser::Tell(kOldFormatNoteText, "", AskUser::Icon::Stop);
        return FALSE;
    }
    if (!EditRecord())
        return FALSE;
    const std::string bytes = Utf8To1252(text);
    ZEL = Bytes(bytes.begin(), bytes.end());
    return UpdateRecord();
}

BOOL CPrimDataSet::SetChannels(const CCheckedArray<float>& intervals, const CCheckedArray<float>& gsr,
                               const CCheckedArray<float>& tmp, const CCheckedArray<float>&)
{
    // HRT is set even from an empty series, whereas an empty GSR or TMP series leaves its column
    // as it was.
    SetFloatBlob(intervals, HRT);
    if (!gsr.IsEmpty())
        SetFloatBlob(gsr, GSR);
    if (!tmp.IsEmpty())
        SetFloatBlob(tmp, TMP);
    return TRUE;
}

BOOL CPrimDataSet::GetChannels(CCheckedArray<float>& intervals, CCheckedArray<float>& gsr, CCheckedArray<float>& tmp,
                               CCheckedArray<float>& results)
{
    GetFloatBlob(intervals, HRT);
    GetFloatBlob(gsr, GSR);
    GetFloatBlob(tmp, TMP);
    // In a current row ZEL is text and would make no sense as floats; `results` is then left as
    // the caller passed it.
    if (!IsNewFormat())
        GetFloatBlob(results, ZEL);
    return TRUE;
}

BOOL CPrimDataSet::SaveIntervals(int client, int protocol, int session, int trial, CCheckedArray<float>* series)
{
    Close();
    if (!series || !FindTrialRow(client, protocol, session, trial))
        return FALSE;
    // This changes the caller's series before the edit begins, so it stays normalised even when
    // the write fails.
    NormalizeIntervals(*series, nullptr);
    if (!EditRecord())
        return FALSE;
    SetFloatBlob(*series, HRT);
    return UpdateRecord();
}

BOOL CPrimDataSet::HasTrialRow(int client, int protocol, int session, int trial)
{
    Close();
    return FindTrialRow(client, protocol, session, trial);
}

int CPrimDataSet::CountRows(int client, int session)
{
    return CountByIds({ { "ClientRecID", client }, { "SessionRecID", session } });
}

void CPrimDataSet::CountRowsBySession(int client, std::unordered_map<int, int>& counts)
{
    counts.clear();
    // A statement of its own, apart from the set's query, so the fields of the current row are not
    // touched by the counting.
    CSqlStatement s = GetDatabase()->Prepare("SELECT \"SessionRecID\", count(*) FROM " + TableRef() + " WHERE "
        + WhereOfIds({ { "ClientRecID", client } }) + " GROUP BY \"SessionRecID\"");
    if (!s) {
        ReportError();
        return;
    }
    s.BindInt(1, client);
    // Rows of a session beyond the program's numbers are no session's of theirs.
    CSqlStatement::StepResult step;
    // The last step is kept after the loop, because the end of the rows and an engine error both
    // stop it.
    while ((step = s.Step()) == CSqlStatement::Row) {
        int session = 0, count = 0;
        if (!Fits(s, 0, session))
            continue;
        if (!Fits(s, 1, count)) {
            // A count too large for an int, such as 3000000000, is not cut down or skipped. It is
            // made an error, and setting `step` sends it down the same path as a failure of the
            // engine.
            GetDatabase()->SetError(
                0, BeyondText("The table Primary Data", s.Text(1), "rows of the session " + s.Text(0)));
            step = CSqlStatement::Error;
            break;
        }
        counts[session] = count;
    }
    // Sessions counted before the error are dropped, so that a part of the list is not taken for
    // the whole.
    if (step == CSqlStatement::Error) {
        counts.clear();
        ReportError();
    }
}

int CPrimDataSet::CountRows(int client, int session, int test, int protocol)
{
    return CountByIds(
        { { "ClientRecID", client }, { "SessionRecID", session }, { "TestRecID", test }, { "ProtocolRecID", protocol } });
}
