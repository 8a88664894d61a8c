#pragma once
// When commands are enabled and when their items are marked, as plain functions of the
// state (UiState). TB below is the screen indicator, PG the page of the screen.
#include "app/UiState.h"

namespace Rules {

bool Always(const UiState&);
bool Never(const UiState&);

// Named conditions shared by many commands.
// A client and a protocol are selected and no session is on the on-line screen.
bool Run(const UiState& s);
// The screen shows graphs: progress page 1, or summary pages 1 to 4.
bool Graph(const UiState& s);
// The selected graph takes scale changes.
bool Scalable(const UiState& s);
// No session on the on-line screen (TB is not 143).
bool Idle(const UiState& s);

// Print (32805, 57607) and print preview (32804): TB is 142, 150 or 153, and TB is 142
// or PG is 0.
bool Print(const UiState& s);
// Print direct (57608): TB is 150 or 142, and PG is 0.
bool PrintDirect(const UiState& s);
// The framework's print preview (57609): TB is 150, 153 or 142, and PG is 0.
bool PrintPreview(const UiState& s);

// Zoom (32780): the on-line screen, or summary pages 1 to 4; marked while zoomed.
bool Zoom(const UiState& s);
bool Zoomed(const UiState& s);

// The list screen's kinds: marked by the toolbar that is up.
bool ClientListShown(const UiState& s);
bool ProtocolListShown(const UiState& s);

bool ColorPrint(const UiState& s);
bool PermitFilter(const UiState& s);
bool FilterClients(const UiState& s);
bool FilterProtocols(const UiState& s);
bool ToolbarVisible(const UiState& s);
bool StatusBarVisible(const UiState& s);

// The Select modes window (0), page (1), trial (2) and parameter (3).
template <int Mode> bool SelectMode(const UiState& s)
{
    return s.selectMode == Mode;
}

} // namespace Rules
