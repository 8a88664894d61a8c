/*
 * Builds and runs the questionnaire wizard: a page of free answers, one page for each item that
 * applies to the current client, and a page of five step lines. Data goes from the application's
 * questionnaire block into a page's own members, then into its widgets when the page is
 * initialised, and back the same way when the page is stored. Next, Finish, Cancel and Back all
 * store the page being left, so the block is updated page by page and Cancel takes nothing back.
 * The bInitial flag, handed from the sheet to its pages before they are shown, picks the side of
 * the block that the item pages read and write. Each access to the block allows for its being
 * absent.
 */
#include "questionnaire/TestSheet.h"

#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "platform/Prompt.h"
#include "platform/gui/CharacterField.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/FontMap.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kPageCaption = "Custom Questionnaire";
constexpr const char* kFinishCaption = "Custom Cuestionnaire";
constexpr const char* kPrompt
    = "Choose most appropriate answer ranging from 1 ('no such symptom') to 10 ('as much as you can imagine')";
// The templates' size in dialog units.
constexpr int kPageWidthDlu = 375;
// AddPages turns both figures into pixels and uses them as a minimum, so a page whose content
// needs more room can still grow.
constexpr int kPageHeightDlu = 161;
// A multi-line edit shows this many lines.
constexpr int kEditLines = 2;

// A face of the question page: font A (bold, 12) or font B (normal, 16).
QFont PageFont(int height, int weight)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfFaceName = "Arial";
    return ResolveFont(lf)->font;
}

// Texts are UTF-8 outside the widgets: this converts on the way in, and toStdString in EditText
// does the reverse.
QString Qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The text of an edit as the block stores it; a line break of a stored text shows as one.
std::string EditText(const QWidget* edit)
{
    // The casts find out which of the two edit kinds this is, so callers can keep both kinds in
    // one list of QWidget pointers.
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return line->text().toStdString();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(edit))
        return text->toPlainText().toStdString();
    // Reached for a null pointer or any other widget kind; a caller that stores the result then
    // stores an empty text.
    return {};
}
void SetEditText(QWidget* edit, const std::string& utf8)
{
    QString text = Qs(utf8);
    // Qt's plain text uses a single "\n" between lines, and EditText does not put the "\r" back. A
    // stored "a\r\nb" is therefore shown as two lines and returns as "a\nb", one byte shorter,
    // once its page is stored.
    text.replace("\r\n", "\n");
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        plain->setPlainText(text);
}

// A multi-line edit that wraps, or a single-line one that scrolls; either takes no more
// than its field of `width` characters holds.
QWidget* MakeEdit(QWidget* parent, bool multiLine, const char* name, int id, size_t width)
{
    // The flag alone decides the class of the widget returned, and callers cast the result on the
    // strength of it.
    if (!multiLine) {
        auto* line = Named(new QLineEdit(parent), name, id);
        LimitToField(line, static_cast<int>(width));
        return line;
    }
    auto* edit = Named(new QPlainTextEdit(parent), name, id);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next field instead of being typed into the answer.
    edit->setTabChangesFocus(true);
    const QFontMetrics fm(edit->font());
    // Two text lines plus the frame on both sides and 8 pixels to spare: with a line spacing of 15
    // and a frame of 1 this is 2 * 15 + 2 * 1 + 8 = 40. Longer answers scroll inside that height.
    edit->setFixedHeight(kEditLines * fm.lineSpacing() + 2 * edit->frameWidth() + 8);
    LimitToField(edit, static_cast<int>(width));
    return edit;
}

// The line below a field that names what of its text the field cannot keep; the page
// keeps its room, so a notice moves nothing.
QLabel* MakeNotice(QWidget* parent, const std::string& name, std::initializer_list<QWidget*> edits)
{
    auto* notice = new QLabel(parent);
    notice->setObjectName(QString::fromStdString(name));
    notice->setFixedHeight(QFontMetrics(notice->font()).height());
    NoticeUnstorable(notice, edits);
    return notice;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const char* name, int id)
{
    auto* label = Named(new QLabel(text, parent), name, id);
    label->setWordWrap(true);
    return label;
}

