#pragma once
// The mark the two databases of one pair carry: the header's user version, a number
// nothing else uses. A pair gets one of its own when it is made, and so do both files of a
// backup and the two databases a restore puts in place, so that files of two pairs are
// never taken for one; a pair of an earlier version, which carries 0, gets one at a start
// (CECGDatabase::MatchMain).
#include <cstddef>
#include <cstdint>
#include <string>

class CSqlDatabase;

namespace PairMark {

// A new mark, never 0.
int32_t New();
// The mark of the open database (or of the one attached to it under `schema`); 0 when it
// has none or it cannot be read.
int32_t Of(CSqlDatabase& db, const std::string& schema = "main");
// Of the open database, or of the one attached to it under `schema`; FALSE when the
// engine refused (its LastError() says why).
bool Set(CSqlDatabase& db, int32_t mark, const std::string& schema = "main");
// The mark in the header at the start of a database file (`head`, `size` bytes of it);
// false when they are not the start of a database.
bool InHeader(const uint8_t* head, size_t size, int32_t& mark);
// The mark in the header of the database file at `path`, read without opening it as a
// database; false when it is none.
bool InFile(const std::string& path, int32_t& mark);

} // namespace PairMark
