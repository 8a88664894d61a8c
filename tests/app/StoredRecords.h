#pragma once
// Records put straight into a database, for the tests of the started program.
#include "platform/OleDateTime.h"

#include <functional>
#include <string>
#include <vector>

class CECGDatabase;
class CFFDbase;

namespace Stored {

int Client(CFFDbase& db, const std::string& last, const std::string& first,
    COleDateTime birthday = COleDateTime(1970, 1, 2, 0, 0, 0));
// Trials "Trial 1", "Trial 2", ... of `seconds` each.
int Protocol(CFFDbase& db, const std::string& name, int trials, float seconds = 300.0f);
// Trials of those names, of `seconds` each.
int Protocol(CFFDbase& db, const std::string& name, const std::vector<std::string>& trials, float seconds = 300.0f);
int Session(CFFDbase& db, int client, int protocol, COleDateTime when);
// A trial row of `n` intervals of ms + 20 and ms - 20 by turns, started `trial` minutes
// after 10:00 on 1 May 2024.
void Trial(CFFDbase& db, int client, int protocol, int session, int trial, int n, float ms, float seconds = 300.0f);

// A backup of the pair that `fill` makes in `elsewhere` (a folder made for it): its path.
std::string BackupOf(const std::string& elsewhere, const std::function<void(CFFDbase&, CECGDatabase&)>& fill);

// The pair that `fill` makes in `elsewhere` (a folder made for it) is moved by hand over the
// databases that this instance has open in the working folder, as a user or another
// program may do. Another instance's restore of a backup of that pair is refused first
// (this one has the pair open); answers what that restore told.
std::string OtherPairMovedIn(
    const std::string& elsewhere, const std::function<void(CFFDbase&, CECGDatabase&)>& fill);

// An export file of another installation (a pair of its own in `folder`): `sessions`
// sessions of two trials of Ann Adams under "Rest", with a raw record of each trial when
// `raw`. Its path.
std::string ForeignExport(const std::string& folder, int sessions, bool raw = false);

} // namespace Stored