// The wizard title of the section that holds item index i.
const char* SectionTitleOf(int index)
{
    // The index is zero-based and lastItem is an exclusive limit, so the first match is right only
    // while the sections are in ascending order. With a lastItem of 10, index 9 (item number 10)
    // still belongs to the section and index 10 falls to the next one.
    for (const QuestionnaireSection& s : QuestionnaireSections)
        if (index < s.lastItem)
            return s.pageTitle;
    // An index beyond every limit gets the sixth section's title, so the table must keep at least
    // six entries.
    return QuestionnaireSections[5].pageTitle;
}

} // namespace

// The pointer is borrowed from the application and may be null. The pages fetch it anew for each
// load or store instead of keeping it, and test it before use.
QuestionnaireData* QuestionnaireBlock()
{
    return theApp.Questionnaire.get();
}

// Takes the one-based item number, not the array index. With Sex equal to 0 the two listed items
// are left out of the wizard; as no page then exists for them, their entries in the block stay as
// they were.
bool ItemForClient(int item)
{
    const bool femaleOnly = item == kFemaleOnlyItems[0] || item == kFemaleOnlyItems[1];
    return !femaleOnly || theApp.curClient.Sex != 0;
}

// ---------------------------------------------------------------- page base

CQuestPage::CQuestPage(UINT idd, const char* caption, QWidget* parent)
    : QWizardPage(parent)
    , nIDD(idd)
    , strCaption(caption)
{
    setProperty("dialogId", static_cast<int>(idd));
}

CQuestPage::~CQuestPage() = default;

// The base version accepts whatever was entered: it returns TRUE without looking at the answer, so
// an unanswered question does not hold the user up.
BOOL CQuestPage::OnWizardNext()
{
    Store();
    return TRUE;
}

BOOL CQuestPage::OnWizardFinish()
{
    Store();
    return TRUE;
}

// Cancelling also stores, so what was entered on the page shown is kept in the block and not
// discarded.
void CQuestPage::OnCancel()
{
    Store();
}

// ---------------------------------------------------------------- first page

CPage2::CPage2(QWidget* parent)
    : CQuestPage(IDD_QUEST_PAGE2, kPageCaption, parent)
{
    setObjectName("CPage2");
    // The static casts hold only because the flag given to MakeEdit matches the type of the
    // member; change the two together.
    pAns1 = static_cast<QPlainTextEdit*>(MakeEdit(this, true, "ans1", IDC_ANS1, kAnswerWidth));
    pAns2 = static_cast<QLineEdit*>(MakeEdit(this, false, "ans2", IDC_ANS2, kShortAnswerWidth));
    pAns3 = static_cast<QPlainTextEdit*>(MakeEdit(this, true, "ans3", IDC_ANS3, kAnswerWidth));
    pAns4 = static_cast<QPlainTextEdit*>(MakeEdit(this, true, "ans4", IDC_ANS4, kAnswerWidth));
    pAns5 = static_cast<QPlainTextEdit*>(MakeEdit(this, true, "ans5", IDC_ANS5, kAnswerWidth));
    const struct {
        UINT text;
        const char* name;
        int id;
        QWidget* edit;
    } questions[] = {
        { IDS_QUEST_PROBLEM, "question1", IDC_ANS1_LABEL, pAns1 },
        { IDS_QUEST_DURATION, "question2", IDC_ANS2_LABEL, pAns2 },
        { IDS_QUEST_DONE_SO_FAR, "question3", IDC_ANS3_LABEL, pAns3 },
        { IDS_QUEST_MEDICATIONS, "question4", -1, pAns4 },
        { IDS_QUEST_SUD, "question5", -1, pAns5 },
    };
    auto* grid = new QGridLayout(this);
    // Counts grid rows, since the questions take different numbers of them. Question 1 uses rows 0
    // to 2 for label, edit and notice; question 2 has label and edit together in row 3 and its
    // notice in row 4; question 3 starts at row 5.
    int row = 0;
    for (const auto& q : questions) {
        QLabel* label = MakeLabel(this, Qs(std::string(LoadString(q.text))), q.name, q.id);
        label->setBuddy(q.edit);
        if (q.edit == pAns2) {
            // The duration goes beside its question.
            label->setWordWrap(false);
            grid->addWidget(label, row, 0);
            grid->addWidget(q.edit, row, 1);
            ++row;
        } else {
            grid->addWidget(label, row++, 0, 1, 2);
            grid->addWidget(q.edit, row++, 0, 1, 2);
        }
        grid->addWidget(MakeNotice(this, q.edit->objectName().toStdString() + "Notice", { q.edit }), row++, 0, 1, 2);
    }
    // Spare width goes to the second column, so the duration's edit stretches while its label
    // keeps its natural width.
    grid->setColumnStretch(1, 1);
}

