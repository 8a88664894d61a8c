#include "database/PairMark.h"

#include "database/SqlDatabase.h"
#include "platform/Files.h"

#include <cstring>
#include <random>

namespace PairMark {

namespace {
// The database header: its text, and where the user version stands (big-endian).
constexpr char kHeaderText[] = "SQLite format 3";
constexpr size_t kUserVersionAt = 60;
constexpr size_t kHeaderBytes = kUserVersionAt + 4;
} // namespace

int32_t New()
{
    std::random_device random;
    std::uniform_int_distribution<int32_t> any(1, INT32_MAX);
    return any(random);
}

int32_t Of(CSqlDatabase& db, const std::string& schema)
{
    CSqlStatement s = db.Prepare("PRAGMA " + schema + ".user_version");
    return s && s.Step() == CSqlStatement::Row ? static_cast<int32_t>(s.Int(0)) : 0;
}

bool Set(CSqlDatabase& db, int32_t mark, const std::string& schema)
{
    return db.Exec("PRAGMA " + schema + ".user_version = " + std::to_string(mark));
}

bool InHeader(const uint8_t* head, size_t size, int32_t& mark)
{
    // sizeof counts the closing zero, so all 16 bytes of the header's text must match.
    if (size < kHeaderBytes || std::memcmp(head, kHeaderText, sizeof kHeaderText) != 0)
        return false;
    uint32_t value = 0;
    // The highest byte comes first: 00 00 01 02 gives 258.
    for (size_t i = kUserVersionAt; i < kHeaderBytes; ++i)
        value = (value << 8) | head[i];
    mark = static_cast<int32_t>(value);
    return true;
}

bool InFile(const std::string& path, int32_t& mark)
{
    Bytes head;
    return Files::Read(path, head, kHeaderBytes) && InHeader(head.data(), head.size(), mark);
}

} // namespace PairMark
