#pragma once
// A date and time held as an OLE automation date: days since 1899-12-30 as a double,
// the fraction being the time of day (for dates before the epoch the fraction counts
// forward from the start of the day, as the stored values have it).
#include <string>

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(double date) : m_dt(date) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // Local wall time now (through the injectable clock).
    static COleDateTime GetCurrentTime();
    // Local time of a moment given in seconds since 1970 UTC.
    static COleDateTime FromUnixSeconds(double seconds);

    // Sets the status to invalid when a part is out of range (year 100..9999).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const;   // 1 .. 366

    // strftime codes on the value's own parts; empty for a null or invalid value.
    std::string Format(const char* format) const;
    // The date and time in the user's locale, short form: the date alone when the time is
    // midnight, the time alone on day 0; empty for a null or invalid value.
    std::string FormatLocale() const;
    // The user's locale asked of the system once, as the program starts (FormatLocale asks
    // it then at the latest): the library keeps it under a lock of its own, which a failed
    // allocation on the first ask inside a job would leave taken, and the next ask would
    // wait for ever.
    static void TakeSystemLocale();
    // Seconds since 1970 UTC of this value taken as local time.
    double ToUnixSeconds() const;

    bool operator==(const COleDateTime& o) const { return m_dt == o.m_dt && m_status == o.m_status; }
    bool operator<(const COleDateTime& o) const { return m_dt < o.m_dt; }
    bool operator>(const COleDateTime& o) const { return m_dt > o.m_dt; }
    bool operator<=(const COleDateTime& o) const { return m_dt <= o.m_dt; }
    bool operator>=(const COleDateTime& o) const { return m_dt >= o.m_dt; }
    // Difference in days.
    double operator-(const COleDateTime& o) const { return m_dt - o.m_dt; }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

    struct Parts {
        int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
    };
    // False when the value cannot be broken down (not finite, outside years 100..9999).
    bool GetParts(Parts& parts) const;
};
