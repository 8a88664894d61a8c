// The questionnaire wizard driven by the object names of its controls: its pages by the
// client's sex, their controls, what each page stores as it is left, and its answers.
#include "questionnaire/TestSheet.h"

#include "QuestFixture.h"
#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "platform/Prompt.h"
#include "platform/gui/FontMap.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <map>

namespace {

// Looks on the page current at the moment of the call, so a lookup has to follow the navigation
// and has to be repeated after it. A pointer kept from an earlier page still names that page's
// control, not the one now in front of the user.
template <typename T> T* On(CTestSheet& sheet, const char* name)
{
    return Control<T>(sheet.currentPage(), name);
}

// Clicks the radio button by its caption, 1 to 10. What gets stored is one less, so Choose(s, 3)
// leaves 2 in the answers. The ASSERT ends only this helper: if the click fails, the calling test
// carries on and reports its own mismatch as well.
void Choose(CTestSheet& sheet, int value)
{
    ASSERT_TRUE(Click(sheet.currentPage(), ("scale" + std::to_string(value)).c_str()));
}

// A missing label reads as an empty string, so the comparison in the caller fails with a readable
// difference instead of crashing on a null pointer.
QString Shown(CTestSheet& sheet, const char* label)
{
    QLabel* l = On<QLabel>(sheet, label);
    return l ? l->text() : QString();
}

// Gives 0 both for a null widget and for one without the property, since an invalid QVariant
// converts to 0. A 0 therefore means "no id", which is what the first page itself is expected to
// have.
int ControlId(QWidget* w)
{
    return w ? w->property("controlId").toInt() : 0;
}

// Sends the expected font through the same ResolveFont mapping that replaces the requested face by
// one Qt can use. The tests then compare mapped font with mapped font and do not depend on Arial
// being installed.
QFont FontOf(int height, int weight)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfFaceName = "Arial";
    return ResolveFont(lf)->font;
}

// Compares family, pixel size and boldness rather than whole QFont objects, so a difference in
// some other attribute does not fail the test. A null widget ends the helper before the
// dereferences below.
void ExpectFont(QWidget* w, const QFont& want, const char* what)
{
    ASSERT_TRUE(w) << what;
    EXPECT_EQ(w->font().family(), want.family()) << what;
    EXPECT_EQ(w->font().pixelSize(), want.pixelSize()) << what;
    EXPECT_EQ(w->font().bold(), want.bold()) << what;
}

} // namespace

