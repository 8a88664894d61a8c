#pragma once
// Databases put in place of the open ones: by one's own restore, or by another instance of
// the program on the same folder, whose restore or compaction renames its new files over
// the old ones while this one still has them open. The pair is then opened again as at the
// start, and the screens follow it.
#include <string>

namespace DatabaseFollow {

// After a restore: the selection as the restored databases hold it, what the screens held
// of the databases as they were let go, the list screen up. A run in hand (one's own
// restore on the run's summary, or another instance's) keeps its screen and its data and
// is saved as a new session; where what the restored databases hold under its protocol's
// or client's key is not the run's own (the same trials, the same person), its protocol is
// saved as a new one and its client is chosen anew. Answers what the user is told of the
// run (empty: nothing).
std::string ShowRestoredDatabase();

// Before a command or a click of the list pane, on the window's own event loop (no dialog
// up, no command running): when another instance has put a file in place of the main
// database since it was opened (or removed it), both databases are opened again as at the
// start (a missing or empty file made anew, the raw records beside it kept aside) and the
// list pane fills itself anew. When the pair is another one (a restore: its mark changed;
// a database made anew; one that cannot be opened, and then none is open) the screens
// follow it (ShowRestoredDatabase) and the user is told what happened, once; a compacted
// file of the same pair changes nothing else. TRUE when the screens changed (not for a run
// in hand, which keeps its screen): the step that asked is not taken.
bool FollowReplacedFiles();

} // namespace DatabaseFollow