CPage2::~CPage2() = default;

// Runs when the sheet is built and again when the page is initialised, so the page shows what the
// block holds at that moment. Without a block the strings keep their present values.
void CPage2::LoadAnswers()
{
    const QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return;
    strAns1 = QuestionnaireText(q->Ans1);
    strAns2 = QuestionnaireText(q->Ans2);
    strAns3 = QuestionnaireText(q->Ans3);
    strAns4 = QuestionnaireText(q->Ans4);
    strAns5 = QuestionnaireText(q->Ans5);
}

// TRUE copies the widgets into the strings and FALSE the strings into the widgets; the block
// itself is not touched here.
void CPage2::UpdateData(BOOL bSaveAndValidate)
{
    const std::pair<std::string*, QWidget*> fields[]
        = { { &strAns1, pAns1 }, { &strAns3, pAns3 }, { &strAns4, pAns4 }, { &strAns5, pAns5 }, { &strAns2, pAns2 } };
    for (const auto& [text, edit] : fields) {
        if (bSaveAndValidate)
            *text = EditText(edit);
        else
            SetEditText(edit, *text);
    }
}

void CPage2::OnInitDialog()
{
    LoadAnswers();
    UpdateData(FALSE);
    // After the session only the SUD is asked again.
    for (QWidget* edit : { static_cast<QWidget*>(pAns1), static_cast<QWidget*>(pAns3), static_cast<QWidget*>(pAns4),
             static_cast<QWidget*>(pAns2) })
        edit->setEnabled(bInitial != FALSE);
}

void CPage2::StoreAnswers()
{
    // Comes before the test for a block, so the strings match the screen even when there is
    // nowhere to store them. Disabled edits are read as well, and their unchanged text is written
    // back.
    UpdateData(TRUE);
    QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return;
    SetQuestionnaireText(q->Ans1, strAns1);
    SetQuestionnaireText(q->Ans2, strAns2);
    SetQuestionnaireText(q->Ans3, strAns3);
    SetQuestionnaireText(q->Ans4, strAns4);
    SetQuestionnaireText(q->Ans5, strAns5);
}

// ---------------------------------------------------------------- question page

CQuestNPage::CQuestNPage(QWidget* parent)
    : CQuestPage(IDD_QUEST_PAGE, kPageCaption, parent)
    , strPrompt(kPrompt)
{
    setObjectName("CQuestNPage");
    pProgress = Named(new QLabel(this), "progress", IDC_PROGRESS_TEXT);
    pProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pSectionTitle = Named(new QLabel(this), "sectionTitle", IDC_SECTION_TITLE);
    pSectionTitle->setAlignment(Qt::AlignCenter);
    pItemText = Named(new QLabel(this), "itemText", IDC_ITEM_TEXT);
    pItemText->setAlignment(Qt::AlignCenter);
    pItemText->setWordWrap(true);
    pPrompt = MakeLabel(this, QString(), "prompt", IDC_ANSWER_PROMPT);
    pPrompt->setAlignment(Qt::AlignCenter);

    // One row holds the widgets of all three answer kinds. The boxes and text fields start hidden,
    // and OnInitDialog swaps them with the scale for the two items that need them.
    auto* answers = new QHBoxLayout;
    answers->addStretch();
    pScale = new QButtonGroup(this);
    for (int i = 0; i < 10; ++i) {
        const std::string name = "scale" + std::to_string(i + 1);
        auto* radio = Named(new QRadioButton(QString::number(i + 1), this), name.c_str(), kScaleButtonIds[i]);
        // The button's id is its zero-based position while its caption counts from 1, so the
        // answer stored is one less than the number the user sees: choosing 7 stores 6.
        pScale->addButton(radio, i);
        answers->addWidget(radio);
    }
    const struct {
        const char* word;
        int id;
    } boxes[4]
        = { { "food", IDC_FOOD }, { "alcohol", IDC_ALCOHOL }, { "drugs", IDC_DRUGS }, { "tobacco", IDC_TOBACCO } };
    for (size_t i = 0; i < pBoxes.size(); ++i) {
        // The same word serves as the caption and as the object name.
        pBoxes[i] = Named(new QCheckBox(boxes[i].word, this), boxes[i].word, boxes[i].id);
        pBoxes[i]->hide();
        answers->addWidget(pBoxes[i]);
    }
    const int textIds[3] = { IDC_FAVORITE1, IDC_FAVORITE2, IDC_FAVORITE3 };
    for (size_t i = 0; i < pTexts.size(); ++i) {
        const std::string name = "favorite" + std::to_string(i + 1);
        pTexts[i] = Named(new QLineEdit(this), name.c_str(), textIds[i]);
        LimitToField(pTexts[i], static_cast<int>(kShortAnswerWidth));
        pTexts[i]->hide();
        answers->addWidget(pTexts[i]);
    }
    answers->addStretch();
    // A single notice line covers the three text fields together.
    pTextsNotice = MakeNotice(this, "favoritesNotice", { pTexts[0], pTexts[1], pTexts[2] });
    pTextsNotice->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pProgress);
    layout->addWidget(pSectionTitle);
    layout->addWidget(pItemText);
    layout->addStretch();
    layout->addLayout(answers);
    layout->addWidget(pTextsNotice);
    layout->addWidget(pPrompt);
    layout->addStretch();
}