// Counts the pages from the constructor first, then walks the wizard with Next to see what the
// user would see. A female client gets 83 question pages between a first and a last page, 85 in
// all; a male client lacks items 22 and 23, which leaves 81 and 2, or 83.
TEST_F(QuestTest, PagesFollowTheClientsSexAndCarryTheirSectionAndProgress)
{
    {
        // The fixture's client is female at this point, as the count of 85 needs. The inner scope
        // destroys this sheet before the sex is changed and the second one is built.
        CTestSheet female("Test", TRUE);
        EXPECT_EQ(female.GetPageCount(), 85);
        EXPECT_EQ(female.QuestionPages.size(), 83u);
        EXPECT_EQ(female.strItems.size(), 83u);
        EXPECT_EQ(female.strCaption, "Test");
    }
    // Has to be set before the sheet is constructed, because the page list is already counted
    // right after the constructor, with no wizard run in between.
    theApp.curClient.Sex = 0;
    CTestSheet male("Test", TRUE);
    ASSERT_EQ(male.GetPageCount(), 83);
    std::vector<int> items;
    for (const CQuestNPage* p : male.QuestionPages)
        items.push_back(p->nItemNumber);
    EXPECT_EQ(std::count(items.begin(), items.end(), 22) + std::count(items.begin(), items.end(), 23), 0);
    // Page index and item number part ways here: index 20 still holds item 21, but index 21 holds
    // item 24. Code that needs the item has to read nItemNumber and not derive it from the page's
    // position.
    EXPECT_EQ(items[20], 21);
    EXPECT_EQ(items[21], 24);

    // Walked page by page (female): the section titles, the progress and the captions.
    theApp.curClient.Sex = 1;
    // Keyed by item number, so a page shown twice would not add an entry. The later size of 83
    // therefore proves that 83 different items came up, not merely that Next was pressed often
    // enough.
    std::map<int, std::pair<QString, QString>> seen;
    EXPECT_EQ(RunWizard(true,
                  [&seen](CTestSheet& s) {
                      EXPECT_EQ(s.windowTitle(), "Custom Questionnaire");
                      Press(s, "next");
                      // The first Next leaves the opening page, which is no question page. The
                      // loop then runs until ShownItem gives null, and the check after it makes
                      // sure that this happened on the last page and not somewhere in between.
                      while (CQuestNPage* page = ShownItem(s)) {
                          seen[page->nItemNumber] = { Shown(s, "sectionTitle"), Shown(s, "progress") };
                          Press(s, "next");
                      }
                      EXPECT_EQ(s.currentPage(), s.pLastPage);
                      EXPECT_EQ(s.windowTitle(), "Custom Cuestionnaire");
                      Press(s, "cancel");
                  }),
        Prompt::IdCancel);
    ASSERT_EQ(seen.size(), 83u);
    // Holds both ends of the questionnaire and items around section changes, such as 32 and 33 or
    // 58 and 59. The percentage is the item number over 83 with the fraction dropped: 32 / 83 is
    // 38.55 and shows 38 %, 58 / 83 is 69.88 and shows 69 %.
    const struct {
        int item;
        const char* title;
        const char* progress;
    } expected[] = {
        { 1, "Physiological", "1 %" },
        { 32, "Physiological", "38 %" },
        { 33, "Emotional", "39 %" },
        { 58, "Spiritual", "69 %" },
        { 59, "Habits and Substance use", "71 %" },
        { 65, "Intellectual", "78 %" },
        { 77, "Relationships", "92 %" },
        { 83, "Relationships", "100 %" },
    };
    for (const auto& e : expected) {
        EXPECT_EQ(seen[e.item].first, e.title) << e.item;
        EXPECT_EQ(seen[e.item].second, e.progress) << e.item;
    }

    // Male: the page after item 21 shows item 24 at 28 %; items 22 and 23 keep their
    // elements.
    theApp.curClient.Sex = 0;
    // Element 21 belongs to item 22, which a male client is never shown. The value 4 is planted to
    // prove that finishing the wizard does not overwrite an answer whose page does not exist;
    // element 22, for item 23, stays at -1 in the same way.
    Block().InitialAnswers[21] = 4;
    EXPECT_EQ(RunWizard(true,
                  [](CTestSheet& s) {
                      GoToItem(s, 21);
                      Press(s, "next");
                      ASSERT_TRUE(ShownItem(s));
                      EXPECT_EQ(ShownItem(s)->nItemNumber, 24);
                      // Progress still counts item numbers out of 83 for a male client: 24 / 83 is
                      // 28.9 and gives 28 %. By position it would be the 22nd of 81 pages, or 27
                      // %.
                      EXPECT_EQ(Shown(s, "progress"), "28 %");
                      EXPECT_EQ(Shown(s, "itemText"), "Dizziness");
                      GoToItem(s, 0);
                      Press(s, "finish");
                  }),
        Prompt::IdOk);
    EXPECT_EQ(Block().InitialAnswers[21], 4);
    EXPECT_EQ(Block().InitialAnswers[22], -1);
}

