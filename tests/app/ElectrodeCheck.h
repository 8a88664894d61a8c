#pragma once
// The electrode check of the impedance library as a user answers it: its window among
// the top-level windows, its OK and Cancel buttons.
#include "app/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <functional>

// Waits, processing events, until `done` holds or `ms` have passed; whether it holds.
inline bool Eventually(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The electrode check's window while it is up, else null.
inline QWidget* ElectrodeCheckWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ImpedanceWindow" && w->isVisible())
            return w;
    return nullptr;
}

// Clicks the check's "ok" or "cancel" and lets its answer reach the frame, which unloads
// the library; false when no check was up or its answer did not come.
inline bool AnswerElectrodeCheck(CMainFrame& frame, const char* button)
{
    if (!Eventually([] { return ElectrodeCheckWindow() != nullptr; }))
        return false;
    auto* b = ElectrodeCheckWindow()->findChild<QPushButton*>(button);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return Eventually([&frame] { return ElectrodeCheckWindow() == nullptr && !frame.hImpedanceDll.IsLoaded(); });
}
