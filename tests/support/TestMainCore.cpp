#include "support/TestSupport.h"

#include <QCoreApplication>
#include <clocale>
#include <gtest/gtest.h>

// For tests that need Qt's event loop (timers, processes) but no widgets.
int main(int argc, char** argv)
{
    PinTestEnvironment();
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    FailStrayCalls();
    return RUN_ALL_TESTS();
}
