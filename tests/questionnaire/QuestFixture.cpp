/*
 * Prepares the global application state that the questionnaire tests run on, and moves through the
 * wizard by clicking its buttons. SetUp fills a fixed client and a reset answer block, and
 * TearDown takes them away again, so no test sees another's answers. The view mode reaches the
 * application through a callback that reads the running fixture's own member.
 */
#include "QuestFixture.h"

#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "platform/gui/FontMap.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QAbstractButton>
#include <filesystem>

namespace {
// The callback takes no argument, so it finds the fixture through this pointer; a test's change to
// nViewMode shows at the next call.
int* g_viewMode = nullptr;
int ViewMode()
{
    return g_viewMode ? *g_viewMode : 0;
}
} // namespace

void QuestTest::SetUp()
{
    folder = std::make_unique<TempFolder>();
    SetTextAntialiasing(false);
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    theApp.curClient = {};
    theApp.curClient.FirstName = "Ann";
    theApp.curClient.LastName = "Adams";
    theApp.curClient.Street = "1 Elm Street";
    theApp.curClient.City = "Springfield";
    theApp.curClient.Zip = "12345";
    theApp.curClient.Birthday = COleDateTime(1980, 6, 15, 0, 0, 0);
    theApp.curClient.Marital = 1;
    theApp.curClient.Sex = 1;
    g_viewMode = &nViewMode;
    theApp.pfnGetViewMode = ViewMode;
}

void QuestTest::TearDown()
{
    // Unhooked first, as the pointer leads into a fixture about to be destroyed.
    theApp.pfnGetViewMode = nullptr;
    g_viewMode = nullptr;
    theApp.curClient = {};
    theApp.Questionnaire.reset();
    folder.reset();
    EXPECT_TRUE(prompt.Done());
}

QuestionnaireData& QuestTest::Block()
{
    return *theApp.Questionnaire;
}

int QuestTest::RunWizard(bool initial, const std::function<void(CTestSheet&)>& drive)
{
    CTestSheet sheet("Test", initial ? TRUE : FALSE);
    // Set up before DoModal, which blocks until the dialog is answered.
    prompt.ExpectDialog(IDD_QUEST_PAGE2, [&drive](void* d) {
        auto* s = static_cast<CTestSheet*>(static_cast<QDialog*>(d));
        drive(*s);
        return ResultOf(s);
    });
    return sheet.DoModal();
}

CQuestNPage* ShownItem(CTestSheet& sheet)
{
    return qobject_cast<CQuestNPage*>(sheet.currentPage());
}

bool Shows(CTestSheet& sheet, const char* name)
{
    auto* b = sheet.findChild<QAbstractButton*>(name);
    return b && b->isVisibleTo(&sheet);
}

void Press(CTestSheet& sheet, const char* name)
{
    ASSERT_TRUE(Shows(sheet, name)) << name << " does not show";
    ASSERT_TRUE(Click(&sheet, name)) << name << " is disabled";
}

void GoToItem(CTestSheet& sheet, int item)
{
    // A failed ASSERT in Press leaves only Press, so the bound is what ends the loop when "next"
    // is missing or disabled.
    for (int guard = 0; guard < 90; ++guard) {
        const CQuestNPage* page = ShownItem(sheet);
        if (item == 0 ? sheet.currentPage() == sheet.pLastPage : page && page->nItemNumber == item)
            return;
        Press(sheet, "next");
    }
    ADD_FAILURE() << "item " << item << " never shown";
}

std::string RenderedPath(const std::string& name)
{
    std::filesystem::create_directories(ZEL_RENDER_DIR);
    return std::string(ZEL_RENDER_DIR) + "/" + name;
}
