/*
 * Checks date values in both directions between calendar parts and the day count from 30 December
 * 1899, then invalid input, formatting and the current time. The last test replaces the clock, so
 * its result does not depend on when it runs.
 */
#include "platform/Clock.h"
#include "platform/OleDateTime.h"

#include <gtest/gtest.h>

TEST(OleDateTime, KnownDates)
{
    struct Case { int y, mo, d, h, mi, s; double ole; };
    // The fraction is the time of day and counts away from zero even for negative values: -1.25 is
    // day -1, 29 December, plus a quarter of a day, 06:00.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1970, 1, 1, 0, 0, 0, 25569.0},
        {1990, 1, 1, 0, 0, 0, 32874.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {2026, 12, 18, 9, 30, 15, 46374.0 + (9 * 3600 + 30 * 60 + 15) / 86400.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
    };
    for (const Case& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(t.IsValid());
        // The tolerance is in days, so 1e-9 is under a tenth of a millisecond.
        EXPECT_NEAR(t.m_dt, c.ole, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        COleDateTime back(c.ole);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
    }
}

TEST(OleDateTime, InvalidPartsAndValues)
{
    EXPECT_FALSE(COleDateTime(2023, 2, 29, 0, 0, 0).IsValid());
    EXPECT_TRUE(COleDateTime(2024, 2, 29, 0, 0, 0).IsValid());
    // Year 100, the last case above, is the earliest accepted.
    EXPECT_FALSE(COleDateTime(99, 1, 1, 0, 0, 0).IsValid());
    EXPECT_FALSE(COleDateTime(2020, 1, 1, 24, 0, 0).IsValid());
    COleDateTime nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.GetYear(), -1);
    EXPECT_EQ(nan.Format("%Y"), "");
    COleDateTime huge(1e300);
    EXPECT_EQ(huge.Format("%Y"), "");
}

TEST(OleDateTime, FormatsWithStrftimeCodes)
{
    COleDateTime t(2026, 3, 5, 7, 8, 9);
    EXPECT_EQ(t.Format("%d/%m/%Y %H:%M:%S"), "05/03/2026 07:08:09");
    // Days count from Sunday as 1.
    EXPECT_EQ(t.GetDayOfWeek(), 5);   // a Thursday
    // 31 + 28 + 5 = 64.
    EXPECT_EQ(t.GetDayOfYear(), 64);
}

TEST(OleDateTime, CurrentTimeComesFromTheClock)
{
    ManualClock clock(0.0);   // 1970-01-01 00:00:00 UTC; the tests run in UTC
    ScopedClock use(&clock);
    EXPECT_DOUBLE_EQ(COleDateTime::GetCurrentTime().m_dt, 25569.0);
    clock.AdvanceMs(3600 * 1000);
    EXPECT_EQ(COleDateTime::GetCurrentTime().GetHour(), 1);
}
