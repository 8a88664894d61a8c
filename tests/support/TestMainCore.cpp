#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>

// For tests that need Qt's event loop (timers, processes) but no widgets.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
