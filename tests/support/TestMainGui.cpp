/*
 * Runs the widget tests under a QApplication, created only after the environment names the Qt
 * platform it loads.
 */
#include "support/TestSupport.h"

#include <QApplication>
#include <QStandardPaths>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PinTestEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    FailStrayCalls();
    return RUN_ALL_TESTS();
}
