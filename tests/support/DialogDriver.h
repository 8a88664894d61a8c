#pragma once
// Helpers that drive a dialog by the object names of its controls, for the tests of every
// folder that builds dialogs on CModalDialog (their runs are scripted with ScriptedPrompt).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

// Runs `act` on the top-level window of that name once it is shown, from the event loop
// of whatever runs meanwhile (a modal dialog's, say); after 20 s without it the test
// fails and the dialogs shown are rejected.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act, waited] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
        if (++*waited > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no window " << name.toStdString();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->reject();
        }
    });
    timer->start(20);
}
