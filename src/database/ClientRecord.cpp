#include "database/ClientRecord.h"

#include <QDate>
#include <QLocale>
#include <charconv>
#include <cstdio>

namespace {

bool ParseNumber(const std::string& text, size_t from, size_t count, int& out)
{
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return std::from_chars(text.data() + from, text.data() + from + count, out).ec == std::errc();
}

} // namespace

std::string BirthdayToText(const COleDateTime& date)
{
    COleDateTime::Parts p{};
    if (!date.IsValid() || !date.GetParts(p))
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

COleDateTime BirthdayFromText(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    const bool iso = text.size() == 10 && text[4] == '-' && text[7] == '-' && ParseNumber(text, 0, 4, y) &&
                     ParseNumber(text, 5, 2, m) && ParseNumber(text, 8, 2, d);
    if (!iso && !text.empty()) {
        const QDate q = QLocale::system().toDate(QString::fromStdString(text), QLocale::ShortFormat);
        if (q.isValid()) {
            y = q.year();
            m = q.month();
            d = q.day();
        }
    }
    // A part out of range (or none read) marks the date invalid.
    COleDateTime date;
    date.SetDate(y, m, d);
    return date;
}
