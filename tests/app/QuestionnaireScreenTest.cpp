// The questionnaire commands in the started program: the wizard of a stored session from
// the Questionnaire menu, the results screen with the toolbar's Pre and Post lists, and
// its layout of the scroll range.
#include "StartedApp.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTargets.h"
#include "app/MainFrame.h"
#include "app/PrePostToolBar.h"
#include "app/ZelView.h"
#include "app/dialogs/UiState.h"
#include "database/QuestionnaireData.h"
#include "database/SqlDatabase.h"
#include "questionnaire/TestResultView.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

struct Stored {
    int client = 0, protocol = 0;
    int sessions[3] = {};
};

void Fill(CFFDbase& db, Stored& s)
{
    CClientRecord c;
    c.LastName = "Adams";
    c.FirstName = "Ann";
    c.Sex = 1;
    s.client = db.AddClient(0, &c);
    CProtocolRecord p;
    p.Name = "Baseline";
    CTrialDefinition t;
    t.DurationSec = 300;
    p.Trials.push_back(t);
    EXPECT_TRUE(db.AddProtocol(&p));
    s.protocol = p.ProtocolRecID;
    for (int i = 0; i < 3; ++i) {
        CSessionRecord r;
        EXPECT_TRUE(db.AddSession(
            s.client, s.protocol, &r, COleDateTime(2024, 5, 1 + 7 * i, 10, 0, 0), FALSE, theApp.Questionnaire.get()));
        s.sessions[i] = r.SessionRecID;
    }
}

class QuestionnaireScreen : public ::testing::Test {
protected:
    QuestionnaireScreen()
        : app([this](CFFDbase& db) { Fill(db, stored); })
    {
        CommandTargets::Reset();
        QApplication::processEvents(); // the login of start-up
        // Session i answers every item with i + 1 before it and i + 2 after it; the third
        // has no answers after it (its PostTestData is NULL).
        QuestionnaireData& q = *theApp.Questionnaire;
        for (int i = 0; i < 3; ++i) {
            q.Reset();
            for (int item = 0; item < kQuestionnaireItems; ++item) {
                q.InitialAnswers[item] = i + 1;
                q.FinalAnswers[item] = i + 2;
            }
            SetQuestionnaireText(q.Ans1, "Problem " + std::to_string(i + 1));
            SetQuestionnaireText(q.FinalTexts[0], "After " + std::to_string(i + 1));
            EXPECT_TRUE(theApp.Database->UpdateQuestionnaire(
                stored.client, stored.protocol, stored.sessions[i], theApp.Questionnaire.get()));
        }
        EXPECT_TRUE(theApp.Database->dbDVX->Exec(
            "UPDATE Session SET PostTestData = NULL WHERE SessionRecID = " + std::to_string(stored.sessions[2])));
        q.Reset();
        app.Frame().resize(1280, 800);
    }
    ~QuestionnaireScreen() override { CommandTargets::Reset(); }

