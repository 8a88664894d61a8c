// The string table: command prompts with their tool tips after the line break, the
// framework's texts and the program's messages.
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <algorithm>
#include <array>

namespace {

// Holds the program's fixed texts in a read-only array built at compile time and finds them by
// number. LoadString does the search, and CommandPrompt and CommandTip both go through it, then
// cut its result at the first line break. An unknown number gives an empty view all the way
// through, so callers need no separate error path. The views point into string literals, which
// live as long as the program, so nobody has to copy or free them. The search depends on ascending
// ids, which the build itself enforces.
struct StringEntry {
    // The search key. The ids come partly as IDS_ constants and partly as plain numbers, and both
    // kinds must fit into one ascending order, so changing a constant's value can mean moving its
    // row.
    UINT id;
    // Built from a literal, so the length is known at compile time and ends before the literal's
    // terminating zero. A line break separates prompt from tip in a command's text, but in a
    // message such as IDS_DELETE_CLIENT it is part of the message itself.
    std::string_view text;
};

// Sorted by id (checked below), so that lookups can halve the table.
constexpr StringEntry kStrings[] = {
    { IDS_DOC_TEMPLATE, "Vessaro\n\nVessaro\n\n\nZEL.Document\nZEL Document" },
    { 32761, "Create new client record\nNew Client" },
    { 32762, "Edit content of selected client record\nEdit Client" },
    { 32763, "Delete selected client record\nDelete Client" },
    { 32767, "Run new session of selected protocol\nRun Session" },
    { 32768, "View summary report of selected session\nSession Summary" },
    { 32770, "Edit selected protocol\nEdit Protocol" },
    { 32771, "Create new protocol\nNew Protocol" },
    { 32772, "Delete selected protocol\nDelete Protocol" },
    { 32774, "Quit the application\nExit" },
    { 32775, "View summary across all sessions of selected protocol\nProgress Summary" },
    { 32776, "Start current trial data recording\nRecord trial" },
    { 32778, "Stop current trial recording\nStop trial" },
    { 32780, "Enlarge current window or return it to normal size\nZoom" },
    { 32781, "Adjust scales of selected graph\nScales" },
    { 32790, "Return back to main mode menu\nBack to Main Mode" },
    { 32792, "Return back to main mode menu\nBack to Main Mode" },
    { 32794, "Display bar chart legend in a pop-up window\nLegend" },
    { 32800, "Set vatious system options\nOptions" },
    { 32801, "Set main window background color" },
    { 32802, "Set label text color" },
    { 32803, "Set plot surface color" },
    { 32804, "Display active document on screen as if it is printed on paper\nPrint preview" },
    { 32805, "Print the active document\nPrint" },
    { 32806, "Set color associated with HRT parameter" },
    { 32807, "Set color associated with GSR parameter" },
    { 32808, "Set color associated with TMP parameter" },
    { 32809, "Set color associated with Mean NN parameter" },
    { 32810, "Set color associated with SDNN parameter" },
    { 32811, "Set color associated with RMS-SD parameter" },
    { 32812, "Set color associated with HF parameter" },
    { 32813, "Set color associated with LF parameter" },
    { 32814, "Set color associated with VLF parameter" },
    { 32815, "Set color associated with Total Power parameter" },
    { 32816, "Set color associated with LF/HF Ratio parameter" },
    { 32817, "Set color associated with Norm LF parameter" },
    { 32818, "Set color associated with Norm HF parameter" },
    { 32820, "Set color associated with trial #1" },
    { 32821, "Set color associated with trial #2" },
    { 32822, "Set color associated with trial #3" },
    { 32823, "Set color associated with trial #4" },
    { 32824, "Set color associated with trial #5" },
    { 32825, "Set color associated with trial #6" },
    { 32826, "Set color associated with trial #7" },
    { 32827, "Set color associated with trial #8" },
    { 32828, "Set color associated with trial #9" },
    { 32829, "Set color associated with trial #10" },
    { 32830, "Allow displaying a trial selection dialog between session trials\nTrial Dialog" },
    { 32831, "Run questionnaire for initial (or before-session) data collection\nInitial questionnaire " },
    { 32832, "Run questionnaire for final (or after-session) data collection\nFinal questionnaire " },
    { 32833, "View both initial and final questionnaire data\nView questionnaire" },
    { 32834, "Return back to main mode menu\nBack to Main Mode" },
    { 32837, "Interpret data collected by the questionnaire\nInterpret" },
    { 32838, "Activate window selection mode\nSelect Window" },
    { 32839, "Activate page selection mode\nSelect Page" },
    { 32840, "Activate trial selection mode\nSelect Trial" },
    { 32841, "Activate parameter selection mode\nSelect Parameter" },
    { 32844, "Set various signal settings\nSignal Settings" },
    { 32845, "Restart current trial data recording\nRestart" },
    { 32847, "Select list of clients\nClient Mode" },
    { 32848, "Select list of protocols\nProtocol Mode" },
    { 32876, "Set color associated with power spectrum graph" },
    { 32909, "View summary report of last trial\nTrial Summary" },
    { 32910, "Return to online session mode\nBack to Online" },
    { 32915, "Find client record by the client name\nFind Client" },
    { 32916, "Move session data from one client record to another\nMove Session" },
    { 32917, "Enable or disable filtering list of protocols that are used for selected client\nFilter Protocols" },
    { 32918, "Enable or disable filtering list of clients that were tested with selected protocol\nFilter Clients" },
    { 32945, "Set amplitude scale of the selected graph" },
    { 32946, "Set scales associated with selected parameters" },
    { 32947, "Set time scale of the selected graph" },
    { 32948, "Change access password\nPassword" },
    { 32949, "Allow for printing report pages in full color mode\nFull color printing" },
    { 32952, "Put selected session to other database\nPut to Other Database" },
    { 32953, "Get session data from separate file\nGet from file" },
    { 32954, "Get selected session from other database\nGet from Other Database" },
    { 32955, "Save current database into compact backup file\nBackup data" },
    { 32956, "Restore database from compact backup file\nRestore database" },
    { 32957, "Defragment and compact database file\nCompact database" },
    { 32959, "Export session data into Excel data sheet format\nExport to Excel" },
    { 32961, "Edit heart rate data series\nEdit HR" },
    { 32962, "Save edited session data\nSave data" },
    { 32963, "Return back to main mode menu\nBack to Main Mode" },
    { 32967, "Edit trial notes\nTrial notes" },
    { 32968, "Select ECG device port\nDevice Port" },
    { 32972, "Display breath pacer\nBreath Pacer" },
    { 32975, "Expand time scale to fit whole record\nExpand Time" },
    { 32976, "Perform an automatic search for HR artifacts\nAuto Artifacts" },
    { 32977, "Shrink time scale for more details\nShrink Time" },
    { 32978, "Remove all HR artifact tags\nRemove Tags" },
    { 32984, "Return back to main mode menu\nBack to Main Mode" },
    { IDS_APP_TITLE, "Vessaro" },
    { IDS_IDLE_MESSAGE, "For Help, press F1" },
    { IDS_HELP_MODE_MESSAGE, "Select an object on which to get Help" },
    { IDS_RANGE_ABOVE_MAX, "Range more than max value !" },
    { IDS_RANGE_BELOW_MIN, "Range less than min value!" },
    { 57606, "Change the printer and printing options\nPrint Setup" },
    { 57607, "Print the active document\nPrint" },
    { 57664, "Display program information, version number and copyright\nAbout" },
    { 57665, "Quit the application\nExit" },
    { 57667, "List Help topics\nHelp Topics" },
    { 57669, "Display help for clicked on buttons, menus and windows\nHelp" },
    { 57670, "Display help for current task or command\nHelp" },
    { 59392, "Show or hide the toolbar\nToggle ToolBar" },
    { 59393, "Show or hide the status bar\nToggle StatusBar" },
    { IDS_NON_STANDARD_TEST, "Non standard ZEL test!" },
    { IDS_PROTOCOL_SAVED_AS_NEW, "Protocol is updated and will be saved as new !" },
    { IDS_ZERO_DATA_TRIALS, "Some trials contains zero data and can not be saved!" },
    { IDS_DELETE_CLIENT,
        "You are about to delete selected client record.\nAll data in this record will be lost! Proceed !?" },
    { IDS_DELETE_PROTOCOL,
        "You are about to delete selected protocol.\nAll data of this protocol  will be lost in all client records! "
        "Proceed !?" },
    { IDS_DELETE_SESSION,
        "You are about to delete selected session.\nAll data of this session  will be lost! Proceed !?" },
    { IDS_INVALID_PASSWORD, "Invalid user's password." },
    { IDS_PROTOCOL_NOT_SELECTED, "Protocol not selected." },
    { IDS_NO_SESSION_DATA, "No session data." },
    { IDS_QUEST_DURATION, "How long have you been having this problem? " },
    { IDS_QUEST_DONE_SO_FAR, "What things have you already done to deal with the problem, if any? " },
    { IDS_QUEST_SUD, "What is the SUD on this problem now? " },
    { IDS_QUEST_MEDICATIONS, "Are you taking any medications? " },
    { IDS_QUEST_PROBLEM, "What problem are you seeking help for on this visit? " },
    { IDS_SESSION_NOT_CHOSEN, "Session not choice." },
    { IDS_COMPANY_NAME, "ZEL Systems" },
    { IDS_CANNOT_DELETE_SESSION, "Cannot delete selected session!" },
    { IDS_NOT_SELECTED, "Protocol or client are not selected." },
    { IDS_TERMINATE_SESSION, "Are you sure to terminate current session?" },
    { IDS_SESSION_DELETED, "The selected session has been deleted!" },
    { IDS_NO_MEMORY, "Unable to allocate memory!" },
    { IDS_CANNOT_OPEN_DATABASE, "Unable to open or create database!" },
    { IDS_USER_DELETED, "The selected user record has been deleted!" },
    { IDS_CANNOT_DELETE_USER, "Cannot delete selected user record!" },
    { IDS_DEVELOPER_ACCESS, "Developer's access granted." },
    { IDS_USER_ACCESS, "User's access granted." },
    { IDS_PASSWORD_MISMATCH, "The password you typed don't match.Please type and confirm the password again." },
    { IDS_STOP_TRIAL, "Are you sure to stop trial ?" },
    { IDS_NO_AGE_OR_GENDER,
        "No GENDER and/or AGE information available for this client! References to normative data will be omitted!" },
};

// Being constexpr, this runs during compilation and costs nothing at run time. It compares
// neighbours only, which is enough: if each id is greater than the one before it, the whole array
// is ascending.
constexpr bool SortedById()
{
    // Starts at 1 because each step looks back at i - 1; starting at 0 would wrap the unsigned
    // index. The test uses >= and not >, so equal ids fail as well: 32805 followed by another
    // 32805 is refused, just as 32776 followed by 32775 is.
    for (size_t i = 1; i < std::size(kStrings); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    // Reached only when no neighbouring pair was equal or descending. A table of one row would
    // also end here, since the loop would have nothing to compare.
    return true;
}
// A row inserted in the wrong place stops the build here. Without this the binary search could
// miss rows that exist, and with a repeated id it would only ever find the first of them.
static_assert(SortedById(), "the string table is kept sorted by id, each id once");

} // namespace

// Returns the whole text, line breaks included, so this is the call for messages whose break
// belongs to the wording. The result is empty when the id has no row.
std::string_view LoadString(UINT id)
{
    // Finds the first row whose id is not less than the key, halving the range each time. The
    // lambda takes the row first and the key second, the order in which lower_bound calls it. For
    // 32764, which has no row, the result is the row of 32767.
    const auto it = std::lower_bound(
        std::begin(kStrings), std::end(kStrings), id, [](const StringEntry& e, UINT key) { return e.id < key; });
    // The end check must come first, because an id above the last row yields the end position,
    // which may not be read. The second check rejects a mere neighbour: 32764 landed on 32767, the
    // ids differ, and an empty view is returned.
    return it != std::end(kStrings) && it->id == id ? it->text : std::string_view();
}

// Gives the part before the first line break. The view is a slice of the longer literal, so no
// zero follows its last character; code that passes it on must use its size and not treat data()
// as a C string.
std::string_view CommandPrompt(UINT id)
{
    // Empty for an unknown id. The cut below copes with that: nothing is found, and a slice from
    // position 0 of an empty view is allowed and empty.
    const std::string_view s = LoadString(id);
    // Without a line break find returns npos, which substr limits to the length, so the whole text
    // is the prompt. Id 32801 gives its full sentence, while 32774 is cut at position 20 to "Quit
    // the application".
    return s.substr(0, s.find('\n'));
}

// Gives everything after the first line break, further breaks included. A command without a tip
// and an id without a row both give an empty view, so the caller cannot tell these two cases
// apart.
std::string_view CommandTip(UINT id)
{
    // Searches the table anew, independently of CommandPrompt, so the two can be called in either
    // order or alone.
    const std::string_view s = LoadString(id);
    // Only the first break counts, the same one at which CommandPrompt stops, so the two halves
    // never overlap.
    const size_t nl = s.find('\n');
    // The npos check is needed: npos + 1 wraps to 0, and the whole prompt would come back as the
    // tip. With a break at 20, as in 32774, the slice starts at 21 and gives "Exit". A break at
    // the very end would give a start equal to the length, which substr accepts and answers with
    // an empty view.
    return nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
}
