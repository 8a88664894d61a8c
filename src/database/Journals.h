#pragma once
// What a write cut off by a kill leaves beside the database files: journals and the
// super-journal of a write across attached files.
#include <string>
#include <vector>

namespace Journals {

// For the files of one pair (either may be missing): a hot journal is rolled back; a
// journal left with nothing to roll back is removed while this run holds the file's write
// lock; and the super-journals named after the files go once neither file has a journal.
// A file that another connection is writing keeps its journals.
void Tidy(const std::vector<std::string>& databases);

// The super-journals of `database` in its folder ("zel.mdb-mj" and eight hex digits).
std::vector<std::string> SuperJournalsOf(const std::string& database);

} // namespace Journals