    // The clients list, the client and protocol selected.
    void ShowClients()
    {
        theApp.bClientSelected = theApp.bProtocolSelected = 1;
        AppState::ReadClient(stored.client, theApp.curClient);
        AppState::ReadProtocol(stored.protocol, theApp.curProtocol);
        theApp.pClientTree->nListKind = 0;
        theApp.SetViewMode(1);
        theApp.SetToolbar(IDR_CLIENT_TOOLBAR);
    }
    // The View Session dialog chooses session i.
    void Choose(int i)
    {
        CommandTargets::Get().viewSession = [this, i] {
            theApp.nClientRecID = stored.client;
            theApp.nProtocolRecID = stored.protocol;
            theApp.nSessionRecID = stored.sessions[i];
            theApp.curSession.SessionRecID = stored.sessions[i];
            // As the dialog's OK: the session's questionnaire into the block as it is.
            theApp.Database->LoadQuestionnaire(
                stored.client, stored.sessions[i], stored.protocol, theApp.Questionnaire.get());
            return Prompt::IdOk;
        };
    }
    void Trigger(UINT id)
    {
        ASSERT_TRUE(app.Frame().Commands().IsEnabled(id, CurrentUiState())) << id;
        EXPECT_TRUE(app.Frame().SendCommand(id)) << id;
    }
    CPrePostToolBar& Bar() { return app.Frame().ToolBar(); }
    // A choice in a list, as the user makes it.
    void Pick(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The first item's PRESENT and PAST cells as the results window draws them now.
    std::pair<std::string, std::string> FirstItemCells()
    {
        auto* wnd = app.Frame().View()->findChild<CTestResultWnd*>("CTestResultWnd");
        EXPECT_TRUE(wnd);
        CRecordingDC dc(DeviceCaps::Display(1280, 1024));
        wnd->m_View.nRow = 1;
        wnd->m_View.OnDraw(&dc);
        const int W = 1280 - wnd->m_View.nScrollBarWidth;
        const int w = (W / 3) / 2;
        std::pair<std::string, std::string> cells;
        int top = -1;
        for (const DcRecord* r : dc.Log().Find("DrawText")) {
            if (top < 0 && r->text == QuestionnaireItems[0])
                top = r->v[1];
            else if (top >= 0 && r->v[1] == top && r->v[0] == W - 3 * w)
                cells.first = r->text;
            else if (top >= 0 && r->v[1] == top && r->v[0] == W - 2 * w)
                cells.second = r->text;
        }
        return cells;
    }

    Stored stored;
    StartedApp app;
};

TEST_F(QuestionnaireScreen, PreAndPostCompareTheAnswersBeforeOneSessionWithThoseAfterAnother)
{
    ShowClients();
    // Whatever the block held shows nowhere.
    theApp.Questionnaire->FinalAnswers[0] = 9;
    Choose(0);
    Trigger(ID_QUESTIONNAIRE_VIEW);
    ASSERT_EQ(theApp.GetViewMode(), 5);
    EXPECT_EQ(theApp.nToolbarId, IDR_QUESTION_TOOLBAR);
    EXPECT_EQ(FirstItemCells(), std::make_pair(std::string("2"), std::string("3"))) << "the session's own answers";

    // Both lists hold the three dates, the chosen session in each.
    for (QComboBox* combo : { Bar().cboPre, Bar().cboPost }) {
        ASSERT_EQ(combo->count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(combo->itemText(i).toStdString(), COleDateTime(2024, 5, 1 + 7 * i, 10, 0, 0).FormatLocale());
            EXPECT_EQ(combo->itemData(i).toInt(), stored.sessions[i]);
        }
        EXPECT_EQ(combo->currentIndex(), 0);
    }

    // Post on the second: the first's PRESENT, the second's PAST.
    Pick(Bar().cboPost, 1);
    EXPECT_EQ(theApp.GetViewMode(), 5);
    EXPECT_EQ(FirstItemCells(), std::make_pair(std::string("2"), std::string("4")));
    EXPECT_EQ(QuestionnaireText(theApp.Questionnaire->Ans1), "Problem 1");
    EXPECT_EQ(QuestionnaireText(theApp.Questionnaire->FinalTexts[0]), "After 2");
    // Pre on the second as well.
    Pick(Bar().cboPre, 1);
    EXPECT_EQ(FirstItemCells(), std::make_pair(std::string("3"), std::string("4")));
    // A Post session without answers after it: an empty PAST, not the Pre session's.
    Pick(Bar().cboPost, 2);
    EXPECT_EQ(FirstItemCells(), std::make_pair(std::string("3"), std::string("0")));
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[82], -1);
    EXPECT_EQ(QuestionnaireText(theApp.Questionnaire->FinalTexts[0]), "");
    // No choice in a list: said, and the block keeps the Pre session's data.
    Bar().cboPost->setCurrentIndex(-1);
    app.prompt.Expect("Session not choice.");
    Pick(Bar().cboPre, 0);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], 2);
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(QuestionnaireScreen, ThePrePostControlsShowOnlyOnTheResultsToolbar)
{
    QWidget* controls[] = { Bar().cboPre, Bar().cboPost, Bar().lblPre, Bar().lblPost };
    const auto shown = [&] {
        int n = 0;
        for (QWidget* w : controls)
            n += w->isVisibleTo(&app.Frame()) ? 1 : 0;
        return n;
    };
    const struct {
        const char* name;
        int id;
        unsigned help;
    } ids[]
        = { { "cboPre", 32934, 98470 }, { "cboPost", 32935, 98471 }, { "lblPre", 1092, 0 }, { "lblPost", 1092, 0 } };
    for (const auto& c : ids) {
        QWidget* w = Bar().findChild<QWidget*>(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(w->property("controlId").toInt(), c.id);
        EXPECT_EQ(w->property("helpContextId").toUInt(), c.help);
    }
    EXPECT_EQ(Bar().lblPre->text(), "Pre");
    EXPECT_EQ(Bar().lblPost->text(), "Post");
    for (WORD toolbar : { IDR_CLIENT_TOOLBAR, IDR_PROTOCOL_TOOLBAR, IDR_ONLINE_TOOLBAR, IDR_SUMMARY_TOOLBAR,
             IDR_PROGRESS_TOOLBAR, IDR_HREDIT_TOOLBAR, IDR_STATISTICS_TOOLBAR }) {
        theApp.SetToolbar(toolbar);
        EXPECT_EQ(shown(), 0) << toolbar;
    }
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    EXPECT_EQ(shown(), 4);
    app.Frame().UpdateToolbar();
    EXPECT_TRUE(Bar().cboPre->isEnabled() && Bar().cboPost->isEnabled());
    EXPECT_EQ(Bar().GetButtonIds(), (std::vector<UINT> { ID_QUESTIONNAIRE_BACK, 0, ID_MODE_PRINT, ID_CONTEXT_HELP }));
    // After the four buttons, with a gap before each label.
    QApplication::processEvents();
    const int help = Bar().widgetForAction(app.Frame().Action(ID_CONTEXT_HELP))->geometry().right();
    EXPECT_GE(Bar().lblPre->x() - help, 40);
    EXPECT_GE(Bar().cboPre->x(), Bar().lblPre->x() + 80);
    EXPECT_GE(Bar().lblPost->x() - Bar().cboPre->geometry().right(), 40);
    EXPECT_GE(Bar().cboPost->x(), Bar().lblPost->x() + 80);
    // Back to the list: gone again.
    Trigger(ID_QUESTIONNAIRE_BACK);
    theApp.SetToolbar(IDR_PROTOCOL_TOOLBAR);
    EXPECT_EQ(shown(), 0);
}

// Finished or cancelled, the menu's wizard writes its answers into the chosen session.
TEST_F(QuestionnaireScreen, TheMenusWizardWritesItsAnswersIntoTheChosenSessionFinishedOrCancelled)
{
    ShowClients();
    const auto answer = [this](bool finish, int value) {
        app.prompt.ExpectDialog(IDD_QUEST_PAGE2, [finish, value](void* d) {
            auto* sheet = static_cast<CTestSheet*>(static_cast<QDialog*>(d));
            EXPECT_TRUE(Click(sheet, "next"));
            EXPECT_TRUE(Click(sheet->currentPage(), ("scale" + std::to_string(value)).c_str()));
            EXPECT_TRUE(Click(sheet, "next"));
            if (finish) {
                while (sheet->currentPage() != sheet->pLastPage)
                    EXPECT_TRUE(Click(sheet, "next"));
                EXPECT_TRUE(Click(sheet, "finish"));
            } else {
                EXPECT_TRUE(Click(sheet, "cancel"));
            }
            return ResultOf(sheet);
        });
    };
    const auto stored = [this](int i) {
        QuestionnaireData q;
        q.Reset();
        QuestionnaireData& block = *theApp.Questionnaire;
        const QuestionnaireData keep = block;
        block.Reset();
        theApp.Database->LoadQuestionnaire(
            this->stored.client, this->stored.sessions[i], this->stored.protocol, theApp.Questionnaire.get());
        q = block;
        block = keep;
        return q;
    };
    Choose(1);
    answer(true, 9);
    Trigger(ID_QUESTIONNAIRE_INITIAL);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(stored(1).InitialAnswers[0], 8);
    EXPECT_EQ(stored(1).InitialAnswers[1], 2) << "the rest as it was stored";
    EXPECT_EQ(stored(0).InitialAnswers[0], 1) << "the other sessions stay";
    answer(true, 1);
    Trigger(ID_QUESTIONNAIRE_FINAL);
    EXPECT_EQ(stored(1).FinalAnswers[0], 0);
    // Cancelled: what the pages stored goes into the session all the same.
    answer(false, 5);
    Trigger(ID_QUESTIONNAIRE_FINAL);
    EXPECT_EQ(stored(1).FinalAnswers[0], 4);
    EXPECT_EQ(theApp.Questionnaire->FinalAnswers[0], 4);
    EXPECT_EQ(stored(1).InitialAnswers[0], 8) << "the other side as it was stored";

    // The session's answers after it are NULL: the wizard shows none of another's.
    Choose(2);
    app.prompt.ExpectDialog(IDD_QUEST_PAGE2, [](void* d) {
        auto* sheet = static_cast<CTestSheet*>(static_cast<QDialog*>(d));
        EXPECT_TRUE(Click(sheet, "next"));
        EXPECT_EQ(sheet->QuestionPages[0]->nAnswer, -1);
        EXPECT_TRUE(Click(sheet, "cancel"));
        return ResultOf(sheet);
    });
    Trigger(ID_QUESTIONNAIRE_FINAL);
    EXPECT_TRUE(app.prompt.Done());

    // A write that fails: said with its reason; the wizard comes back with the answers typed,
    // and a Cancel there leaves them in the block.
    EXPECT_TRUE(theApp.Database->dbDVX->Exec("CREATE TEMP TRIGGER no_update BEFORE UPDATE ON Session BEGIN "
                                             "SELECT RAISE(ABORT, 'disk full'); END;"));
    Choose(1);
    answer(true, 4);
    app.prompt.Expect("disk full").Expect("The questionnaire answers could not be stored in the session: disk full");
    app.prompt.ExpectDialog(IDD_QUEST_PAGE2, [](void* d) {
        auto* sheet = static_cast<CTestSheet*>(static_cast<QDialog*>(d));
        EXPECT_TRUE(Click(sheet, "next"));
        EXPECT_EQ(sheet->QuestionPages[0]->nAnswer, 3) << "the answer typed";
        EXPECT_TRUE(Click(sheet, "cancel"));
        return ResultOf(sheet);
    });
    Trigger(ID_QUESTIONNAIRE_INITIAL);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 3);
    EXPECT_EQ(stored(1).InitialAnswers[0], 8);
}

