#pragma once
// A wait of the window tests for a value, failing the test case when it never comes (a
// wait for a condition is EXPECT_TRUE(QTest::qWaitFor(...)) << "what was awaited").
#include <QDebug>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

// Runs the event loop until `value()` equals `expected`, for at most `ms`; a value that
// never came fails the check and is shown beside the one awaited:
//     EXPECT_TRUE(Becomes([&] { return theApp.nAccessLevel; }, 1));
template <typename Value, typename T>
testing::AssertionResult Becomes(const Value& value, const T& expected, int ms = 5000)
{
    if (QTest::qWaitFor([&] { return value() == expected; }, ms))
        return testing::AssertionSuccess();
    QString shown;
    QDebug(&shown).nospace() << value() << " after " << ms << " ms, not " << expected;
    return testing::AssertionFailure() << "still " << shown.toStdString();
}
