#include "database/ClientRecord.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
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

// As the database compares aliases (the client dialog's check for a unique one): the
// letter case of A to Z ignored, every other byte as it is.
bool SameAlias(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool SameBirthday(const CClientRecord& a, const CClientRecord& b)
{
    if (!HasBirthday(a) || !HasBirthday(b))
        return HasBirthday(a) == HasBirthday(b);
    return BirthdayToText(a.Birthday) == BirthdayToText(b.Birthday);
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
    // The alias is the client's key, whatever the names say; a blank one is none.
    if (HasAlias(a) || HasAlias(b))
        return SameAlias(a.ClientId, b.ClientId);
    // Without one only the same person comes again.
    return SameText(a.FirstName, b.FirstName) && SameText(a.LastName, b.LastName) && SameBirthday(a, b);
}