TEST_F(QuestionnaireScreen, TheScrollRangeIsTheDrawnPageAfterTheFirstPaintAndAfterAPreviewBackAtTheTop)
{
    ShowClients();
    app.Frame().show();
    Choose(0);
    Trigger(ID_QUESTIONNAIRE_VIEW);
    CZelView* view = app.Frame().View();
    auto* wnd = view->findChild<CTestResultWnd*>("CTestResultWnd");
    ASSERT_TRUE(wnd);
    const int W = ScreenCaps().horzRes - wnd->m_View.nScrollBarWidth;
    const auto laidOut
        = [&] { return view->GetScrollSizes() == QSize(W, (wnd->m_View.nRow + 3) * wnd->m_View.nTextHeight); };
    ASSERT_TRUE(QTest::qWaitFor(laidOut))
        << "the scroll range is the page: " << view->GetScrollSizes().width() << "x" << view->GetScrollSizes().height();
    EXPECT_GT(view->GetScrollSizes().height(), 2000);
    EXPECT_TRUE(view->IsVerticalScrollBarShown());

    // A print preview asks for the layout again at the next paint, which takes the view
    // from where it was scrolled back to the top.
    auto* scroll = view->findChild<QScrollArea*>("ResultsScroll");
    ASSERT_TRUE(scroll);
    QScrollBar* down = scroll->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down->maximum() > 0; }));
    down->setValue(down->maximum() / 2);
    ASSERT_GT(down->value(), 0);
    app.prompt.ExpectDialog(IDD_PRINT_PREVIEW, [](void*) { return 0; });
    app.Frame().SendCommand(ID_MODE_PRINT_PREVIEW);
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(view->bPrintEnded, 1);
    wnd->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->bPrintEnded == 0 && down->value() == 0; }, 3000))
        << "scrolled to " << down->value() << ", print ended " << view->bPrintEnded;
    EXPECT_TRUE(laidOut());

    // A window narrower than the page scrolls across to its right-hand columns.
    app.Frame().showNormal();
    app.Frame().resize(W / 2, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->horizontalScrollBar()->isVisible(); })) << "a scroll bar across";
    QScrollBar* across = scroll->horizontalScrollBar();
    EXPECT_EQ(across->maximum(), W - scroll->viewport()->width());
    across->setValue(across->maximum());
    EXPECT_EQ(wnd->mapTo(scroll->viewport(), QPoint(W, 0)).x(), scroll->viewport()->width()) << "the CHANGE column's edge";
}

} // namespace