// Pins the object names, control ids, texts and fonts, since the other tests find controls by
// those names. The question pages carry the scale, the check boxes and the short texts together
// and hide what the item does not use, so visibility is checked along with presence.
TEST_F(QuestTest, EachPageHasTheControlsTextsAndFontsOfItsTemplate)
{
    RunWizard(true, [](CTestSheet& s) {
        // The first page: five questions over or beside their edits.
        const struct {
            const char* label;
            int labelId;
            const char* text;
            const char* edit;
            int editId;
            bool multiLine;
        } questions[] = {
            { "question1", 1160, "What problem are you seeking help for on this visit? ", "ans1", 1077, true },
            { "question2", 1163, "How long have you been having this problem? ", "ans2", 1165, false },
            { "question3", 1168, "What things have you already done to deal with the problem, if any? ", "ans3", 1171,
                true },
            { "question4", -1, "Are you taking any medications? ", "ans4", 1079, true },
            { "question5", -1, "What is the SUD on this problem now? ", "ans5", 1176, true },
        };
        EXPECT_EQ(ControlId(s.currentPage()), 0);
        EXPECT_EQ(s.currentPage()->property("dialogId").toInt(), 185);
        for (const auto& q : questions) {
            QLabel* label = On<QLabel>(s, q.label);
            EXPECT_EQ(ControlId(label), q.labelId) << q.label;
            EXPECT_EQ(label ? label->text() : QString(), q.text) << q.label;
            QWidget* edit = On<QWidget>(s, q.edit);
            EXPECT_EQ(ControlId(edit), q.editId) << q.edit;
            // The expected kind of edit is part of the table: only the second question has a
            // single-line edit. Tests that fetch ans2 as a QLineEdit and the others as
            // QPlainTextEdit rely on this.
            EXPECT_EQ(qobject_cast<QPlainTextEdit*>(edit) != nullptr, q.multiLine) << q.edit;
            EXPECT_TRUE(edit && edit->isEnabled()) << "initial mode: all editable";
        }

        // A question page of the scale.
        GoToItem(s, 5);
        EXPECT_EQ(s.currentPage()->property("dialogId").toInt(), 186);
        EXPECT_EQ(s.windowTitle(), "Custom Questionnaire");
        const QFont fontA = FontOf(12, FW_BOLD);
        const QFont fontB = FontOf(16, FW_NORMAL);
        EXPECT_EQ(ControlId(On<QLabel>(s, "sectionTitle")), 1166);
        ExpectFont(On<QLabel>(s, "sectionTitle"), fontB, "section title");
        EXPECT_EQ(ControlId(On<QLabel>(s, "itemText")), 1082);
        EXPECT_EQ(Shown(s, "itemText"), "Hyperactivity");
        ExpectFont(On<QLabel>(s, "itemText"), fontA, "item text");
        EXPECT_EQ(ControlId(On<QLabel>(s, "progress")), 1083);
        EXPECT_EQ(ControlId(On<QLabel>(s, "prompt")), 1209);
        EXPECT_EQ(Shown(s, "prompt"),
            "Choose most appropriate answer ranging from 1 ('no such symptom') to 10 ('as much as you can imagine')");
        ExpectFont(On<QLabel>(s, "prompt"), fontA, "prompt");
        // The ids do not rise evenly with the scale value, so each one is listed and none can be
        // computed from its neighbour.
        const int scaleIds[10] = { 1162, 1062, 1065, 1068, 1071, 1074, 1076, 1078, 1080, 1081 };
        for (int i = 0; i < 10; ++i) {
            const std::string name = "scale" + std::to_string(i + 1);
            auto* radio = On<QRadioButton>(s, name.c_str());
            EXPECT_EQ(ControlId(radio), scaleIds[i]) << name;
            EXPECT_EQ(radio ? radio->text() : QString(), QString::number(i + 1));
            // The sheet has not been shown in this test, so isVisible() would be false for every
            // control. isVisibleTo(&s) asks instead whether the control would appear once the
            // sheet does, which tells hidden controls from used ones.
            EXPECT_TRUE(radio && radio->isVisibleTo(&s)) << name;
            ExpectFont(radio, fontA, name.c_str());
        }
        for (const char* hidden : { "food", "favorite1" })
            EXPECT_FALSE(On<QWidget>(s, hidden)->isVisibleTo(&s)) << hidden;

        // Item 61: four check boxes in place of the scale and the prompt.
        GoToItem(s, 61);
        const struct {
            const char* name;
            int id;
        } boxes[] = { { "food", 1089 }, { "alcohol", 1090 }, { "drugs", 1091 }, { "tobacco", 1093 } };
        for (const auto& b : boxes) {
            auto* box = On<QCheckBox>(s, b.name);
            EXPECT_EQ(ControlId(box), b.id);
            EXPECT_EQ(box ? box->text() : QString(), b.name);
            EXPECT_TRUE(box && box->isVisibleTo(&s)) << b.name;
            ExpectFont(box, fontA, b.name);
        }
        EXPECT_FALSE(On<QWidget>(s, "scale1")->isVisibleTo(&s));
        EXPECT_FALSE(On<QWidget>(s, "prompt")->isVisibleTo(&s));

        // Item 62: three short texts.
        GoToItem(s, 62);
        const int textIds[3] = { 1034, 1037, 1040 };
        for (int i = 0; i < 3; ++i) {
            const std::string name = "favorite" + std::to_string(i + 1);
            auto* edit = On<QLineEdit>(s, name.c_str());
            EXPECT_EQ(ControlId(edit), textIds[i]);
            // The fallback of 0 for a missing edit cannot equal 20, so a missing control fails
            // here too.
            EXPECT_EQ(edit ? edit->maxLength() : 0, 20);
            EXPECT_TRUE(edit && edit->isVisibleTo(&s)) << name;
        }
        EXPECT_FALSE(On<QWidget>(s, "scale10")->isVisibleTo(&s));

        // The last page: five Step lines.
        GoToItem(s, 0);
        EXPECT_EQ(s.currentPage()->property("dialogId").toInt(), 187);
        // These are the same five ids, in the same order, as those of the first page's edits. A
        // control id therefore identifies a field only together with its page, and the object
        // names step1 to step5 keep the two sets apart.
        const int stepIds[5] = { 1077, 1165, 1171, 1079, 1176 };
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            QWidget* edit = On<QWidget>(s, ("step" + n).c_str());
            EXPECT_EQ(ControlId(edit), stepIds[i]);
            EXPECT_EQ(qobject_cast<QLineEdit*>(edit) != nullptr, i == 1) << "the second line is single-line";
            EXPECT_EQ(Shown(s, ("stepLabel" + n).c_str()), QString::fromStdString("Step " + n + ":"));
        }
        Press(s, "cancel");
    });
}

