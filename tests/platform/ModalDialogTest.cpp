// The modal-dialog base that every folder builds its dialogs on: the run through the
// Prompt seam, the standard buttons, and Help through the application's hook or, without
// one, straight to the topic page.
#include "platform/gui/ModalDialog.h"

#include "platform/gui/Help.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SampleDlg : public CModalDialog {
public:
    SampleDlg()
        : CModalDialog(IDD_ADJUST_SCALES, nullptr)
    {
        setLayout(StandardButtons(false));
    }
    void OnInitDialog() override { ++inits; }
    int inits = 0;
};

TEST(ModalDialog, RunsThroughThePromptSeamWithTheStandardButtons)
{
    ScriptedPrompt prompt;
    SampleDlg dlg;
    for (const auto& [name, id] : std::initializer_list<std::pair<const char*, int>> {
             { "ok", Prompt::IdOk }, { "cancel", Prompt::IdCancel }, { "help", static_cast<int>(ID_HELP) } })
        EXPECT_EQ(Control<QWidget>(&dlg, name)->property("controlId").toInt(), id) << name;
    prompt.ExpectDialog(IDD_ADJUST_SCALES, [](void* d) {
        Click(AsDialog(d), "cancel");
        return AsDialog(d)->result();
    });
    EXPECT_EQ(dlg.DoModal(), Prompt::IdCancel);
    EXPECT_EQ(dlg.inits, 1);
    prompt.ExpectDialog(IDD_ADJUST_SCALES, [](void* d) {
        Click(AsDialog(d), "ok");
        return AsDialog(d)->result();
    });
    EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
    EXPECT_TRUE(prompt.Done());
}

TEST(ModalDialog, HelpGoesThroughTheHookOrStraightToTheTopic)
{
    ScriptedPrompt prompt;
    SampleDlg dlg;
    DWORD asked = 0;
    CModalDialog::SetHelpHook([&asked](DWORD context) { asked = context; });
    Click(&dlg, "help");
    EXPECT_EQ(asked, HID_BASE_RESOURCE + IDD_ADJUST_SCALES);
    // F1 on any control of the dialog asks for the same topic.
    asked = 0;
    QTest::keyClick(dlg.findChild<QPushButton*>("ok"), Qt::Key_F1);
    EXPECT_EQ(asked, HID_BASE_RESOURCE + IDD_ADJUST_SCALES);
    CModalDialog::SetHelpHook(nullptr);

    // Without a hook the dialog's own topic page opens.
    TempFolder dir;
    Help::SetFolder(dir.Path());
    WriteText(dir.File(std::to_string(HID_BASE_RESOURCE + IDD_ADJUST_SCALES) + ".html"), "<html></html>");
    std::string opened;
    const Help::Opener old = Help::SetOpener([&opened](const std::string& path) {
        opened = path;
        return true;
    });
    Click(&dlg, "help");
    EXPECT_EQ(opened, dir.File(std::to_string(HID_BASE_RESOURCE + IDD_ADJUST_SCALES) + ".html"));
    Help::SetOpener(old);
    Help::SetFolder({});
}

} // namespace