CQuestNPage::~CQuestNPage() = default;

// Points straight into the block, so writing through the result changes the stored answers. Item
// number N is at index N - 1; the result is null when there is no block.
int32_t* CQuestNPage::Answers() const
{
    QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return nullptr;
    return bInitial ? q->InitialAnswers : q->FinalAnswers;
}

void CQuestNPage::UpdateData(BOOL bSaveAndValidate)
{
    // Must stay in the order in which the constructor filled pBoxes, because boxes and flags are
    // paired by index alone.
    BOOL* const checks[4] = { &bFood, &bAlcohol, &bDrugs, &bTobacco };
    if (bSaveAndValidate) {
        // checkedId gives -1 when no button is checked, and that is the value an unanswered scale
        // item is stored with.
        nAnswer = pScale->checkedId();
        for (size_t i = 0; i < pBoxes.size(); ++i)
            *checks[i] = pBoxes[i]->isChecked() ? TRUE : FALSE;
        for (size_t i = 0; i < pTexts.size(); ++i)
            strTexts[i] = pTexts[i]->text().toStdString();
        return;
    }
    pSectionTitle->setText(Qs(strSectionTitle));
    pItemText->setText(Qs(strItemText));
    pProgress->setText(Qs(strProgress));
    pPrompt->setText(Qs(strPrompt));
    // No button is checked for an unanswered item.
    pScale->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the switch around
    // this loop. An nAnswer of -1 matches no id, so all ten buttons end up clear.
    for (QAbstractButton* b : pScale->buttons())
        b->setChecked(pScale->id(b) == nAnswer);
    // Has to follow the loop; from here on choosing one button clears the others again.
    pScale->setExclusive(true);
    for (size_t i = 0; i < pBoxes.size(); ++i)
        pBoxes[i]->setChecked(*checks[i] != FALSE);
    for (size_t i = 0; i < pTexts.size(); ++i)
        pTexts[i]->setText(Qs(strTexts[i]));
}

