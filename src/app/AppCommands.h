#pragma once
// The commands of the application's workflow: modes and summaries, the session run, the
// settings and colours, the heart-rate edit screen, the breath pacer, database and
// exchange, clients, protocols, questionnaires and the about box.
class CCommandTable;
class CMainFrame;

void RegisterAppCommands(CCommandTable& table, CMainFrame& frame);

// The breath-pacer library has closed its window (the frame's message WM_USER+1000).
inline constexpr unsigned kPacerClosedMessage = 0x0400 + 1000;
