#pragma once
// The application objects with a fresh database in a temporary working folder, for the
// tests of the record and settings dialogs.
#include "app/AppState.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "platform/gui/ModalDialog.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class CECGCheck;

class RecordsFixture : public ::testing::Test {
public:
    RecordsFixture();
    ~RecordsFixture() override;

    CFFDbase& Db() { return *theApp.Database; }
    int AddClient(const std::string& last, const std::string& first, const std::string& alias = "");
    // Trials named "T1", "T2", ... of the durations given.
    int AddProtocol(const std::string& name, const std::vector<float>& durations);
    int AddSession(int client, int protocol, COleDateTime when, bool keptOpen = false);
    // The stored protocol (empty when there is none).
    CProtocolRecord Protocol(int id);
    std::vector<ProtocolListItem> Protocols();
    // Client and protocol become the application's current ones.
    void Select(int client, int protocol);
    // The edit screen holds the raw record of trial 0 of a run (500 samples), and the
    // session data the trial, as after a recorded trial.
    CECGCheck& HoldRunRecordOnEditScreen();

    TempFolder dir;
    ScriptedPrompt prompt;
};