void CQuestNPage::OnInitDialog()
{
    const QFont fontA = PageFont(12, FW_BOLD);
    const QFont fontB = PageFont(16, FW_NORMAL);
    pSectionTitle->setFont(fontB);
    pItemText->setFont(fontA);
    pPrompt->setFont(fontA);
    // The item text takes three lines.
    pItemText->setMinimumHeight(3 * QFontMetrics(fontA).lineSpacing());
    // One-based, as shown to the user; array accesses below subtract 1.
    const int N = nItemNumber;
    if (N == kConsumptionItem || N == kFavoriteFoodsItem) {
        for (QAbstractButton* b : pScale->buttons())
            b->hide();
        pPrompt->hide();
        if (N == kConsumptionItem) {
            for (QCheckBox* box : pBoxes) {
                box->setFont(fontA);
                box->show();
            }
        } else {
            for (QLineEdit* text : pTexts)
                text->show();
        }
    } else {
        for (QAbstractButton* b : pScale->buttons())
            b->setFont(fontA);
    }
    strSectionTitle = SectionTitleOf(N - 1);
    // Counts the item's place in the full list, so an item left out for this client shows as a
    // larger jump. The division rounds down: in a list of 80, item 79 gives 7900 / 80 = 98 %, and
    // only the last item reaches 100 %.
    strProgress = std::to_string(N * 100 / kQuestionnaireItems) + " %";
    // The text comes from the sheet, which must have loaded strItems before the page is
    // initialised. On another kind of wizard, or with a number outside the list, the text is left
    // as it is.
    if (const auto* sheet = qobject_cast<const CTestSheet*>(wizard());
        sheet && N >= 1 && static_cast<size_t>(N) <= sheet->strItems.size())
        strItemText = sheet->strItems[static_cast<size_t>(N - 1)];

    const QuestionnaireData* q = QuestionnaireBlock();
    const int32_t* answers = Answers();
    // A non-null answers pointer also proves that q is not null, so q needs no test of its own
    // below.
    if (answers && N >= 1 && N <= kQuestionnaireItems) {
        if (N == kConsumptionItem) {
            // The raw value is kept beside the boxes derived from it, because StoreAnswer may have
            // to put it back.
            nLoadedMask = answers[N - 1];
            const int boxes = ConsumptionBoxes(nLoadedMask);
            bFood = (boxes & ConsumptionFood) != 0;
            bAlcohol = (boxes & ConsumptionAlcohol) != 0;
            bDrugs = (boxes & ConsumptionDrugs) != 0;
            bTobacco = (boxes & ConsumptionTobacco) != 0;
        } else if (N == kFavoriteFoodsItem) {
            const auto& texts = bInitial ? q->InitialTexts : q->FinalTexts;
            for (size_t i = 0; i < strTexts.size(); ++i)
                strTexts[i] = QuestionnaireText(texts[i]);
        } else {
            nAnswer = answers[N - 1];
        }
    }
    // Comes last and runs even without a block, so the title, item text and progress still appear.
    UpdateData(FALSE);
}

void CQuestNPage::StoreAnswer()
{
    UpdateData(TRUE);
    const int N = nItemNumber;
    int32_t* answers = Answers();
    if (!answers || N < 1 || N > kQuestionnaireItems)
        return;
    if (N == kConsumptionItem) {
        const int mask = (bFood ? ConsumptionFood : 0) | (bAlcohol ? ConsumptionAlcohol : 0)
            | (bDrugs ? ConsumptionDrugs : 0) | (bTobacco ? ConsumptionTobacco : 0);
        // A negative value that was loaded survives as long as no box is ticked: loaded -1 with
        // nothing ticked stores -1 again, so merely passing through the page does not turn it into
        // 0. Loaded -1 with the food box ticked stores ConsumptionFood, and a loaded value of 0 or
        // more with all boxes cleared stores 0.
        answers[N - 1] = mask == 0 && nLoadedMask < 0 ? nLoadedMask : mask;
    } else if (N == kFavoriteFoodsItem) {
        // The block is known to exist here, as Answers returned a pointer into it. This item's
        // answer lies in the texts of the chosen side, and its number in the answers array is not
        // written.
        QuestionnaireData* q = QuestionnaireBlock();
        auto& texts = bInitial ? q->InitialTexts : q->FinalTexts;
        for (size_t i = 0; i < strTexts.size(); ++i)
            SetQuestionnaireText(texts[i], strTexts[i]);
    } else {
        answers[N - 1] = nAnswer;
    }
}

// ---------------------------------------------------------------- last page

