#pragma once
// The state that decides whether a command is enabled and whether its item is marked:
// a snapshot of the application object and of the objects reached from it. The rules
// are plain functions of it, so they are tested without windows.
#include "platform/WinTypes.h"

struct UiState {
    // Screen
    WORD toolbarId = 0; // the screen indicator nToolbarId
    int viewMode = 0;
    int page = 0;     // CZelApp::GetScreenPage
    int listKind = 0; // the list pane lists 0 clients, 1 protocols

    // Selection
    bool clientSelected = false;
    bool protocolSelected = false;
    bool sessionSelected = false;
    int clientRecId = 0;   // of curClient
    int protocolRecId = 0; // of curProtocol

    // Run state
    bool sessionRunning = false; // from the session start until its end, on any screen
    bool trialEnded = true;
    bool summaryFromRun = false;
    bool sessionFinished = false;
    bool recording = false;
    int trialSlots = 0;     // slots of the session data
    bool trialHeld = false; // the session data hold at least one trial

    int accessLevel = 0;

    // Options and toggles
    bool trialDialog = false;
    bool colorPrint = false;
    bool permitFilter = false;
    bool filterClients = false;
    bool filterProtocols = false;
    bool askPassword = false;
    bool zoomed = false;
    int selectMode = 0;
    bool legendOpen = false;
    int selGraph = 0;
    int selGraphScale = 0;
    bool selGraphScalable = true;
    bool pacerAvailable = false;

    // Heart-rate edit screen
    bool hrModified = false;
    bool hrCanExpand = false;
    bool hrCanShrink = false;

    // Device
    int deviceType = 0;
    bool calibrationPending = false;

    // Frame
    bool toolbarVisible = true;
    bool statusBarVisible = true;
};

// The state as it is now.
UiState CurrentUiState();
