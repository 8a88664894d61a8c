#pragma once
// Helpers that drive a dialog by the object names of its controls, for the tests of every
// folder that builds dialogs on CModalDialog (their runs are scripted with ScriptedPrompt).
#include <QAbstractButton>
#include <QDialog>
#include <gtest/gtest.h>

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
