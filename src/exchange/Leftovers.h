#pragma once
// What runs cut off by a kill leave in the working folder, put right when the program
// starts: a backup or restore half-way is finished or undone, the journals of the two
// databases are rolled back or removed, and the program's own temporaries go.
#include <string>

namespace Leftovers {

// Whether a file name without its six unique characters is that of one of the program's
// temporaries: the work files of exports, imports, backups, restores and the upgrade,
// the old files a swap keeps aside, the temporaries of files written whole, of the
// exchange file and of workbooks.
bool IsTemporaryStem(const std::string& stem);
// Whether a file name is that of one of the program's temporaries (a stem it accepts and
// six unique characters), or of the journal the engine keeps beside one.
bool IsTemporaryName(const std::string& name);

// In the working folder `folder`, where the databases `mainDb` and `ecgDb` are: the
// interrupted backup or restore first, then the journals, then the temporaries there and
// in its Archive that no process holds. Answers what the user is told (empty: nothing).
std::string Tidy(const std::string& folder, const std::string& mainDb, const std::string& ecgDb);

} // namespace Leftovers
