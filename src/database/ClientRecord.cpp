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

bool SameText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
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

bool HasBirthday(const CClientRecord& client)
{
    const std::string text = BirthdayToText(client.Birthday);
    return !text.empty() && text != BirthdayToText(COleDateTime(0.0));
}

bool IsSameClient(const CClientRecord& a, const CClientRecord& b)
{
    if (a.ClientId.find_first_not_of(' ') == std::string::npos)
        return false;
    if (!SameText(a.ClientId, b.ClientId) || !SameText(a.FirstName, b.FirstName) || !SameText(a.LastName, b.LastName))
        return false;
    return !HasBirthday(a) || !HasBirthday(b) || BirthdayToText(a.Birthday) == BirthdayToText(b.Birthday);
}
