#pragma once
// What the application's windows and workflow ask of the owned objects, in one place.
#include <string>

// Creates the owned objects of theApp in their order of construction; main() calls it
// once the QApplication exists.
void CreateAppObjects();
// Writes ZEL.CFG while everything it reads still exists, then destroys the owned
// objects in the reverse order.
void DestroyAppObjects();

namespace AppState {
// The session in hand holds trial 0 / any trial.
bool Trial0Stored();
bool AnyTrialStored();
// Stores the current client's graph settings.
void SaveClientGraphSettings();
// The main database's full path.
std::string DatabasePath();
} // namespace AppState
