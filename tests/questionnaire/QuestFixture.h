#pragma once
// What the questionnaire tests share: a working folder, a reset answer block, a female
// client, and helpers that drive the wizard by the object names of its controls.
#include "support/TestSupport.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class CQuestNPage;
class CTestSheet;
class QWidget;
struct QuestionnaireData;

class QuestTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QuestionnaireData& Block();
    // Runs a wizard (initial or final) whose run is `drive`; its answer.
    int RunWizard(bool initial, const std::function<void(CTestSheet&)>& drive);

    std::unique_ptr<TempFolder> folder;
    ScriptedPrompt prompt;
    int nViewMode = 5;
};

// The page shown now, as a question page; null on the first and last page.
CQuestNPage* ShownItem(CTestSheet& sheet);
// Clicks the wizard button of that name; it must be shown and enabled.
void Press(CTestSheet& sheet, const char* name);
// Next until the page of item `item` is shown (0: the last page).
void GoToItem(CTestSheet& sheet, int item);
// Whether the wizard button of that name shows.
bool Shows(CTestSheet& sheet, const char* name);

// Saves a picture or file beside the test build; returns the path.
std::string RenderedPath(const std::string& name);
