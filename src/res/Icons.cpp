// The drawings of the toolbar buttons and icon resources (SVG, compiled in as Qt
// resources under :/icons).
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QtGlobal>
#include <algorithm>
#include <iterator>

namespace {

// Maps command and resource ids to the compiled-in SVG drawings and makes those drawings available
// to Qt. IconPath looks an id up in one constant table and builds a resource path from the name
// found there. InitResources registers the drawings and belongs before the first use of such a
// path; the lookup itself does not depend on it.
struct IconEntry {
    UINT id;
    const char* file;
};

// The names carry neither folder nor extension, as IconPath adds both. Several ids may share a
// drawing, as the back buttons do, but an id should stand here once, because the search stops at
// the first match.
constexpr IconEntry kIcons[] = {
    { IDR_MAINFRAME, "app" },
    { IDB_RECORD_INDICATOR, "record-indicator" },
    { IDB_PROFILE, "profile" },
    { IDI_LIST_OTHER, "list-other" },
    { IDI_LIST_CLIENT, "list-client" },
    { IDI_LIST_PROTOCOL, "list-protocol" },
    { IDI_TRIAL_STORED_LARGE, "trial-stored" },
    { IDI_TRIAL_STORED, "trial-stored" },
    { IDI_TRIAL_PENDING, "trial-pending" },
    { IDI_TRIAL_PENDING_LARGE, "trial-pending" },
    { IDI_TRIAL_EMPTY, "trial-empty" },
    { IDI_TRIAL_EMPTY_LARGE, "trial-empty" },
    { ID_CLIENT_NEW, "client-new" },
    { ID_CLIENT_EDIT, "client-edit" },
    { ID_CLIENT_DELETE, "client-delete" },
    { ID_MODE_RUN_SESSION, "run" },
    { ID_MODE_SESSION_SUMMARY, "summary" },
    { ID_PROTOCOL_EDIT, "protocol-edit" },
    { ID_PROTOCOL_NEW, "protocol-new" },
    { ID_PROTOCOL_DELETE, "protocol-delete" },
    { ID_TOOLBAR_EXIT, "exit" },
    { ID_MODE_PROGRESS_SUMMARY, "progress" },
    { ID_COMMAND_START_TRIAL, "record" },
    { ID_COMMAND_STOP_TRIAL, "stop" },
    { ID_COMMAND_ZOOM, "zoom" },
    { ID_COMMAND_ADJUST_SCALES, "scales" },
    { ID_MODE_BACK_TO_MAIN, "back" },
    { ID_BACK_TO_MAIN, "back" },
    { ID_VIEW_LEGEND, "legend" },
    { ID_MODE_PRINT, "print" },
    { ID_QUESTIONNAIRE_INITIAL, "quest-initial" },
    { ID_QUESTIONNAIRE_FINAL, "quest-final" },
    { ID_QUESTIONNAIRE_VIEW, "quest-view" },
    { ID_QUESTIONNAIRE_BACK, "back" },
    { ID_COMMAND_RESTART_TRIAL, "restart" },
    { ID_MODE_CLIENT, "client-mode" },
    { ID_MODE_PROTOCOL, "protocol-mode" },
    { ID_MODE_TRIAL_SUMMARY, "trial-summary" },
    { ID_MODE_BACK_TO_RUN_SESSION, "back-online" },
    { ID_MODE_EDIT_HR_DATA, "edit-hr" },
    { ID_HREDIT_SAVE, "save" },
    { ID_HREDIT_BACK, "back" },
    { ID_COMMAND_EDIT_TRIAL_NOTES, "notes" },
    { ID_ONLINE_END_SESSION, "end-session" },
    { ID_COMMAND_EXPAND_TIME_SCALE, "expand-time" },
    { ID_COMMAND_DETECT_ARTIFACTS, "artifacts" },
    { ID_COMMAND_SHRINK_TIME_SCALE, "shrink-time" },
    { ID_COMMAND_REMOVE_ARTIFACT_TAGS, "remove-tags" },
    { ID_STATISTICS_BACK, "back" },
    { ID_CONTEXT_HELP, "help-context" },
};

} // namespace

// ID_CLIENT_NEW, for example, gives ":/icons/client-new.svg". An id without an entry gives an
// empty string, which callers have to expect; whether the drawing exists is not checked.
std::string IconPath(UINT id)
{
    const auto it = std::find_if(std::begin(kIcons), std::end(kIcons), [id](const IconEntry& e) { return e.id == id; });
    return it == std::end(kIcons) ? std::string() : std::string(":/icons/") + it->file + ".svg";
}

// Q_INIT_RESOURCE may not stand inside a namespace.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

void InitResources()
{
    // The comma expression runs the registration while the static is initialised, so repeated
    // calls register once, and C++ makes concurrent first calls wait for it.
    static const bool done = (InitIconResources(), true);
    (void)done;
}
