#include "database/PrimDataSet.h"

#include "app/ZelApp.h"
#include "platform/Prompt.h"
#include "platform/Text1252.h"

namespace {
constexpr const char* kOldFormatNoteText =
    "No trial notes allowed for sessions recorded with pervious versions of this program.";
}

CPrimDataSet::CPrimDataSet(CSqlDatabase* database) : CComSet(database, "Primary Data", "TestRecID") {}

CPrimDataSet::~CPrimDataSet()
{
    theApp.strDebugText = "    CPrimDataSet::~CPrimDataSet()\n";
    theApp.DebugText();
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
    return QueryByIds(
        {{"ClientRecID", client}, {"SessionRecID", session}, {"TestRecID", test}, {"ProtocolRecID", protocol}},
        byDate ? "\"Date Created\"" : "\"TrialNmb\"");
}

BOOL CPrimDataSet::FindTrialRow(int client, int protocol, int session, int trial)
{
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
    do {
        // The ZEL column of an older row holds results, not a note.
        if (!IsNewFormat())
            continue;
        const Bytes& bytes = ZEL.Get();
        notes.push_back({TrialNmb, Cp1252ToUtf8(std::string(bytes.begin(), bytes.end()))});
    } while (MoveNextRecord());
}

void CPrimDataSet::SetTrialNote(int client, int protocol, int session, int trial, const std::string& text)
{
    if (!FindTrialRow(client, protocol, session, trial))
        return;
    if (!IsNewFormat()) {
        Prompt::Show(kOldFormatNoteText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    if (!EditRecord())
        return;
    const std::string bytes = Utf8To1252(text);
    ZEL = Bytes(bytes.begin(), bytes.end());
    UpdateRecord();
}
