/*
 * Each rule answers from the UiState it is given and nothing else: it keeps no state and changes
 * none, so the same state gives the same answer. The screen rules combine the toolbar id, which
 * tells the screen, with the page on it; the others hand back a single flag. All share the
 * signature of CommandRule, so they can stand in a command's entry as its enabling or marking
 * rule.
 */
#include "app/CommandRules.h"

#include "res/ResourceIds.h"

#include <initializer_list>

namespace Rules {

namespace {
bool ToolbarIs(const UiState& s, std::initializer_list<WORD> ids)
{
    for (WORD id : ids)
        if (s.toolbarId == id)
            return true;
    return false;
}
bool SummaryGraphPage(const UiState& s)
{
    // Both ends count: pages 1 and 4 pass, pages 0 and 5 do not.
    return s.toolbarId == IDR_SUMMARY_TOOLBAR && s.page >= 1 && s.page <= 4;
}
} // namespace

bool Always(const UiState&)
{
    return true;
}
bool Never(const UiState&)
{
    return false;
}

bool Run(const UiState& s)
{
    return s.protocolSelected && s.clientSelected && s.toolbarId != IDR_ONLINE_TOOLBAR;
}

bool Graph(const UiState& s)
{
    return (s.toolbarId == IDR_PROGRESS_TOOLBAR && s.page == 1) || SummaryGraphPage(s);
}

bool Scalable(const UiState& s)
{
    // selGraphScalable is asked on the summary alone; progress page 1 and the on-line screen pass
    // whatever it holds.
    return (s.toolbarId == IDR_PROGRESS_TOOLBAR && s.page == 1) || s.toolbarId == IDR_ONLINE_TOOLBAR
        || (SummaryGraphPage(s) && s.selGraphScalable);
}

bool Idle(const UiState& s)
{
    return s.toolbarId != IDR_ONLINE_TOOLBAR;
}

bool Print(const UiState& s)
{
    // The summary passes on any page, the other two on page 0 alone: summary page 3 passes,
    // progress page 1 does not.
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_QUESTION_TOOLBAR, IDR_SUMMARY_TOOLBAR })
        && (s.page == 0 || s.toolbarId == IDR_SUMMARY_TOOLBAR);
}

bool PrintDirect(const UiState& s)
{
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_SUMMARY_TOOLBAR }) && s.page == 0;
}

bool PrintPreview(const UiState& s)
{
    return ToolbarIs(s, { IDR_PROGRESS_TOOLBAR, IDR_QUESTION_TOOLBAR, IDR_SUMMARY_TOOLBAR }) && s.page == 0;
}

bool Zoom(const UiState& s)
{
    // Progress page 1 is a graph, yet it does not pass here.
    return s.toolbarId == IDR_ONLINE_TOOLBAR || SummaryGraphPage(s);
}
bool Zoomed(const UiState& s)
{
    return s.zoomed;
}

bool ClientListShown(const UiState& s)
{
    return s.toolbarId == IDR_CLIENT_TOOLBAR;
}
bool ProtocolListShown(const UiState& s)
{
    return s.toolbarId == IDR_PROTOCOL_TOOLBAR;
}

bool ColorPrint(const UiState& s)
{
    return s.colorPrint;
}
bool PermitFilter(const UiState& s)
{
    return s.permitFilter;
}
bool FilterClients(const UiState& s)
{
    return s.filterClients;
}
bool FilterProtocols(const UiState& s)
{
    return s.filterProtocols;
}
bool ToolbarVisible(const UiState& s)
{
    return s.toolbarVisible;
}
bool StatusBarVisible(const UiState& s)
{
    return s.statusBarVisible;
}

} // namespace Rules
