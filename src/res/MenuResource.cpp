// The main menu, the main toolbars and the accelerator table (IDR_MAINFRAME).
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <Qt>
#include <algorithm>
#include <array>

namespace {

// Holds the main menu, the toolbars and the keyboard shortcuts as compile-time tables and hands
// them out as views or pointers. The menu is a tree built from the leaves up: a submenu's array
// must be declared before the item that refers to it, and kMainMenu is the root. Toolbars are
// lists of command ids, found by their resource id. Menu items, buttons and shortcuts meet in the
// command id, so one command can be reached from several of them. The value-initialised Sep is the
// entry placed between groups of menu items.
constexpr MenuItem Sep {};

// The ampersand marks the mnemonic letter, and no letter is used twice in this menu. "Ctrl+P"
// after the tab is label text only; the key is bound in kAccelerators, where it sends
// ID_FILE_PRINT rather than ID_MODE_PRINT.
constexpr MenuItem kModeMenu[] = {
    { "&Back to Main Mode Menu", ID_MODE_BACK_TO_MAIN },
    Sep,
    { "&Client Mode", ID_MODE_CLIENT },
    { "Pro&tocol Mode", ID_MODE_PROTOCOL },
    Sep,
    { "R&un Session", ID_MODE_RUN_SESSION },
    { "&Session Summary", ID_MODE_SESSION_SUMMARY },
    { "Pro&gress Summary", ID_MODE_PROGRESS_SUMMARY },
    { "&Edit HR Data", ID_MODE_EDIT_HR_DATA },
    Sep,
    { "B&ack to Run Session Mode", ID_MODE_BACK_TO_RUN_SESSION },
    { "Trial Su&mmary", ID_MODE_TRIAL_SUMMARY },
    Sep,
    { "&Print...\tCtrl+P", ID_MODE_PRINT },
    { "Print Pre&view", ID_MODE_PRINT_PREVIEW },
    { "P&rint Setup...", ID_FILE_PRINT_SETUP },
    { "Print in full-c&olor", ID_MODE_FULL_COLOR_PRINT },
    Sep,
    { "E&xit", ID_APP_EXIT },
};

constexpr MenuItem kSelectMenu[] = {
    { "&Window", ID_SELECT_WINDOW },
    { "P&age", ID_SELECT_PAGE },
    { "&Trial", ID_SELECT_TRIAL },
    { "&Parameter", ID_SELECT_PARAMETER },
};

// The numeric ids do not follow the menu order: from Total Power to HF they run down from 32815 to
// 32812. An id can therefore not be worked out from an item's position.
constexpr MenuItem kDataColors[] = {
    { "&HRT", 32806 },
    { "&GSR", 32807 },
    { "&TMP", 32808 },
    Sep,
    { "&Mean NN", 32809 },
    { "&SDNN", 32810 },
    { "&RMS-SD", 32811 },
    Sep,
    { "Total &Power", 32815 },
    { "&VLF", 32814 },
    { "&LF", 32813 },
    { "H&F", 32812 },
    Sep,
    { "LF/HF R&atio", 32816 },
    { "N&orm LF", 32817 },
    { "Nor&m HF", 32818 },
    Sep,
    { "Power Spectrum", ID_COLOR_POWER_SPECTRUM },
};

// Here the ids do run with the trials: trial n has 32819 + n, so trial 1 is 32820 and trial 10 is
// 32829. Keep them consecutive when changing the list.
constexpr MenuItem kTrialColors[] = {
    { "Trial &1", 32820 },
    { "Trial &2", 32821 },
    { "Trial &3", 32822 },
    { "Trial &4", 32823 },
    { "Trial &5", 32824 },
    { "Trial &6", 32825 },
    { "Trial &7", 32826 },
    { "Trial &8", 32827 },
    { "Trial &9", 32828 },
    { "Trial 1&0", 32829 },
};

// The last two items open submenus, so they carry 0 in place of a command id and name the child
// array as third member.
constexpr MenuItem kColors[] = {
    { "&Background Color", ID_COLOR_BACKGROUND },
    { "&Label Text Color", ID_COLOR_LABEL_TEXT },
    { "&Plot Surface Color", ID_COLOR_PLOT_SURFACE },
    { "&Data Associated Colors", 0, kDataColors },
    { "&Trial Associated Colors", 0, kTrialColors },
};

constexpr MenuItem kSettings[] = {
    { "&Device Port", ID_VIEW_DEVICE_PORT },
    { "&Options", ID_VIEW_OPTIONS },
    { "&Colors", 0, kColors },
    Sep,
    { "&Signals", ID_VIEW_SIGNALS },
    { "&Parameter Scales", ID_VIEW_PARAMETER_SCALES },
    { "&Amplitude Scale", ID_VIEW_AMPLITUDE_SCALE },
    { "&Time Scale", ID_VIEW_TIME_SCALE },
};

// Settings opens kSettings, which in turn opens kColors and its two colour lists, the deepest
// branch of the menu.
constexpr MenuItem kViewMenu[] = {
    { "&Toolbar", ID_VIEW_TOOLBAR },
    { "&Status Bar", ID_VIEW_STATUS_BAR },
    Sep,
    { "&Legend", ID_VIEW_LEGEND },
    { "Trial &Dialog", ID_VIEW_TRIAL_DIALOG },
    Sep,
    { "Filter &Protocols", ID_VIEW_FILTER_PROTOCOLS },
    { "Filter &Clients", ID_VIEW_FILTER_CLIENTS },
    Sep,
    { "S&ettings", 0, kSettings },
    Sep,
    { "Pass&word", ID_VIEW_PASSWORD },
};

constexpr MenuItem kCommandMenu[] = {
    { "&Start Trial", ID_COMMAND_START_TRIAL },
    { "S&top Trial", ID_COMMAND_STOP_TRIAL },
    { "&Restart Trial", ID_COMMAND_RESTART_TRIAL },
    { "&Zoom", ID_COMMAND_ZOOM },
    { "&Adjust Scales", ID_COMMAND_ADJUST_SCALES },
    { "&Edit Trial Notes", ID_COMMAND_EDIT_TRIAL_NOTES },
    Sep,
    { "E&xpand Time Scale", ID_COMMAND_EXPAND_TIME_SCALE },
    { "S&hrink Time Scale", ID_COMMAND_SHRINK_TIME_SCALE },
    { "Detect Artifacts", ID_COMMAND_DETECT_ARTIFACTS },
    { "Remove Artifact Tags", ID_COMMAND_REMOVE_ARTIFACT_TAGS },
    Sep,
    { "Display Breath &Pacer", ID_COMMAND_BREATH_PACER },
};

constexpr MenuItem kDatabaseMenu[] = {
    { "&Compact", ID_DATABASE_COMPACT },
    Sep,
    { "&Backup", ID_DATABASE_BACKUP },
    { "&Restore", ID_DATABASE_RESTORE },
    Sep,
    { "Create Database", ID_DATABASE_CREATE },
    { "Open Database", ID_DATABASE_OPEN },
};

constexpr MenuItem kClientMenu[] = {
    { "&New", ID_CLIENT_NEW },
    { "&Edit", ID_CLIENT_EDIT },
    { "&Delete", ID_CLIENT_DELETE },
    { "&Find", ID_CLIENT_FIND },
};

constexpr MenuItem kProtocolMenu[] = {
    { "&New", ID_PROTOCOL_NEW },
    { "&Edit", ID_PROTOCOL_EDIT },
    { "&Delete", ID_PROTOCOL_DELETE },
};

constexpr MenuItem kImportMenu[] = {
    { "&ASCII File", ID_SESSION_IMPORT_ASCII },
    { "&Excel Sheet", ID_SESSION_IMPORT_EXCEL },
    Sep,
    { "Complex", ID_SESSION_IMPORT_COMPLEX },
};

constexpr MenuItem kSessionMenu[] = {
    { "&Move", ID_SESSION_MOVE },
    Sep,
    { "&Put to File", ID_SESSION_PUT_FILE },
    { "&Get from File", ID_SESSION_GET_FILE },
    Sep,
    { "P&ut to Other Database", ID_SESSION_PUT_DATABASE },
    { "Get &from Other Database", ID_SESSION_GET_DATABASE },
    Sep,
    { "&Export data to ...", ID_SESSION_EXPORT_DATA },
    Sep,
    { "&Import data from...", 0, kImportMenu },
    Sep,
    { "S&how group statistics", ID_SESSION_GROUP_STATISTICS },
    Sep,
    { "Check ECG data", ID_SESSION_CHECK_ECG },
};

// The first three commands also stand on the client toolbar; Interpret is reached from this menu
// but from no toolbar.
constexpr MenuItem kQuestionnaireMenu[] = {
    { "&Initial", ID_QUESTIONNAIRE_INITIAL },
    { "&Final", ID_QUESTIONNAIRE_FINAL },
    { "&View", ID_QUESTIONNAIRE_VIEW },
    { "I&nterpret", ID_QUESTIONNAIRE_INTERPRET },
};

constexpr MenuItem kHelpMenu[] = {
    { "&Help Topics", ID_HELP_FINDER },
    Sep,
    { "&About Vessaro...", ID_APP_ABOUT },
};

// The order here is the order of the menu bar. The mnemonics differ from each other, which is why
// Client uses L and Session uses E: C and S are taken by Command and Select.
constexpr MenuItem kMainMenu[] = {
    { "&Mode", 0, kModeMenu },
    { "&Select", 0, kSelectMenu },
    { "&View", 0, kViewMenu },
    { "&Command", 0, kCommandMenu },
    { "&Database", 0, kDatabaseMenu },
    { "C&lient", 0, kClientMenu },
    { "&Protocol", 0, kProtocolMenu },
    { "S&ession", 0, kSessionMenu },
    { "&Questionnaire", 0, kQuestionnaireMenu },
    { "&Help", 0, kHelpMenu },
};

// A 0 is no command but the gap between two groups of buttons. Each other id in these lists has an
// entry in the icon table; a new button needs one too, or IconPath returns an empty string for it.
constexpr UINT kProtocolButtons[] = { ID_TOOLBAR_EXIT, 0, ID_MODE_CLIENT, ID_MODE_PROTOCOL, 0, ID_MODE_RUN_SESSION,
    ID_MODE_SESSION_SUMMARY, ID_MODE_PROGRESS_SUMMARY, 0, ID_MODE_EDIT_HR_DATA, 0, ID_PROTOCOL_NEW, ID_PROTOCOL_EDIT,
    ID_PROTOCOL_DELETE, 0, ID_CONTEXT_HELP };
constexpr UINT kClientButtons[]
    = { ID_TOOLBAR_EXIT, 0, ID_MODE_CLIENT, ID_MODE_PROTOCOL, 0, ID_CLIENT_NEW, ID_CLIENT_EDIT, ID_CLIENT_DELETE, 0,
          ID_QUESTIONNAIRE_INITIAL, ID_QUESTIONNAIRE_FINAL, ID_QUESTIONNAIRE_VIEW, 0, ID_CONTEXT_HELP };
constexpr UINT kSummaryButtons[] = { ID_BACK_TO_MAIN, 0, ID_COMMAND_ZOOM, ID_COMMAND_ADJUST_SCALES, ID_VIEW_LEGEND, 0,
    ID_COMMAND_EDIT_TRIAL_NOTES, 0, ID_MODE_PRINT, ID_CONTEXT_HELP };
// The way back is ID_MODE_BACK_TO_MAIN here but ID_BACK_TO_MAIN on the summary and progress
// toolbars. They are separate commands with the same drawing, so a handler for one does not serve
// the other.
constexpr UINT kOnlineButtons[] = { ID_MODE_BACK_TO_MAIN, 0, ID_MODE_BACK_TO_RUN_SESSION, ID_MODE_TRIAL_SUMMARY, 0,
    ID_COMMAND_START_TRIAL, ID_COMMAND_STOP_TRIAL, ID_COMMAND_RESTART_TRIAL, 0, ID_COMMAND_ZOOM,
    ID_COMMAND_ADJUST_SCALES, 0, ID_ONLINE_END_SESSION, 0, ID_CONTEXT_HELP };
constexpr UINT kProgressButtons[]
    = { ID_BACK_TO_MAIN, 0, ID_COMMAND_ADJUST_SCALES, ID_VIEW_LEGEND, 0, ID_MODE_PRINT, ID_CONTEXT_HELP };
constexpr UINT kQuestionButtons[] = { ID_QUESTIONNAIRE_BACK, 0, ID_MODE_PRINT, ID_CONTEXT_HELP };
constexpr UINT kHrEditButtons[] = { ID_HREDIT_BACK, 0, ID_HREDIT_SAVE, 0, ID_COMMAND_EXPAND_TIME_SCALE,
    ID_COMMAND_SHRINK_TIME_SCALE, 0, ID_COMMAND_DETECT_ARTIFACTS, ID_COMMAND_REMOVE_ARTIFACT_TAGS, 0, ID_CONTEXT_HELP };
constexpr UINT kStatisticsButtons[] = { ID_STATISTICS_BACK, 0, ID_MODE_PRINT, ID_CONTEXT_HELP };

// Ties each toolbar id to its button list. An id should appear once, since FindToolbar returns the
// first match.
constexpr ToolbarResource kToolbars[] = {
    { IDR_PROTOCOL_TOOLBAR, kProtocolButtons },
    { IDR_CLIENT_TOOLBAR, kClientButtons },
    { IDR_SUMMARY_TOOLBAR, kSummaryButtons },
    { IDR_ONLINE_TOOLBAR, kOnlineButtons },
    { IDR_PROGRESS_TOOLBAR, kProgressButtons },
    { IDR_QUESTION_TOOLBAR, kQuestionButtons },
    { IDR_HREDIT_TOOLBAR, kHrEditButtons },
    { IDR_STATISTICS_TOOLBAR, kStatisticsButtons },
};

// Plain int copies of Qt's modifier flags, which keep the table below short.
constexpr int Ctrl = Qt::ControlModifier;
constexpr int Shift = Qt::ShiftModifier;
constexpr int Alt = Qt::AltModifier;
constexpr int None = Qt::NoModifier;

// Two keys may send the same command, as Ctrl+C and Ctrl+Insert both copy. One key may also appear
// with different modifiers, as F1 does alone and with Shift.
constexpr Accelerator kAccelerators[] = {
    { Qt::Key_Tab, None, ID_NEXT_SELECTION },
    { Qt::Key_F1, None, ID_HELP },
    { Qt::Key_F1, Shift, ID_CONTEXT_HELP },
    { Qt::Key_P, Ctrl, ID_FILE_PRINT },
    { Qt::Key_N, Ctrl, ID_FILE_NEW },
    { Qt::Key_O, Ctrl, ID_FILE_OPEN },
    { Qt::Key_S, Ctrl, ID_FILE_SAVE },
    { Qt::Key_C, Ctrl, ID_EDIT_COPY },
    { Qt::Key_Insert, Ctrl, ID_EDIT_COPY },
    { Qt::Key_X, Ctrl, ID_EDIT_CUT },
    { Qt::Key_Delete, Shift, ID_EDIT_CUT },
    { Qt::Key_V, Ctrl, ID_EDIT_PASTE },
    { Qt::Key_Insert, Shift, ID_EDIT_PASTE },
    { Qt::Key_Z, Ctrl, ID_EDIT_UNDO },
    { Qt::Key_Backspace, Alt, ID_EDIT_UNDO },
    { Qt::Key_F6, None, ID_NEXT_PANE },
    { Qt::Key_F6, Shift, ID_PREV_PANE },
};

// Two accelerators never share a key.
constexpr bool AcceleratorKeysUnique()
{
    // Compares each entry with those after it, so no pair is tested twice and no entry against
    // itself. Key and modifiers must both match to count as a clash; the command id is left out.
    for (size_t i = 0; i < std::size(kAccelerators); ++i)
        for (size_t j = i + 1; j < std::size(kAccelerators); ++j)
            if (kAccelerators[i].key == kAccelerators[j].key
                && kAccelerators[i].modifiers == kAccelerators[j].modifiers)
                return false;
    return true;
}
// Checked while compiling, so a key combination entered twice stops the build instead of leaving
// one of its commands unreachable.
static_assert(AcceleratorKeysUnique());

} // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// the caller frees nothing. Submenus are reached through the items.
std::span<const MenuItem> MainMenu()
{
    return kMainMenu;
}

std::span<const ToolbarResource> Toolbars()
{
    return kToolbars;
}

// Returns a pointer into kToolbars, not owned by the caller, or null for an id that is not listed,
// so the result must be tested before use.
const ToolbarResource* FindToolbar(WORD id)
{
    const auto it = std::find_if(
        std::begin(kToolbars), std::end(kToolbars), [id](const ToolbarResource& t) { return t.id == id; });
    return it == std::end(kToolbars) ? nullptr : &*it;
}

// The order carries no meaning, because no two entries share a key combination.
std::span<const Accelerator> Accelerators()
{
    return kAccelerators;
}