CTestFinishPage::CTestFinishPage(QWidget* parent)
    : CQuestPage(IDD_QUEST_FINISH, kFinishCaption, parent)
{
    setObjectName("CTestFinishPage");
    const int ids[5] = { IDC_STEP1, IDC_STEP2, IDC_STEP3, IDC_STEP4, IDC_STEP5 };
    auto* grid = new QGridLayout(this);
    for (size_t i = 0; i < pSteps.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // The second line is a single-line edit that scrolls.
        pSteps[i] = MakeEdit(this, i != 1, ("step" + n).c_str(), ids[i], kAnswerWidth);
        QLabel* label = MakeLabel(this, Qs("Step " + n + ":"), ("stepLabel" + n).c_str(), -1);
        label->setBuddy(pSteps[i]);
        // Each step takes two grid rows, the second for its notice: step 3 (i = 2) is in row 4
        // with its notice in row 5.
        const int row = 2 * static_cast<int>(i);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(pSteps[i], row, 1);
        grid->addWidget(MakeNotice(this, "step" + n + "Notice", { pSteps[i] }), row + 1, 1);
    }
    grid->setColumnStretch(1, 1);
}

CTestFinishPage::~CTestFinishPage() = default;

// The steps have one set of fields in the block, with no separate before and after sides, which is
// why AddPages gives this page no bInitial.
void CTestFinishPage::LoadSteps()
{
    const QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return;
    // Pointers to whole arrays keep the field's width in the type, where a plain char pointer
    // would lose it. All five fields must be exactly kAnswerWidth long for this to compile.
    const char(*const steps[5])[kAnswerWidth] = { &q->Step1, &q->Step2, &q->Step3, &q->Step4, &q->Step5 };
    for (size_t i = 0; i < strSteps.size(); ++i)
        strSteps[i] = QuestionnaireText(*steps[i]);
}

void CTestFinishPage::UpdateData(BOOL bSaveAndValidate)
{
    for (size_t i = 0; i < strSteps.size(); ++i) {
        if (bSaveAndValidate)
            strSteps[i] = EditText(pSteps[i]);
        else
            SetEditText(pSteps[i], strSteps[i]);
    }
}

void CTestFinishPage::OnInitDialog()
{
    LoadSteps();
    UpdateData(FALSE);
}

void CTestFinishPage::StoreSteps()
{
    UpdateData(TRUE);
    QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return;
    char(*const steps[5])[kAnswerWidth] = { &q->Step1, &q->Step2, &q->Step3, &q->Step4, &q->Step5 };
    for (size_t i = 0; i < strSteps.size(); ++i)
        SetQuestionnaireText(*steps[i], strSteps[i]);
}

// ---------------------------------------------------------------- the sheet

CTestSheet::CTestSheet(const std::string& caption, BOOL initial, QWidget* parent)
    : QWizard(parent)
    , bInitial(initial)
    , strCaption(caption)
{
    setObjectName("CTestSheet");
    setWindowTitle(Qs(caption));
    setWizardStyle(QWizard::ClassicStyle);
    // Each page is initialised once and keeps what it shows when the user goes back.
    setOption(QWizard::IndependentPages, true);
    const struct {
        WizardButton button;
        const char* name;
        int id;
    } buttons[] = { { BackButton, "back", ID_WIZBACK }, { NextButton, "next", ID_WIZNEXT },
        { FinishButton, "finish", ID_WIZFINISH }, { CancelButton, "cancel", Prompt::IdCancel } };
    for (const auto& b : buttons)
        Named(button(b.button), b.name, b.id);
    setButtonText(BackButton, "< &Back");
    setButtonText(NextButton, "&Next >");
    setButtonText(FinishButton, "Finish");
    setButtonText(CancelButton, "Cancel");
    // Connected before any page is shown, so the slot also hears of the first page and can set its
    // caption.
    connect(this, &QWizard::currentIdChanged, this, &CTestSheet::OnCurrentIdChanged);
    // F1 opens the topic of the page shown.
    CModalDialog::HelpOnF1(this, [this] {
        // Before the sheet has a current page PageAt returns null, and the first page's topic is
        // used.
        const CQuestPage* shown = PageAt(currentId());
        return shown ? shown->GetDialogId() : IDD_QUEST_PAGE2;
    });
    // The set of pages is settled here from the client current at this moment; a later change of
    // client does not alter it.
    AddPages();
}

CTestSheet::~CTestSheet()
{
    // The pages go with the sheet's widgets.
    QuestionPages.clear();
    FirstPages.clear();
}

