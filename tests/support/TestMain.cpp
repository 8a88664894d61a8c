/*
 * Runs the tests with environment and locale pinned, numbers keeping the C decimal point.
 */
#include "support/TestSupport.h"

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PinTestEnvironment();
    std::setlocale(LC_ALL, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    FailStrayCalls();
    return RUN_ALL_TESTS();
}
