// Invariants of the resource tables that the frame builds its widgets from.
#include "res/Resources.h"

#include "res/ResourceIds.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Walks the menu tree: a popup adds the commands below it and not itself, and a separator adds
// nothing. A multiset is used because a plain set would swallow the duplicates that the test looks
// for.
void CollectIds(std::span<const MenuItem> items, std::multiset<UINT>& ids)
{
    for (const MenuItem& item : items) {
        if (item.IsPopup())
            CollectIds(item.sub, ids);
        else if (!item.IsSeparator())
            ids.insert(item.id);
    }
}

} // namespace

TEST(Resources, MenuCommandsAppearOnceAndButtonsHaveTipsAndDrawings)
{
    InitResources();
    std::multiset<UINT> ids;
    CollectIds(MainMenu(), ids);
    // Fixes the number of commands, so adding or removing a menu entry means changing this number
    // as well.
    EXPECT_EQ(ids.size(), 98u);
    for (UINT id : ids)
        EXPECT_EQ(ids.count(id), 1u) << id;
    ASSERT_EQ(Toolbars().size(), 8u);
    for (const ToolbarResource& tb : Toolbars()) {
        // Compares addresses: the lookup has to return the entry of the table itself and not
        // another one with equal contents.
        EXPECT_EQ(FindToolbar(tb.id), &tb);
        for (UINT id : tb.buttons) {
            // A 0 among the buttons is not a command, so it has neither a tip nor a drawing to
            // check.
            if (id == 0)
                continue;
            // End Session (32969) has no string entry.
            EXPECT_EQ(CommandTip(id).empty(), id == ID_ONLINE_END_SESSION) << tb.id << " " << id;
            const std::string icon = IconPath(id);
            ASSERT_FALSE(icon.empty()) << id;
            EXPECT_TRUE(QFile::exists(QString::fromStdString(icon))) << icon;
        }
    }
    EXPECT_EQ(FindToolbar(129), nullptr);
    for (UINT id : { IDR_MAINFRAME, IDB_RECORD_INDICATOR, IDI_LIST_CLIENT, IDI_LIST_PROTOCOL, IDI_LIST_OTHER })
        EXPECT_TRUE(QFile::exists(QString::fromStdString(IconPath(id)))) << id;
}

TEST(Resources, PromptsAndToolTips)
{
    EXPECT_EQ(CommandPrompt(ID_MODE_PRINT), "Print the active document");
    EXPECT_EQ(CommandTip(ID_MODE_PRINT), "Print");
    // The trailing blank belongs to the expected text, as the comparison is exact.
    EXPECT_EQ(CommandTip(ID_QUESTIONNAIRE_INITIAL), "Initial questionnaire ");
    EXPECT_EQ(CommandPrompt(ID_VIEW_OPTIONS), "Set vatious system options");
    // The colour commands follow one pattern and have no tool tips.
    const char* params[] = { "HRT", "GSR", "TMP", "Mean NN", "SDNN", "RMS-SD", "HF", "LF", "VLF", "Total Power",
        "LF/HF Ratio", "Norm LF", "Norm HF" };
    for (UINT id = ID_COLOR_PARAM_FIRST; id <= ID_COLOR_PARAM_LAST; ++id) {
        EXPECT_EQ(CommandPrompt(id),
            "Set color associated with " + std::string(params[id - ID_COLOR_PARAM_FIRST]) + " parameter");
        EXPECT_EQ(CommandTip(id), "");
    }
    for (UINT id = ID_COLOR_TRIAL_FIRST; id <= ID_COLOR_TRIAL_LAST; ++id) {
        // The ids count from 0 within their range and the texts from 1, so the first command reads
        // "trial #1".
        EXPECT_EQ(
            CommandPrompt(id), "Set color associated with trial #" + std::to_string(id - ID_COLOR_TRIAL_FIRST + 1));
        EXPECT_EQ(CommandTip(id), "");
    }
    for (UINT id : { 32801u, 32802u, 32803u, 32876u, 32945u, 32946u, 32947u })
        EXPECT_EQ(CommandTip(id), "") << id;
    // Commands without a string entry.
    for (UINT id : { 32846u, 32950u, 32969u, 32981u, 32982u, 32983u, 32986u, 32987u, 32988u, 32989u }) {
        EXPECT_EQ(LoadString(id), "") << id;
        EXPECT_EQ(CommandPrompt(id), "") << id;
    }
    EXPECT_EQ(LoadString(IDS_APP_TITLE), "Vessaro");
    EXPECT_EQ(LoadString(IDS_IDLE_MESSAGE), "For Help, press F1");
    // The fields are separated by line breaks and found by position, so the empty ones between two
    // breaks have to stay.
    EXPECT_EQ(LoadString(IDS_DOC_TEMPLATE), "Vessaro\n\nVessaro\n\n\nZEL.Document\nZEL Document");
    EXPECT_EQ(LoadString(IDS_NO_SESSION_DATA), "No session data.");
}

TEST(Resources, AcceleratorTable)
{
    struct Want {
        int key, modifiers;
        UINT command;
    };
    // A selection from the table. F1 stands here twice because the modifier alone tells help from
    // context help.
    const Want wants[] = {
        { Qt::Key_Tab, Qt::NoModifier, ID_NEXT_SELECTION },
        { Qt::Key_F1, Qt::NoModifier, ID_HELP },
        { Qt::Key_F1, Qt::ShiftModifier, ID_CONTEXT_HELP },
        { Qt::Key_P, Qt::ControlModifier, ID_FILE_PRINT },
        { Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY },
        { Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO },
        { Qt::Key_F6, Qt::ShiftModifier, ID_PREV_PANE },
    };
    EXPECT_EQ(Accelerators().size(), 17u);
    for (const Want& w : wants) {
        bool found = false;
        // Key, modifiers and command must agree within one entry; matches spread over several
        // entries do not count.
        for (const Accelerator& a : Accelerators())
            found = found || (a.key == w.key && a.modifiers == w.modifiers && a.command == w.command);
        EXPECT_TRUE(found) << w.command;
    }
    // F5 steps only from the on-line window: it has no accelerator.
    for (const Accelerator& a : Accelerators())
        EXPECT_NE(a.key, Qt::Key_F5);
}
