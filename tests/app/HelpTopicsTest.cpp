// Every help context the program uses has its page in the help folder: the dialogs by
// their templates, the screens and their parts, the commands of the menus and toolbars.
// F1 opens the page in each kind of dialog window, and the contents reach every page.
#include "app/ScreenModes.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/ImportAsciiDlg.h"
#include "app/dialogs/ProgressDlg.h"
#include "display/LegendDlg.h"
#include "platform/Files.h"
#include "platform/gui/Help.h"
#include "platform/gui/ModalDialog.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The help pages as the build puts them beside the program.
std::string HelpFolder()
{
    return BinPath("help");
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ids the resource header names, by the kind of their type ("UINT", "DWORD") and the
// start of their names; only those given as plain numbers.
std::map<std::string, DWORD> NamedIds(const std::string& type, const std::string& prefix)
{
    const std::string header = ReadAll(TestDataPath("../../src/res/ResourceIds.h"));
    EXPECT_FALSE(header.empty());
    std::map<std::string, DWORD> ids;
    const std::regex line("inline constexpr " + type + " (" + prefix + "\\w+) = (\\d+);");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), line); it != std::sregex_iterator(); ++it)
        ids[(*it)[1].str()] = static_cast<DWORD>(std::stoul((*it)[2].str()));
    return ids;
}

void AddMenuCommands(std::span<const MenuItem> items, std::map<DWORD, std::string>& contexts)
{
    for (const MenuItem& m : items) {
        if (m.IsPopup())
            AddMenuCommands(m.sub, contexts);
        else if (m.id != 0)
            contexts[HID_BASE_COMMAND + m.id] = "the menu command " + std::string(m.text);
    }
}

// What the program asks the help for, with what asks.
std::map<DWORD, std::string> ProgramContexts()
{
    std::map<DWORD, std::string> contexts;
    // Dialogs by their templates; the desktop's own dialogs carry no help of the program.
    const std::set<std::string> notOurs = { "IDD_PRINT", "IDD_PRINT_SETUP", "IDD_COLOR", "IDD_PRINT_PREVIEW",
        // a template of the resources that no window of the program is made from
        "IDD_CONFIGURE_ECG" };
    for (const auto& [name, idd] : NamedIds("UINT", "IDD_"))
        if (!notOurs.count(name))
            contexts[HID_BASE_RESOURCE + idd] = "the dialog " + name;
    // Screens, their windows and their parts.
    for (const auto& [name, id] : NamedIds("DWORD", "HID_"))
        contexts[id] = "the window " + name;
    contexts[HID_MAINFRAME] = "the main window";
    for (DWORD cell = 1; cell < 4; ++cell) {
        contexts[HID_REVIEW_TREND_A + cell] = "a trend of set A";
        contexts[HID_REVIEW_TREND_B + cell] = "a trend of set B";
    }
    for (int mode = ScreenModes::kListMode; mode <= ScreenModes::kCheckListMode; ++mode)
        for (int kind = 0; kind < 2; ++kind)
            for (int page = 0; page < 6; ++page)
                if (const DWORD id = ScreenModes::HelpContext(mode, kind, page, 0); id != 0)
                    contexts[id] = "the screen of mode " + std::to_string(mode);
    // Commands, chosen from a menu or clicked on a toolbar in help mode.
    AddMenuCommands(MainMenu(), contexts);
    for (const ToolbarResource& t : Toolbars())
        for (UINT id : t.buttons)
            if (id != 0)
                contexts[HID_BASE_COMMAND + id] = "the button " + std::to_string(id) + " of toolbar " + std::to_string(t.id);
    return contexts;
}

class HelpTopics : public ::testing::Test {
protected:
    void SetUp() override
    {
        Help::SetFolder(HelpFolder());
        previous = Help::SetOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
        previousHook = CModalDialog::SetHelpHook({});
    }
    void TearDown() override
    {
        Help::SetOpener(previous);
        CModalDialog::SetHelpHook(previousHook);
        Help::SetFolder({});
    }

    std::vector<std::string> opened;
    ScriptedPrompt prompt;

private:
    Help::Opener previous;
    CModalDialog::HelpHook previousHook;
};

} // namespace

TEST_F(HelpTopics, EveryContextTheProgramUsesHasItsPage)
{
    const std::map<DWORD, std::string> contexts = ProgramContexts();
    EXPECT_GT(contexts.size(), 150u) << "dialogs, screens and commands all counted";
    EXPECT_TRUE(contexts.count(HID_BASE_RESOURCE + IDD_IMPORT_ASCII)) << "the ASCII import's F1";
    std::string missing;
    for (const auto& [id, what] : contexts) {
        const std::string page = Help::TopicPath(id);
        const std::regex title("<title>[^<]+</title>");
        if (page.empty() || !std::regex_search(ReadAll(page), title))
            missing += "\n" + std::to_string(id) + " (" + what + ")";
    }
    EXPECT_TRUE(missing.empty()) << "without a page:" << missing;
}

TEST_F(HelpTopics, TheContentsReachEveryPageAndNoLinkIsBroken)
{
    const QDir folder(QString::fromStdString(HelpFolder()));
    const QStringList pages = folder.entryList({ "*.html" }, QDir::Files);
    ASSERT_TRUE(pages.contains("index.html"));
    const std::string contents = ReadAll(HelpFolder() + "/index.html");
    const std::regex link("href=\"([^\"#]+)\"");
    for (const QString& page : pages) {
        const std::string name = page.toStdString();
        if (name != "index.html") {
            EXPECT_NE(contents.find("href=\"" + name + "\""), std::string::npos) << name << " is not in the contents";
        }
        const std::string text = ReadAll(HelpFolder() + "/" + name);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it)
            EXPECT_FALSE(Files::Find((*it)[1].str(), HelpFolder()).empty()) << name << " links " << (*it)[1].str();
    }
}

TEST_F(HelpTopics, FOneInEachKindOfDialogWindowOpensItsPage)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        DWORD context;
    } cases[] = {
        { "a modal dialog of the program (the ASCII import)", [] { return std::make_unique<CImportAsciiDlg>(); },
            HID_BASE_RESOURCE + IDD_IMPORT_ASCII },
        { "the about box", [] { return std::make_unique<CAboutDlg>(); }, HID_BASE_RESOURCE + IDD_ABOUTBOX },
        { "a progress window", [] { return std::make_unique<CProgressDlg>(nullptr, true); },
            HID_BASE_RESOURCE + IDD_PROGRESS },
        { "the modeless legend", [] { return std::make_unique<CLegendDlg>(); }, HID_BASE_RESOURCE + IDD_LEGEND },
        { "the questionnaire's first page", [] { return std::make_unique<CTestSheet>("Test", TRUE); },
            HID_BASE_RESOURCE + IDD_QUEST_PAGE2 },
        { "a question page of the questionnaire",
            [] {
                auto sheet = std::make_unique<CTestSheet>("Test", TRUE);
                sheet->restart();
                sheet->next();
                return sheet;
            },
            HID_BASE_RESOURCE + IDD_QUEST_PAGE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        opened.clear();
        QTest::keyClick(focus, Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.back(), Help::TopicPath(c.context));
        window->hide();
    }
    EXPECT_TRUE(prompt.Done());
}
