#pragma once
// What runs cut off by a kill leave in the working folder, put right when the program
// starts: a backup or restore half-way is finished or undone, a compaction's copies go, the
// journals of the two databases are rolled back or removed, and the program's own
// temporaries go.
#include <set>
#include <string>

namespace Leftovers {

// Whether a file name is that of one of the program's temporaries, or of the journal the
// engine keeps beside one: only names the program forms (WorkNames), never a name a user
// may write ("Report.xlsx.backup"), nor one of the program's versions before the mark (such
// a leftover stays in place).
bool IsTemporaryName(const std::string& name);

// The names in `folder` of what a compaction cut off left: a copy ("cmpct.mdb",
// "cmpctecg.mdb") whose mark (PairFiles::CompactingMark) is beside it, its journal and the
// mark. A file of a copy's name without the mark is no compaction's and is not among them.
std::set<std::string> CompactionLeftovers(const std::string& folder);

// In the working folder `folder`, where the databases `mainDb` and `ecgDb` are: the
// interrupted backup or restore first (a restore only while no other instance has the pair
// open), and while none has, the copies a compaction cut off left there; then the journals,
// then the temporaries there and in its Archive that no process has open. Answers what the
// user is told (empty: nothing).
std::string Tidy(const std::string& folder, const std::string& mainDb, const std::string& ecgDb);

} // namespace Leftovers
