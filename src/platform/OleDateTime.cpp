/*
 * Converts between the day count held in m_dt and calendar parts, Unix seconds and text.
 * SetDateTime checks the parts and builds the number. GetParts takes it apart again, and the
 * getters, Format, FormatLocale and ToUnixSeconds start from it, so a value it refuses has no
 * parts for them either. Both directions go through days from 1970-01-01, which the two civil-date
 * helpers count. Local time comes from the C library; the locale comes from Qt and is kept after
 * the first ask.
 */
#include "platform/OleDateTime.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <optional>
#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, so that a leap day falls at its end; January and
    // February count to the year before. 1970-01-01 becomes year 1969, day 306, and the sum in the
    // return line is 719468 - 719468 = 0.
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is shifted by 399 to round down,
    // which keeps yoe within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The reverse of DaysFromCivil, through the same 400-year eras of 146097 days and years that begin
// in March.
void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 is March, 9 December, 10 January. January and February
    // therefore go back by 9 and belong to the next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kOleEpochDays = -25569; // 1899-12-30 from 1970-01-01
constexpr double kMinDate = -657434.0;      // 0100-01-01
constexpr double kMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before the day because it indexes kDays.
    const bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                    day <= kDays[month - 1] + ((month == 2 && IsLeap(year)) ? 1 : 0) && hour >= 0 &&
                    hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    if (!ok) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpochDays;
    const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before day 0 the fraction is subtracted, since its size alone is the time of day: 1899-12-29
    // 06:00 is day -1 with 0.25, stored as -1.25, and GetParts reads 06:00 back.
    m_dt = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    m_status = valid;
    return 0;
}

bool COleDateTime::GetParts(Parts& p) const
{
    // The lower limit leaves a day to spare because a time of day takes the number further down:
    // noon of 0100-01-01 is -657434.5.
    if (m_status != valid || !std::isfinite(m_dt) || m_dt < kMinDate - 1 || m_dt > kMaxDate + 1)
        return false;
    double whole = std::trunc(m_dt);
    double frac = std::fabs(m_dt - whole);
    long long secs = std::llround(frac * 86400.0);
    long long days = static_cast<long long>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        days += (m_dt >= 0 ? 1 : -1);
    }
    CivilFromDays(days + kOleEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>((secs / 60) % 60);
    p.second = static_cast<int>(secs % 60);
    const long long unixDays = days + kOleEpochDays; // 1970-01-01 was a Thursday
    // Adding 7 keeps the remainder of a day before 1970 from being negative. Day 0 gives 4 + 1 =
    // 5, Thursday when Sunday is 1.
    p.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7) + 1;
    p.dayOfYear = static_cast<int>(unixDays - DaysFromCivil(p.year, 1, 1)) + 1;
    return true;
}

int COleDateTime::GetYear() const { Parts p; return GetParts(p) ? p.year : -1; }
int COleDateTime::GetMonth() const { Parts p; return GetParts(p) ? p.month : -1; }
int COleDateTime::GetDay() const { Parts p; return GetParts(p) ? p.day : -1; }
int COleDateTime::GetHour() const { Parts p; return GetParts(p) ? p.hour : -1; }
int COleDateTime::GetMinute() const { Parts p; return GetParts(p) ? p.minute : -1; }
int COleDateTime::GetSecond() const { Parts p; return GetParts(p) ? p.second : -1; }
int COleDateTime::GetDayOfWeek() const { Parts p; return GetParts(p) ? p.dayOfWeek : -1; }
int COleDateTime::GetDayOfYear() const { Parts p; return GetParts(p) ? p.dayOfYear : -1; }

std::string COleDateTime::Format(const char* format) const
{
    Parts p;
    if (!format || !GetParts(p))
        return m_status == invalid ? "Invalid DateTime" : "";
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek - 1;
    tm.tm_yday = p.dayOfYear - 1;
    tm.tm_isdst = -1;
    char buf[512];
    // strftime returns 0 when the text does not fit the buffer, so an overlong result comes back
    // empty.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

COleDateTime COleDateTime::FromUnixSeconds(double seconds)
{
    // Rounded down, so that -0.5 belongs to the second before 1970 and not to the one after.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    return COleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

COleDateTime COleDateTime::GetCurrentTime() { return FromUnixSeconds(Clock::Now()); }

double COleDateTime::ToUnixSeconds() const
{
    Parts p;
    if (!GetParts(p))
        return 0.0;
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // Leaves it to mktime to work out whether summer time holds at that moment.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

namespace {
std::optional<QLocale>& SystemLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}
} // namespace

void COleDateTime::TakeSystemLocale()
{
    // Filled once and kept, so a locale changed in the system later is not seen by this process.
    if (!SystemLocale())
        SystemLocale().emplace(QLocale::system());
}

std::string COleDateTime::FormatLocale() const
{
    Parts p{};
    if (m_status != valid || !GetParts(p))
        return {};
    TakeSystemLocale();
    const QLocale& locale = *SystemLocale();
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second);
    const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
    // Day 0 with a time, such as 0.5, shows the time alone; 0.0 itself has neither and falls
    // through to the date.
    const bool hasDate = std::floor(m_dt) != 0.0;
    QString text;
    if (hasDate && hasTime)
        text = locale.toString(QDateTime(date, time), QLocale::ShortFormat);
    else if (hasTime)
        text = locale.toString(time, QLocale::ShortFormat);
    else
        text = locale.toString(date, QLocale::ShortFormat);
    return text.toStdString();
}
