/*
 * Gives the questionnaire block its empty state, converts its fixed-width texts, merges two blocks
 * for a comparison and holds the wording of items and sections. The block is plain memory with
 * asserted offsets, so it is cleared and copied by byte ranges. Item texts, section ranges and
 * answer arrays share one numbering and have to change together.
 */
#include "database/QuestionnaireData.h"

#include "database/DbText.h"

#include <cstring>

void QuestionnaireData::Reset()
{
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        // Zero would not do here: a negative value marks a missing answer, while 0 is a value of
        // its own.
        InitialAnswers[i] = -1;
        FinalAnswers[i] = -1;
    }
    // Every character field, from Ans1 to the last item-62 text.
    auto* block = reinterpret_cast<unsigned char*>(this);
    // This clears 1524 - 664 = 860 bytes and relies on the texts lying behind both answer arrays.
    // A number added after Ans1 would become 0, not -1.
    std::memset(block + offsetof(QuestionnaireData, Ans1), 0, sizeof(QuestionnaireData) - offsetof(QuestionnaireData, Ans1));
}

std::string QuestionnaireFieldText(const char* field, size_t width) { return FieldToUtf8(field, width); }

void SetQuestionnaireFieldText(char* field, size_t width, const std::string& utf8)
{
    Utf8ToField(utf8, field, width, width);
}

int ConsumptionBoxes(int32_t element)
{
    // The sign is tested first because -1 & 15 is 15, which would check all four boxes. An element
    // of 21 gives 5: food and drugs.
    return element < 0 ? 0 : element & 15;
}

// Word i belongs to bit 1 << i, so "drugs" at index 2 goes with mask 4.
const char* const ConsumptionWords[4] = { "food", "alcohol", "drugs", "tobacco" };

QuestionnaireData ComposePrePost(const QuestionnaireData& pre, const QuestionnaireData& post)
{
    QuestionnaireData block = pre;
    std::memcpy(block.FinalAnswers, post.FinalAnswers, sizeof block.FinalAnswers);
    std::memcpy(block.FinalTexts, post.FinalTexts, sizeof block.FinalTexts);
    return block;
}

// The position ties a text to its stored answer, so inserting or reordering would show old answers
// under other items. Texts repeat ("Restlessness" is items 4 and 18), so a text does not identify
// an item.
const char* const QuestionnaireItems[kQuestionnaireItems] = {
    // 1. Physiological
    "Shortness of breath", "Headaches", "Tension", "Restlessness", "Hyperactivity", "Low activity", "Fatigue",
    "Sleeplessness", "Sleeping too much", "Increase in weight", "Decrease in weight", "Colds or URIs",
    "Muscular aches", "Digestive problems", "Pounding heart / arrhythmia", "Accident proneness", "Dermatitis / rash",
    "Restlessness", "Fibromyalgia / chronic fatigue", "Allergies", "Arthritis", "PMS", "Irregular periods",
    "Dizziness", "Epilepsy", "Infertility", "Stroke-related challenges", "High blood pressure", "Low blood pressure",
    "Difficulties with balance", "Skin problems", "Nervous stomach",
    // 2. Emotional
    "Anxiety", "Frustration", "Anger", "Hostility", "Depression", "Mood swings/crying spells", "Irritability",
    "Hopelessness", "Helplessness", "Worthlessness", "Worry", "Grief", "Unhappiness", "Phobia", "Stress/tension",
    "Emotionally dependent / clinging", "Feelings easily hurt", "Loneliness", "Suicidal thoughts",
    // 3. Spiritual
    "Loss of 'self'", "Unforgiving", "Lack of meaning in life", "Search for the 'meaning of it all'", "Cynicism",
    "Guilt", "Martyrdom",
    // 4. Habits and substance use
    "Foot-tapping", "Finger-drumming", "Increased consumption of ", "Favorite foods ", "Body picking",
    "Negative self talk",
    // 5. Intellectual
    "Forgetfulness", "Poor concentration", "Confusion", "Lethargy", "Feelings of being 'stuck'", "Boredom",
    "Sleepy when reading", "Reversal of numbers, letters or words", "Poor memory", "Poor reading ability",
    "Poor organization ability", "Difficulty expressing self",
    // 6. Relationships
    "Grief from loss of love", "Resentment", "Lack of intimacy", "Loneliness", "Reduced sex drive", "Lack of trust",
    "Fewer contacts with friends",
};

// The ranges follow each other without gap or overlap and end at 83, the item count; no assertion
// checks this.
const QuestionnaireSection QuestionnaireSections[6] = {
    {1, 32, "Physiological", "1. PHYSIOLOGICAL"},
    {33, 51, "Emotional", "2. EMOTIONAL"},
    {52, 58, "Spiritual", "3. SPIRITUAL"},
    {59, 64, "Habits and Substance use", "4. HABITS AND SUBSTANCE USE"},
    {65, 76, "Intellectual", "5. INTELLECTUAL"},
    {77, 83, "Relationships", "6. RELATIONSHIPS"},
};
