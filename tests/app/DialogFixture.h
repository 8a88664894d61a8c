#pragma once
// The application objects with a fresh database in a temporary working folder, for the
// tests of the record and settings dialogs; and the helpers that drive a dialog by the
// object names of its controls.
#include "app/AppState.h"
#include "app/ModalDialog.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The control of that object name; the test fails when there is none.
template <typename T> T* Control(QWidget* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(name);
    EXPECT_TRUE(w) << "no control " << name;
    return w;
}

// Clicks the button (a disabled one is not clicked); false when it was disabled.
inline bool Click(QWidget* dialog, const char* name)
{
    auto* b = Control<QAbstractButton>(dialog, name);
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

// A scripted dialog's handler gets the QDialog; its answer is the dialog's result.
inline int ResultOf(QDialog* dialog)
{
    return dialog->result();
}
inline QDialog* AsDialog(void* p)
{
    return static_cast<QDialog*>(p);
}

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

    TempFolder dir;
    ScriptedPrompt prompt;
};
