#pragma once
// The commands of the frame, the view and its screens: list kinds, printing, zoom,
// stepping, the Select modes, the toolbar and status bar, the filters, help and exit.
class CCommandTable;
class CMainFrame;

void RegisterFrameCommands(CCommandTable& table, CMainFrame& frame);