// The set of buttons depends on whether the last page has been reached, not on the page now shown.
// Once it has been seen, Finish replaces Next for good, even after going back to a question.
TEST_F(QuestTest, TheButtonsAreBackNextCancelUntilTheLastPageThenBackFinishEverywhere)
{
    const int answer = RunWizard(true, [](CTestSheet& s) {
        const struct {
            const char* name;
            int id;
        } buttons[] = { { "back", ID_WIZBACK }, { "next", ID_WIZNEXT }, { "finish", ID_WIZFINISH },
            { "cancel", Prompt::IdCancel } };
        for (const auto& b : buttons)
            EXPECT_EQ(ControlId(s.findChild<QAbstractButton*>(b.name)), b.id) << b.name;
        // The -1 stands for the opening page: no navigation is done for it, so the buttons are
        // checked as the sheet starts. Item 40 then represents the middle of the questionnaire.
        for (int item : { -1, 40 }) {
            if (item > 0)
                GoToItem(s, item);
            EXPECT_TRUE(Shows(s, "back") && Shows(s, "next") && Shows(s, "cancel")) << item;
            EXPECT_FALSE(Shows(s, "finish")) << item;
        }
        GoToItem(s, 0);
        EXPECT_TRUE(Shows(s, "back") && Shows(s, "finish") && Shows(s, "cancel"));
        EXPECT_FALSE(Shows(s, "next"));
        // Back from there: Back and Finish stay.
        Press(s, "back");
        Press(s, "back");
        ASSERT_TRUE(ShownItem(s));
        EXPECT_EQ(ShownItem(s)->nItemNumber, 82);
        EXPECT_TRUE(Shows(s, "back") && Shows(s, "finish"));
        EXPECT_FALSE(Shows(s, "next"));
        Press(s, "finish");
    });
    EXPECT_EQ(answer, Prompt::IdOk);
}

TEST_F(QuestTest, FinishCancelEscapeAndTheCloseBoxAnswer)
{
    const struct {
        const char* how;
        std::function<void(CTestSheet&)> end;
        int answer;
    } cases[] = {
        { "Finish on the last page",
            [](CTestSheet& s) {
                GoToItem(s, 0);
                Press(s, "finish");
            },
            Prompt::IdOk },
        { "Cancel", [](CTestSheet& s) { Press(s, "cancel"); }, Prompt::IdCancel },
        { "Escape", [](CTestSheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }, Prompt::IdCancel },
        { "the close box",
            [](CTestSheet& s) {
                // A QDialog turns a close event into a rejection only while it is visible. The
                // sheet is shown first so that close() ends the run with the Cancel answer.
                s.show();
                s.close();
            },
            Prompt::IdCancel },
    };
    for (const auto& c : cases) {
        Block().Reset();
        EXPECT_EQ(RunWizard(true,
                      [&c](CTestSheet& s) {
                          // Empties the stored answer while the sheet is already there, so the
                          // "Aspirin" found after the run can only have come from the page storing
                          // its edit on the way out. The Reset before each case keeps one case's
                          // text from satisfying the next.
                          SetQuestionnaireText(theApp.Questionnaire->Ans4, "");
                          On<QPlainTextEdit>(s, "ans4")->setPlainText("Aspirin");
                          c.end(s);
                      }),
            c.answer)
            << c.how;
        // Every way out stores the page it leaves (the first page, or the last one's Step lines
        // for Finish).
        EXPECT_EQ(QuestionnaireText(Block().Ans4), "Aspirin") << c.how;
    }
}

