/*
 * Moves one questionnaire block between memory and the Session row that three ids select. Write
 * and Read both begin with Select, then walk one shared table of columns and offsets for the ten
 * texts, and leave the two answer sides to a pair of functions that pack and unpack a binary
 * column. The item-62 texts travel inside those binary columns. Texts are UTF-8 in the record's
 * fields and fixed-width characters in the block.
 */
#include "database/Quest2Set.h"

#include "database/DbText.h"

#include <algorithm>

namespace {

constexpr size_t kTextsOffset = kQuestionnaireItems * 4;   // 332
// 332 + 3 * 20 = 392. A change of the item count or the text width stops the build here instead of
// shifting the bytes of columns already stored.
static_assert(kTextsOffset + 3 * kShortAnswerWidth == kQuestionnaireBlobSize);

struct TextColumn {
    TextField CQuest2Set::*column;
    size_t offset;   // of the field in the block
    size_t width;
};

// Write and Read share these rows, so a text is loaded into the place it was stored from. A text
// without a row here is neither stored nor loaded.
const TextColumn kTextColumns[] = {
    {&CQuest2Set::Ans1, offsetof(QuestionnaireData, Ans1), kAnswerWidth},
    {&CQuest2Set::Ans2, offsetof(QuestionnaireData, Ans2), kShortAnswerWidth},
    {&CQuest2Set::Ans3, offsetof(QuestionnaireData, Ans3), kAnswerWidth},
    {&CQuest2Set::Ans4, offsetof(QuestionnaireData, Ans4), kAnswerWidth},
    {&CQuest2Set::Ans5, offsetof(QuestionnaireData, Ans5), kAnswerWidth},
    {&CQuest2Set::Step1, offsetof(QuestionnaireData, Step1), kAnswerWidth},
    {&CQuest2Set::Step2, offsetof(QuestionnaireData, Step2), kAnswerWidth},
    {&CQuest2Set::Step3, offsetof(QuestionnaireData, Step3), kAnswerWidth},
    {&CQuest2Set::Step4, offsetof(QuestionnaireData, Step4), kAnswerWidth},
    {&CQuest2Set::Step5, offsetof(QuestionnaireData, Step5), kAnswerWidth},
};

char* FieldAt(QuestionnaireData& block, size_t offset) { return reinterpret_cast<char*>(&block) + offset; }
const char* FieldAt(const QuestionnaireData& block, size_t offset)
{
    return reinterpret_cast<const char*>(&block) + offset;
}

} // namespace

Bytes QuestionnaireSideToBlob(const QuestionnaireData& block, bool initial)
{
    const int32_t* answers = initial ? block.InitialAnswers : block.FinalAnswers;
    const auto& texts = initial ? block.InitialTexts : block.FinalTexts;
    Bytes blob(kQuestionnaireBlobSize, 0);
    BlockWriter w(blob);
    for (int i = 0; i < kQuestionnaireItems; ++i)
        w.PutI32(static_cast<size_t>(i) * 4, answers[i]);
    // The three texts are interleaved: byte 5 of the second one lands at 332 + 3 * 5 + 1 = 348,
    // and the last byte written is 332 + 57 + 2 = 391.
    for (size_t i = 0; i < kShortAnswerWidth; ++i)
        for (size_t t = 0; t < 3; ++t)
            blob[kTextsOffset + 3 * i + t] = static_cast<uint8_t>(texts[t][i]);
    return blob;
}

void QuestionnaireSideFromBlob(const Bytes& column, QuestionnaireData& block, bool initial)
{
    if (column.size() < 4)
        return;
    int32_t* answers = initial ? block.InitialAnswers : block.FinalAnswers;
    auto& texts = initial ? block.InitialTexts : block.FinalTexts;
    BlockReader r(column);
    // A short column yields the answers it holds whole: 10 bytes give 10 / 4 = 2. A longer one
    // stops at 83.
    const size_t count = std::min<size_t>(kQuestionnaireItems, column.size() / 4);
    for (size_t i = 0; i < count; ++i)
        answers[i] = r.I32(i * 4);
    // Triplets count only when whole: of 340 bytes the first two are read (they end at 338), and
    // the third would need 341.
    for (size_t i = 0; i < kShortAnswerWidth && kTextsOffset + 3 * i + 3 <= column.size(); ++i)
        for (size_t t = 0; t < 3; ++t)
            texts[t][i] = static_cast<char>(column[kTextsOffset + 3 * i + t]);
}

CQuest2Set::CQuest2Set(CSqlDatabase* database) : CComSet(database, "Session", "SessionRecID") {}

void CQuest2Set::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("SessionRecID", SessionRecID);
    fx.Field("ProtocolRecID", ProtocolRecID);
    fx.Field("PreTestData", PreTestData);
    fx.Field("PostTestData", PostTestData);
    fx.Field("Ans1", Ans1);
    fx.Field("Ans2", Ans2);
    fx.Field("Ans3", Ans3);
    fx.Field("Ans4", Ans4);
    fx.Field("Ans5", Ans5);
    fx.Field("Step1", Step1);
    fx.Field("Step2", Step2);
    fx.Field("Step3", Step3);
    fx.Field("Step4", Step4);
    fx.Field("Step5", Step5);
}

BOOL CQuest2Set::Select(int client, int session, int protocol)
{
    return QueryByIds({{"ClientRecID", client}, {"SessionRecID", session}, {"ProtocolRecID", protocol}}, {});
}

BOOL CQuest2Set::Write(int client, int session, int protocol, const QuestionnaireData& block)
{
    // The row has to be found and opened for editing before its fields are set; UpdateRecord then
    // stores them together.
    if (!Select(client, session, protocol) || !EditRecord())
        return FALSE;
    // A 0 selected any row; it never becomes a row's key.
    if (client != 0)
        ClientRecID = client;
    if (session != 0)
        SessionRecID = session;
    if (protocol != 0)
        ProtocolRecID = protocol;
    for (const TextColumn& c : kTextColumns)
        this->*c.column = FieldToUtf8(FieldAt(block, c.offset), c.width);
    PreTestData = QuestionnaireSideToBlob(block, true);
    PostTestData = QuestionnaireSideToBlob(block, false);
    return UpdateRecord();
}

BOOL CQuest2Set::Read(int client, int session, int protocol, QuestionnaireData& block)
{
    if (!Select(client, session, protocol))
        return FALSE;
    // A text may fill its whole field (the block's fields need no terminator), as Write
    // stores it. A NULL column leaves its field as it was.
    for (const TextColumn& c : kTextColumns) {
        const TextField& f = this->*c.column;
        if (!f.IsNull())
            Utf8ToField(f.Get(), FieldAt(block, c.offset), c.width, c.width);
    }
    // The length checks in the function take the place of the NULL test above: a column under 4
    // bytes leaves its side as it was. TRUE therefore means that a row was found, not that every
    // field of the block was replaced.
    QuestionnaireSideFromBlob(PreTestData.Get(), block, true);
    QuestionnaireSideFromBlob(PostTestData.Get(), block, false);
    return TRUE;
}