std::vector<std::string> CTestSheet::ItemTexts()
{
    return std::vector<std::string>(std::begin(QuestionnaireItems), std::end(QuestionnaireItems));
}

void CTestSheet::LoadItemTexts()
{
    strItems = ItemTexts();
}

void CTestSheet::AddPages()
{
    // Only the lists are emptied. Pages already added to the wizard would stay, so a second call
    // would append a second set behind the first.
    QuestionPages.clear();
    FirstPages.clear();
    nItemCount = kQuestionnaireItems;
    // Must be done before a question page is initialised, since each takes its item text from
    // strItems.
    LoadItemTexts();
    const QSize pageSize = DialogUnitsToPixels(*this, kPageWidthDlu, kPageHeightDlu);

    auto* first = new CPage2(this);
    first->bInitial = bInitial;
    first->LoadAnswers();
    first->setMinimumSize(pageSize);
    FirstPages.push_back(first);
    addPage(first);

    // Because items can be skipped, a page's wizard id does not tell its item number; nItemNumber
    // carries it instead. If item 5 is left out, the page after item 4 is item 6.
    for (int i = 0; i < nItemCount; ++i) {
        if (!ItemForClient(i + 1))
            continue;
        auto* page = new CQuestNPage(this);
        page->bInitial = bInitial;
        page->nItemNumber = i + 1;
        page->setMinimumSize(pageSize);
        QuestionPages.push_back(page);
        addPage(page);
    }

    pLastPage = new CTestFinishPage(this);
    pLastPage->LoadSteps();
    pLastPage->setMinimumSize(pageSize);
    addPage(pLastPage);
}

// The index is a wizard page id. An unknown id, including the -1 of a wizard not yet started,
// gives null, so callers test the result.
CQuestPage* CTestSheet::PageAt(int index) const
{
    return qobject_cast<CQuestPage*>(page(index));
}

int CTestSheet::DoModal()
{
    // The first page is initialised as the sheet opens.
    if (currentId() < 0)
        restart();
    const int result
        = Prompt::Dialog(static_cast<int>(IDD_QUEST_PAGE2), static_cast<QDialog*>(this), [this] { return exec(); });
    // Every result other than Accepted is reported as a cancel, although the pages have stored
    // their answers in that case too.
    return result == QDialog::Accepted ? Prompt::IdOk : Prompt::IdCancel;
}

void CTestSheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    // As the program's dialogs: the size of its pages with the buttons below them, fixed.
    setFixedSize(sizeHint());
}

void CTestSheet::OnCurrentIdChanged(int id)
{
    // A page left by Back stores what it shows, as Next does.
    if (nShownId >= 0 && id >= 0 && id < nShownId)
        if (CQuestPage* left = PageAt(nShownId))
            left->OnWizardBack();
    // Updated only after the comparison above, which needs the old id. addPage hands out rising
    // ids, so a smaller one means Back: going from 4 to 3 stores page 4 here, while 3 to 4 was
    // already stored by Next.
    nShownId = id;
    CQuestPage* shown = PageAt(id);
    if (!shown)
        return;
    setWindowTitle(shown->Caption());
    if (shown == pLastPage && !bFinishEverywhere)
        FinishEverywhere();
}

// Runs once, when the last page is first reached; from then on the user can finish from any page.
void CTestSheet::FinishEverywhere()
{
    bFinishEverywhere = true;
    // The layout names no Next button, so a user who goes back from the last page finds Back,
    // Finish and Cancel there.
    setButtonLayout({ Stretch, BackButton, FinishButton, CancelButton });
    // QWizard offers Finish on a page in mid-sequence only if that page is marked final.
    for (int id : pageIds())
        page(id)->setFinalPage(true);
}

// Finish and Cancel both end here. Only the page shown still has to be stored, as the others were
// stored when they were left, and this happens before the dialog closes.
void CTestSheet::done(int result)
{
    if (CQuestPage* shown = PageAt(currentId())) {
        if (result == QDialog::Accepted)
            shown->OnWizardFinish();
        else
            shown->OnCancel();
    }
    // Once only: the sheet is closed now.
    nShownId = -1;
    // Calls QDialog's version directly and so passes over QWizard's own handling of done.
    QDialog::done(result);
}
