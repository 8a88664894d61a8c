#pragma once
// The questionnaire wizard "Test": a first page of five free-text questions, one page per
// questionnaire item, and a last page of five Step lines. It edits the application's
// answer block in place: the initial side before a session, the final side after it.
// Each page is initialised the first time it is shown, and stores what it shows into the
// block when it is left by Next, Back, Finish or Cancel (the last page's Cancel stores
// nothing). A text field takes no more than its field of the block holds, and a line
// below it names the characters the block's code page cannot keep.
#include "platform/WinTypes.h"

#include <QWizard>
#include <QWizardPage>
#include <array>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
struct QuestionnaireData;

// A page of the wizard with its dialog template's id and caption.
class CQuestPage : public QWizardPage {
    Q_OBJECT
public:
    CQuestPage(UINT idd, const char* caption, QWidget* parent = nullptr);
    ~CQuestPage() override;
    Q_DISABLE_COPY(CQuestPage)

    UINT GetDialogId() const { return nIDD; }
    QString Caption() const { return strCaption; }

    // The first time the page is shown.
    virtual void OnInitDialog() { }
    // The page into the block.
    virtual void Store() { }
    // Next and Finish go on (TRUE) once the page has stored; Cancel and Back store too.
    virtual BOOL OnWizardNext();
    virtual BOOL OnWizardFinish();
    virtual void OnCancel();
    void OnWizardBack() { Store(); }

    BOOL bInitial = TRUE;

protected:
    void initializePage() override { OnInitDialog(); }
    bool validatePage() override { return OnWizardNext() != FALSE; }

private:
    UINT nIDD;
    QString strCaption;
};

// Dialog 185: the five free-text questions. In final mode only the SUD answer is editable.
class CPage2 : public CQuestPage {
    Q_OBJECT
public:
    explicit CPage2(QWidget* parent = nullptr);
    ~CPage2() override;
    Q_DISABLE_COPY(CPage2)

    void OnInitDialog() override;
    void Store() override { StoreAnswers(); }
    void StoreAnswers();
    // The five strings from the block's Ans1 to Ans5.
    void LoadAnswers();

    std::string strAns1, strAns3, strAns4, strAns5, strAns2;

private:
    void UpdateData(BOOL bSaveAndValidate);

    QPlainTextEdit* pAns1 = nullptr;
    QLineEdit* pAns2 = nullptr;
    QPlainTextEdit* pAns3 = nullptr;
    QPlainTextEdit* pAns4 = nullptr;
    QPlainTextEdit* pAns5 = nullptr;
};

// Dialog 186: one questionnaire item, answered on the scale of 1 to 10; item 61 with four
// check boxes, item 62 with three short texts.
class CQuestNPage : public CQuestPage {
    Q_OBJECT
public:
    explicit CQuestNPage(QWidget* parent = nullptr);
    ~CQuestNPage() override;
    Q_DISABLE_COPY(CQuestNPage)

    void OnInitDialog() override;
    void Store() override { StoreAnswer(); }
    void StoreAnswer();

    int nAnswer = -1; // the scale button 0..9, -1 none
    std::string strItemText;
    std::string strSectionTitle;
    std::string strProgress;
    std::string strPrompt;
    std::array<std::string, 3> strTexts;
    BOOL bFood = FALSE, bAlcohol = FALSE, bDrugs = FALSE, bTobacco = FALSE;
    int nItemNumber = 0; // 1..83
    // Item 61's element as the page loaded it: a page left with no box checked keeps an
    // element that was no answer.
    int nLoadedMask = -1;

private:
    void UpdateData(BOOL bSaveAndValidate);
    int32_t* Answers() const;

    QLabel* pSectionTitle = nullptr;
    QLabel* pItemText = nullptr;
    QLabel* pProgress = nullptr;
    QLabel* pPrompt = nullptr;
    QButtonGroup* pScale = nullptr;
    std::array<QCheckBox*, 4> pBoxes {};
    std::array<QLineEdit*, 3> pTexts {};
    QLabel* pTextsNotice = nullptr;
};

// Dialog 187: the five Step lines, editable in both modes.
class CTestFinishPage : public CQuestPage {
    Q_OBJECT
public:
    explicit CTestFinishPage(QWidget* parent = nullptr);
    ~CTestFinishPage() override;
    Q_DISABLE_COPY(CTestFinishPage)

    void OnInitDialog() override;
    void Store() override { StoreSteps(); }
    void StoreSteps();
    // The five strings from the block's Step lines.
    void LoadSteps();
    // Cancel leaves the Step lines as they were.
    void OnCancel() override { }

    std::array<std::string, 5> strSteps;

private:
    void UpdateData(BOOL bSaveAndValidate);

    std::array<QWidget*, 5> pSteps {};
};

class CTestSheet : public QWizard {
    Q_OBJECT
public:
    // `caption`: the sheet's caption (the callers pass "Test"); `initial`: the answers
    // before the session, else those after it.
    CTestSheet(const std::string& caption, BOOL initial, QWidget* parent = nullptr);
    ~CTestSheet() override;
    Q_DISABLE_COPY(CTestSheet)

    // The first page, a page per item (items 22 and 23 only for a female client), the
    // last page: 85 pages, or 83 for a male client.
    void AddPages();
    void LoadItemTexts();
    // The 83 item texts in item order, as LoadItemTexts takes them.
    static std::vector<std::string> ItemTexts();

    // Runs the wizard: Prompt::IdOk for Finish, Prompt::IdCancel for Cancel, Escape and
    // the close box.
    int DoModal();
    int GetPageCount() const { return static_cast<int>(pageIds().size()); }
    CQuestPage* PageAt(int index) const;

    // Finish and Cancel store the page shown (the last page's Cancel excepted).
    void done(int result) override;

    std::vector<CQuestNPage*> QuestionPages;
    int nItemCount = 0;
    BOOL bInitial;
    std::vector<CPage2*> FirstPages;
    CTestFinishPage* pLastPage = nullptr;
    std::vector<std::string> strItems;
    std::string strCaption;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnCurrentIdChanged(int id);
    // From the first visit of the last page on: Back and Finish on every page.
    void FinishEverywhere();

    int nShownId = -1;
    bool bFinishEverywhere = false;
};

// The application's answer block; null when there is none.
QuestionnaireData* QuestionnaireBlock();
// Whether the current client is asked item `item` (from 1) and shown its answer: a male
// client skips the female-only items.
bool ItemForClient(int item);
