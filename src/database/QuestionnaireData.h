#pragma once
// The questionnaire answers of the one session in hand: the 83 items before and after
// the session, the free answers and step lines, and the three texts of item 62 on each
// side. Character fields hold Windows-1252 text; a text that fills its field has no NUL,
// so every reader takes at most the field's width.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kQuestionnaireItems = 83;
constexpr size_t kAnswerWidth = 80;
constexpr size_t kShortAnswerWidth = 20;   // Ans2 and the item-62 texts

struct QuestionnaireData {
    int32_t InitialAnswers[kQuestionnaireItems];
    int32_t FinalAnswers[kQuestionnaireItems];
    char Ans1[kAnswerWidth];
    char Ans2[kShortAnswerWidth];
    char Ans3[kAnswerWidth];
    char Ans4[kAnswerWidth];
    char Ans5[kAnswerWidth];
    char Step1[kAnswerWidth];
    char Step2[kAnswerWidth];
    char Step3[kAnswerWidth];
    char Step4[kAnswerWidth];
    char Step5[kAnswerWidth];
    char InitialTexts[3][kShortAnswerWidth];
    char FinalTexts[3][kShortAnswerWidth];

    // Every answer -1 (none), every text empty.
    void Reset();
};

static_assert(sizeof(QuestionnaireData) == 1524);
static_assert(offsetof(QuestionnaireData, FinalAnswers) == 332);
static_assert(offsetof(QuestionnaireData, Ans1) == 664);
static_assert(offsetof(QuestionnaireData, Ans2) == 744);
static_assert(offsetof(QuestionnaireData, Ans3) == 764);
static_assert(offsetof(QuestionnaireData, Ans4) == 844);
static_assert(offsetof(QuestionnaireData, Ans5) == 924);
static_assert(offsetof(QuestionnaireData, Step1) == 1004);
static_assert(offsetof(QuestionnaireData, Step5) == 1324);
static_assert(offsetof(QuestionnaireData, InitialTexts) == 1404);
static_assert(offsetof(QuestionnaireData, FinalTexts) == 1464);

// A field's text as UTF-8: up to its NUL, or the whole field when it is full.
std::string QuestionnaireFieldText(const char* field, size_t width);
// Stores UTF-8 text in a field, cut to the field's width (a full field has no NUL); the
// rest of the field becomes NUL.
void SetQuestionnaireFieldText(char* field, size_t width, const std::string& utf8);

template <size_t N> std::string QuestionnaireText(const char (&field)[N]) { return QuestionnaireFieldText(field, N); }
template <size_t N> void SetQuestionnaireText(char (&field)[N], const std::string& utf8)
{
    SetQuestionnaireFieldText(field, N, utf8);
}

// Item 61's four check boxes.
enum ConsumptionMask { ConsumptionFood = 1, ConsumptionAlcohol = 2, ConsumptionDrugs = 4, ConsumptionTobacco = 8 };
// The boxes item 61's element checks: a negative element is no answer (no box); of any
// other only the four bits count.
int ConsumptionBoxes(int32_t element);
// The words of the boxes in that order.
extern const char* const ConsumptionWords[4];

// The block of the Pre/Post comparison: all of `pre`, then the 83 final answers and the
// three final item-62 texts of `post`.
QuestionnaireData ComposePrePost(const QuestionnaireData& pre, const QuestionnaireData& post);

// The item texts in item order: QuestionnaireItems[n - 1] is item n.
extern const char* const QuestionnaireItems[kQuestionnaireItems];

struct QuestionnaireSection {
    int firstItem;            // 1-based, inclusive
    int lastItem;
    const char* pageTitle;    // the wizard page
    const char* resultTitle;  // the results table row
};
extern const QuestionnaireSection QuestionnaireSections[6];

// Item 61 (a mask of the four boxes) and item 62 (its answers are the three texts).
constexpr int kConsumptionItem = 61;
constexpr int kFavoriteFoodsItem = 62;
// Items asked and shown only for a female client.
constexpr int kFemaleOnlyItems[2] = {22, 23};