// Each case starts from a reset block with two known values, drives one way of leaving a page and
// checks the stored result. Question pages store on Next, Back, Cancel and Finish alike; the last
// page stores its Step lines on Back and Finish but not on Cancel.
TEST_F(QuestTest, WhatEachPageStoresWhenItIsLeft)
{
    struct Case {
        const char* name;
        std::function<void(CTestSheet&)> drive;
        std::function<void(const QuestionnaireData&)> check;
    };
    const Case cases[] = {
        { "a question page left by Next",
            [](CTestSheet& s) {
                GoToItem(s, 1);
                Choose(s, 3);
                Press(s, "next");
                // Item 1 was already stored by Next, so this Cancel only ends the run while item 2
                // is showing. Cancelling the wizard does not undo what earlier pages have stored.
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(q.InitialAnswers[0], 2); } },
        { "a question page left by Back",
            [](CTestSheet& s) {
                GoToItem(s, 2);
                Choose(s, 5);
                Press(s, "back");
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(q.InitialAnswers[1], 4); } },
        { "a question page left by Cancel",
            [](CTestSheet& s) {
                GoToItem(s, 3);
                Choose(s, 10);
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(q.InitialAnswers[2], 9); } },
        { "a question page left by Finish after the last page was seen",
            [](CTestSheet& s) {
                GoToItem(s, 0);
                // Leads from the last page to item 83, whose answer is element 82. Scale value 2
                // is stored as 1 although Finish is pressed on a question page and not on the last
                // one.
                Press(s, "back");
                Choose(s, 2);
                Press(s, "finish");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(q.InitialAnswers[82], 1); } },
        { "pages passed untouched store what they showed",
            [](CTestSheet& s) {
                // Going to item 7 leaves items 5 and 6 without a click. Item 5 was loaded with 5,
                // so button 6 is checked and 5 is written back; item 6 has no checked button and
                // must write -1, not 0, which would mean scale value 1.
                GoToItem(s, 7);
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) {
                EXPECT_EQ(q.InitialAnswers[4], 5) << "the loaded answer";
                EXPECT_EQ(q.InitialAnswers[5], -1) << "no button checked";
            } },
        { "the last page's Finish stores the Step lines",
            [](CTestSheet& s) {
                GoToItem(s, 0);
                On<QPlainTextEdit>(s, "step1")->setPlainText("Breathe");
                On<QLineEdit>(s, "step2")->setText("Walk");
                Press(s, "finish");
            },
            [](const QuestionnaireData& q) {
                EXPECT_EQ(QuestionnaireText(q.Step1), "Breathe");
                EXPECT_EQ(QuestionnaireText(q.Step2), "Walk");
                EXPECT_EQ(QuestionnaireText(q.Step5), "before");
            } },
        { "the last page's Cancel keeps the Step lines",
            [](CTestSheet& s) {
                // The text is changed but the page is left by Cancel, so the preset "before" has
                // to survive. This is the exception to the rule that a page stores on every way
                // out.
                GoToItem(s, 0);
                On<QPlainTextEdit>(s, "step5")->setPlainText("Lost");
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(QuestionnaireText(q.Step5), "before"); } },
        { "Step lines left by Back stay when Finish is given on another page",
            [](CTestSheet& s) {
                // Back already stores the Step lines. The later Finish is pressed on item 83 and
                // must not put the old value back.
                GoToItem(s, 0);
                On<QPlainTextEdit>(s, "step5")->setPlainText("Kept");
                Press(s, "back");
                Press(s, "finish");
            },
            [](const QuestionnaireData& q) { EXPECT_EQ(QuestionnaireText(q.Step5), "Kept"); } },
        { "the first page stores its answers",
            [](CTestSheet& s) {
                On<QPlainTextEdit>(s, "ans1")->setPlainText("Back pain");
                On<QLineEdit>(s, "ans2")->setText("Two years");
                Press(s, "next");
                Press(s, "cancel");
            },
            [](const QuestionnaireData& q) {
                EXPECT_EQ(QuestionnaireText(q.Ans1), "Back pain");
                EXPECT_EQ(QuestionnaireText(q.Ans2), "Two years");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block().Reset();
        // Presets item 5 and the last Step line, so the checks can tell a value that was kept from
        // one that was never written.
        Block().InitialAnswers[4] = 5;
        SetQuestionnaireText(Block().Step5, "before");
        RunWizard(true, c.drive);
        c.check(Block());
        for (int i = 0; i < kQuestionnaireItems; ++i)
            EXPECT_EQ(Block().FinalAnswers[i], -1) << "the final side stays, item " << i + 1;
    }
}

// The answers and short texts have separate initial and final sides, but Ans1 to Ans5 and the Step
// lines exist once. That is why the final run disables the first four edits: their texts come from
// the initial run and are shown here without being open to change.
TEST_F(QuestTest, TheFinalQuestionnaireAsksOnlyTheSudOnItsFirstPageAndFillsTheFinalSide)
{
    SetQuestionnaireText(Block().Ans1, "Back pain");
    Block().InitialAnswers[0] = 4;
    EXPECT_EQ(RunWizard(false,
                  [](CTestSheet& s) {
                      for (const char* name : { "ans1", "ans2", "ans3", "ans4" })
                          EXPECT_FALSE(On<QWidget>(s, name)->isEnabled()) << name;
                      EXPECT_TRUE(On<QWidget>(s, "ans5")->isEnabled());
                      EXPECT_EQ(On<QPlainTextEdit>(s, "ans1")->toPlainText(), "Back pain");
                      On<QPlainTextEdit>(s, "ans5")->setPlainText("3");
                      Press(s, "next");
                      // The initial answer 4 would check the button "5". Finding it unchecked
                      // shows that the page was loaded from the final side, whose element is still
                      // empty.
                      EXPECT_EQ(On<QRadioButton>(s, "scale5")->isChecked(), false) << "the final side shows";
                      Choose(s, 7);
                      GoToItem(s, 0);
                      On<QPlainTextEdit>(s, "step3")->setPlainText("Rest");
                      Press(s, "finish");
                  }),
        Prompt::IdOk);
    // The same item now has both answers: 4 untouched on the initial side, and 6 on the final side
    // from the click on 7.
    EXPECT_EQ(Block().InitialAnswers[0], 4);
    EXPECT_EQ(Block().FinalAnswers[0], 6);
    EXPECT_EQ(QuestionnaireText(Block().Ans1), "Back pain");
    EXPECT_EQ(QuestionnaireText(Block().Ans5), "3");
    EXPECT_EQ(QuestionnaireText(Block().Step3), "Rest");
}

// The answer is a bit set: food 1, alcohol 2, drugs 4, tobacco 8. The special value is -1 for no
// answer: all its bits are set, yet no box may be checked. Left alone it stays -1, while
// unchecking every box of a given answer stores 0.
TEST_F(QuestTest, ItemSixtyOneShowsItsFourBitsAndStoresNoAnswerAsNone)
{
    // The last case loads 0x25, which is food, drugs and a bit with the value 32 that has no box.
    // After alcohol is clicked, 1 + 4 + 2 gives 7: the extra bit is dropped because the stored
    // value is rebuilt from the four boxes.
    const struct {
        int32_t loaded;
        int shown;  // the boxes checked when the page opens
        int toggle; // the boxes the user clicks
        int32_t stored;
    } cases[] = {
        { 5, ConsumptionFood | ConsumptionDrugs, 0, 5 },
        { -1, 0, 0, -1 },
        { -1, 0, ConsumptionTobacco, 8 },
        { 5, ConsumptionFood | ConsumptionDrugs, ConsumptionFood | ConsumptionDrugs, 0 },
        { 0x25, ConsumptionFood | ConsumptionDrugs, ConsumptionAlcohol, 7 },
    };
    // The order matters: the index is the bit number, so names[2] has to be the box for the value
    // 4.
    const char* names[4] = { "food", "alcohol", "drugs", "tobacco" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        Block().InitialAnswers[60] = c.loaded;
        RunWizard(true, [&](CTestSheet& s) {
            GoToItem(s, 61);
            for (int bit = 0; bit < 4; ++bit) {
                // The state is read before the same box is clicked. The comparison is therefore
                // with what was loaded and not with the effect of the toggle.
                EXPECT_EQ(On<QCheckBox>(s, names[bit])->isChecked(), (c.shown & (1 << bit)) != 0) << names[bit];
                if (c.toggle & (1 << bit))
                    Click(s.currentPage(), names[bit]);
            }
            Press(s, "next");
            Press(s, "cancel");
        });
        EXPECT_EQ(Block().InitialAnswers[60], c.stored);
    }
}

// Cuts happen by characters, and the page of the initial run writes only the initial short texts.
// The preset "after" on the final side is there to show that.
TEST_F(QuestTest, TextsAreStoredCutToTheirFields)
{
    SetQuestionnaireText(Block().FinalTexts[0], "after");
    RunWizard(true, [](CTestSheet& s) {
        On<QPlainTextEdit>(s, "ans1")->setPlainText(QString(100, QChar('a')));
        On<QLineEdit>(s, "ans2")->setText(QString(30, QChar('b')));
        // This character takes two bytes in UTF-8. If the limit of 80 counted UTF-8 bytes, 40
        // characters would be left; the check below expects all 80.
        On<QPlainTextEdit>(s, "ans3")->setPlainText(QString(90, QChar(0xFC)));
        GoToItem(s, 62);
        // The edits take 20 characters, typed or pasted.
        On<QLineEdit>(s, "favorite1")->setText("Chocolate cake with cream");
        On<QLineEdit>(s, "favorite2")->setText(QString(20, QChar('x')));
        On<QLineEdit>(s, "favorite3")->setText("Tea");
        Press(s, "next");
        Press(s, "cancel");
    });
    const QuestionnaireData& q = Block();
    EXPECT_EQ(QuestionnaireText(q.Ans1), std::string(80, 'a'));
    EXPECT_EQ(QuestionnaireText(q.Ans2), std::string(20, 'b'));
    EXPECT_EQ(QString::fromStdString(QuestionnaireText(q.Ans3)), QString(80, QChar(0xFC))) << "whole characters";
    // The text has 25 characters, and the first 20 end with the space after "with". That trailing
    // space is kept, not trimmed.
    EXPECT_EQ(QuestionnaireText(q.InitialTexts[0]), "Chocolate cake with ");
    EXPECT_EQ(QuestionnaireText(q.InitialTexts[1]), std::string(20, 'x')) << "a full field, stored whole";
    EXPECT_EQ(QuestionnaireText(q.InitialTexts[2]), "Tea");
    EXPECT_EQ(QuestionnaireText(q.FinalTexts[0]), "after");
}

// Tests the limit in the edit itself, before anything is stored, so the user sees at once what
// will fit. ans2 and step2 are both single-line edits but take 20 and 80 characters, so the limit
// cannot be derived from the kind of control.
TEST_F(QuestTest, EachFieldTakesWhatItsColumnHoldsTypedOrPasted)
{
    struct Case {
        const char* field;
        int item; // the page: 0 the first, 62 the favourite foods, -1 the last
        int width;
    };
    const Case cases[] = {
        { "ans1", 0, 80 }, { "ans2", 0, 20 }, { "ans5", 0, 80 }, { "favorite2", 62, 20 }, { "step1", -1, 80 },
        { "step2", -1, 80 },
    };
    for (const Case& c : cases) {
        RunWizard(true, [&](CTestSheet& s) {
            // The table uses 0 for the opening page, where the sheet already stands, while
            // GoToItem takes 0 for the last page. The -1 of the table is translated into that.
            if (c.item != 0)
                GoToItem(s, c.item < 0 ? 0 : c.item);
            QWidget* edit = On<QWidget>(s, c.field);
            ASSERT_NE(edit, nullptr) << c.field;
            const auto text = [edit] {
                if (auto* line = qobject_cast<QLineEdit*>(edit))
                    return line->text();
                return static_cast<QPlainTextEdit*>(edit)->toPlainText();
            };
            // Typed to the end and beyond: the last keys are not taken.
            edit->setFocus();
            // With a width of 20 this types 18 times "a" and then five letters. Only "b" and "c"
            // still fit, and the text has to stop at exactly 20 characters with the earlier ones
            // unchanged.
            QTest::keyClicks(edit, QString(c.width - 2, QChar('a')) + "bcdef");
            EXPECT_EQ(text(), QString(c.width - 2, QChar('a')) + "bc") << c.field;
            // Pasted into the middle of a field with room for three: the rest of the paste goes.
            if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
                plain->setPlainText("start end");
                QTextCursor at = plain->textCursor();
                at.setPosition(6);
                plain->setTextCursor(at);
                // "start end" has 9 characters and position 6 lies just before "end". At a width
                // of 80 there is room for 71 of the 80 pasted ones. The paste is shortened, and
                // "end" must not be pushed out of the field.
                plain->insertPlainText(QString(c.width, QChar('x')));
                EXPECT_EQ(text(), "start " + QString(c.width - 9, QChar('x')) + "end") << c.field;
                // A line break is one character of the field.
                plain->setPlainText(QString(c.width - 1, QChar('l')) + "\nmore");
                EXPECT_EQ(text().toStdString(), (QString(c.width - 1, QChar('l')) + "\n").toStdString()) << c.field;
            }
            Press(s, c.item < 0 ? "finish" : "cancel");
        });
    }
}

// The notice under a field lists the characters that the stored encoding lacks, and it follows the
// text as it changes. The block is read after the run to confirm that just those characters became
// question marks.
TEST_F(QuestTest, AFieldSaysWhichCharactersItCannotKeepBeforeTheSave)
{
    const QString cyrillic = QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"); // Иван
    const QString notice = "Cannot be stored, would read \"?\": ";
    RunWizard(true, [&](CTestSheet& s) {
        // The sheet must really be shown here, because isVisible() and the geometry checks below
        // mean nothing for a hidden window.
        s.show();
        QLabel* ans1 = On<QLabel>(s, "ans1Notice");
        ASSERT_NE(ans1, nullptr);
        EXPECT_TRUE(ans1->isVisible() && ans1->text().isEmpty()) << "nothing to say";
        // The euro sign has no place in Latin-1 but has a byte in Windows-1252, so the check of
        // encodable characters has to follow the wider table.
        On<QPlainTextEdit>(s, "ans1")->setPlainText(QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC 5")); // Müller € 5
        EXPECT_TRUE(ans1->text().isEmpty()) << "every character has its byte";
        On<QPlainTextEdit>(s, "ans1")->setPlainText("Back pain " + cyrillic + " " + cyrillic.left(2));
        // The text contains six Cyrillic letters, but the first two of them come twice. Each is
        // named once, in order of first appearance, so four letters follow the prefix.
        EXPECT_EQ(ans1->text(), notice + QString::fromUtf8("\xD0\x98 \xD0\xB2 \xD0\xB0 \xD0\xBD"));
        EXPECT_TRUE(On<QLabel>(s, "ans3Notice")->text().isEmpty()) << "each field its own";
        On<QLineEdit>(s, "ans2")->setText(QString::fromUtf8("2 \xE2\x9C\x93")); // ✓
        EXPECT_EQ(On<QLabel>(s, "ans2Notice")->text(), notice + QString::fromUtf8("\xE2\x9C\x93"));
        // Every notice of the page shown at once: each in the page, below its field, above
        // the next question.
        for (const char* field : { "ans3", "ans5" })
            On<QPlainTextEdit>(s, field)->setPlainText(cyrillic);
        // Many such characters: the first twenty are named, on one line.
        QString alphabet, named;
        // Builds 25 different letters starting at U+0410. The expected notice names the first 20,
        // each followed by a space, and ends in an ellipsis for the remaining five.
        for (char16_t c = 0x410; c < 0x410 + 25; ++c) {
            alphabet += QChar(c);
            if (c < 0x410 + 20)
                named += QString(QChar(c)) + " ";
        }
        On<QPlainTextEdit>(s, "ans4")->setPlainText(alphabet);
        EXPECT_EQ(On<QLabel>(s, "ans4Notice")->text(), notice + named + QString::fromUtf8("\xE2\x80\xA6"));
        // Lets pending layout and paint events run, so the picture and the positions read below
        // belong to the final arrangement with all notices filled.
        QApplication::processEvents();
        s.grab().save(QString::fromStdString(RenderedPath("first-page-notices.png")));
        const QRect page(QPoint(0, 0), s.currentPage()->size());
        // Lists the controls from top to bottom as they have to be stacked. ans2 is not in the
        // chain, so its place is not checked here.
        const char* const order[] = { "question1", "ans1", "ans1Notice", "question2", "ans2Notice", "question3", "ans3",
            "ans3Notice", "question4", "ans4", "ans4Notice", "question5", "ans5", "ans5Notice" };
        int below = 0;
        for (const char* name : order) {
            const QWidget* w = On<QWidget>(s, name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            EXPECT_TRUE(page.contains(w->geometry())) << name;
            // QRect counts the bottom row as part of the rectangle: a control at top 10 with
            // height 20 has its bottom at 29. The next one passes at 30 and fails at 25.
            EXPECT_GE(w->geometry().top(), below) << name << " overlaps what is above it";
            below = w->geometry().bottom();
        }

        GoToItem(s, 62);
        QLabel* foods = On<QLabel>(s, "favoritesNotice");
        EXPECT_TRUE(foods->isVisible() && foods->text().isEmpty());
        On<QLineEdit>(s, "favorite3")->setText(QString::fromUtf8("\xE5\xAF\xBF\xE5\x8F\xB8")); // 寿司
        // The three favourite foods share one notice, so text typed into the third edit appears
        // there. Correcting that edit has to clear it again.
        EXPECT_EQ(foods->text(), notice + QString::fromUtf8("\xE5\xAF\xBF \xE5\x8F\xB8"));
        s.grab().save(QString::fromStdString(RenderedPath("favorites-notice.png")));
        On<QLineEdit>(s, "favorite3")->setText("Sushi");
        EXPECT_TRUE(foods->text().isEmpty()) << "mended";

        GoToItem(s, 0);
        On<QPlainTextEdit>(s, "step3")->setPlainText(cyrillic);
        EXPECT_FALSE(On<QLabel>(s, "step3Notice")->text().isEmpty());
        s.grab().save(QString::fromStdString(RenderedPath("steps-notice.png")));
        Press(s, "finish");
    });
    // What the notices named is what the save could not keep.
    EXPECT_EQ(QuestionnaireText(Block().Ans1), "Back pain ???? ??");
    EXPECT_EQ(QuestionnaireText(Block().InitialTexts[2]), "Sushi");
    EXPECT_EQ(QuestionnaireText(Block().Step3), "????");
}

// Checks the drawn result and not just the properties: that the page fits, that the title and
// radio buttons leave dark pixels, and that the scale stands below the title.
TEST_F(QuestTest, AQuestionPageOnTheScreen)
{
    RunWizard(true, [](CTestSheet& s) {
        s.show();
        GoToItem(s, 5);
        Choose(s, 3);
        QApplication::processEvents();
        // The page fits in the sheet, nothing of it cut off at the right.
        QWidget* page = s.currentPage();
        // Maps the page's right edge into the sheet's coordinates, so the page's offset within the
        // sheet counts as well as its width.
        EXPECT_LE(page->mapTo(&s, QPoint(page->width(), 0)).x(), s.width());
        EXPECT_GE(page->width(), page->minimumWidth());
        EXPECT_EQ(s.minimumSize(), s.maximumSize()) << "not resizable";
        const QImage picture = s.grab().toImage();
        picture.save(QString::fromStdString(RenderedPath("question-page.png")));
        // Dark pixels where the widget's drawing should be.
        const auto inked = [&](QWidget* w) {
            const QRect r(w->mapTo(&s, QPoint(0, 0)), w->size());
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(picture.pixel(x, y)) < 96)
                        ++dark;
            return dark;
        };
        EXPECT_GT(inked(On<QLabel>(s, "sectionTitle")), 40) << "the title text";
        for (int i = 1; i <= 10; ++i)
            EXPECT_GT(inked(On<QWidget>(s, ("scale" + std::to_string(i)).c_str())), 10) << "radio " << i;
        QWidget* radio = On<QWidget>(s, "scale1");
        QWidget* title = On<QLabel>(s, "sectionTitle");
        EXPECT_GT(radio->mapTo(&s, QPoint(0, 0)).y(), title->mapTo(&s, QPoint(0, 0)).y() + title->height())
            << "the radio row below the title";
        Press(s, "cancel");
    });
    // Scale value 3 on item 5 is kept as 2 in element 4, even though the run ended with Cancel.
    EXPECT_EQ(Block().InitialAnswers[4], 2);
}
