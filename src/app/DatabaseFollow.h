#pragma once
// Databases put in place of the open ones: by one's own restore, or by other means (moved or
// copied in by hand, another program) while this instance has them open; another instance
// of the program never replaces a file of a pair open here. The pair is then opened again
// as at the start, and the screens follow it.
#include <string>

namespace DatabaseFollow {

// After a restore: the selection as the restored databases hold it, what the screens held
// of the databases as they were let go, the list screen up. A run in hand (one's own
// restore on the run's summary, or other databases put in place) keeps its screen and its
// data and is saved as a new session; where what the restored databases hold under its
// protocol's or client's key is not the run's own (the same trials, the same person), its
// protocol is saved as a new one and its client is chosen anew. Answers what the user is
// told of the run (empty: nothing).
std::string ShowRestoredDatabase();

// Before a command or a click of the list pane, on the window's own event loop (no dialog
// up, no command running): when a file has been put in place of the main database since
// it was opened (or it was removed), by hand or by another program, both databases are
// opened again as at the start (a missing or empty file made anew, the raw records beside
// it kept aside) and the list pane fills itself anew. When the pair is another one (its
// mark changed; a database made anew; one that cannot be opened, and then none is open)
// the screens follow it (ShowRestoredDatabase) and the user is told what happened, once; a
// copy of the same pair changes nothing else. TRUE when the screens changed (not for a run
// in hand, which keeps its screen): the step that asked is not taken.
bool FollowReplacedFiles();

} // namespace DatabaseFollow
