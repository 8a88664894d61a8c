#pragma once
// Temporaries that a run cut off by a kill left behind: files of a unique name (a stem and
// the six letters or digits that mkstemp gives) that no process has open any more.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace StaleFiles {

// A temporary untouched for less than this is taken to be still in use.
constexpr time_t kQuietSeconds = 10;

// Whether `name` ends in the six letters or digits of a unique name; `stem` gets the rest.
bool SplitUniqueName(const std::string& name, std::string& stem);

// Whether some process (of those this user may look into) has the file open.
bool HeldOpen(const std::string& path);

// Removes, in `folder` (not below it, and not at all when `folder` is a symbolic link), the
// files whose name `ours` accepts that are plain files of this user (never a link), have
// not been changed for `quietSeconds` and are open in no process. Answers the names removed.
std::vector<std::string> Remove(const std::string& folder, const std::function<bool(const std::string&)>& ours,
    time_t quietSeconds = kQuietSeconds);

} // namespace StaleFiles
