#pragma once
// The one way a file of the pair (the main database or its ECG database) is replaced or
// renamed, and the one rewrite of a file of the pair without its free space that both
// compactions run: each takes the pair alone (CPairAlone) as its argument, so that no
// replacement can forget it, and a file another instance has open is never renamed over.
#include <string>

class CPairAlone;
class IProgress;

namespace PairFiles {

// The compactions' copies, beside the files they take the place of.
inline constexpr const char kCompactedMain[] = "cmpct.mdb";
inline constexpr const char kCompactedEcg[] = "cmpctecg.mdb";

// The mark a compaction leaves beside its copy `copy` (a path) from before the copy is made
// until it has taken the file's place or gone: a copy with its mark beside it is one a
// compaction cut off left; a file of the copy's name without one (a database someone named
// so) is no copy.
std::string CompactingMark(const std::string& copy);

enum class Over { Replace, Never };

// Renames `from` to `to`, one of them a file of the pair `alone` has, and makes the change
// durable (the folder is flushed). With Over::Never a file at `to` is never replaced (errno
// EEXIST). False, `why` (when given) saying why and errno set, when `alone` was refused or
// the rename failed.
bool Rename(const CPairAlone& alone, const std::string& from, const std::string& to, std::string* why = nullptr,
    Over over = Over::Replace);

// What Compact came to.
enum class Rewritten {
    Done,      // the copy took the file's place
    Failed,    // the engine could not rewrite it (`why`); nothing changed
    NotMoved,  // the copy could not take its place (`why`); it stays under its own name
    Cancelled, // the progress's Cancel stopped the rewrite; nothing changed
};

// The file at `path` (through a link, in the place of the file it leads to: the link stays)
// rewritten without its free space into the copy `copyName` beside that file, which then
// takes its place (Rename). Runs on files alone, so it may run apart (IProgress::RunApart,
// `apart` its progress there, whose Cancel stops the rewrite); with `stepBetween`, one step
// of `apart` between the rewrite and the rename. The copy's mark (CompactingMark) stays
// only while the copy may.
Rewritten Compact(const CPairAlone& alone, const std::string& path, const char* copyName, IProgress& apart,
    std::string& why, bool stepBetween = false);

} // namespace PairFiles
