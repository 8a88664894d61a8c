#pragma once
// What the windows and commands ask of the run of a session beyond the application
// object's own operations.
class IAcquisitionHost;

// The acquisition window's calls upward (restart, status text, calibration window).
IAcquisitionHost& RunAcquisitionHost();

// The run holds a trial not saved yet, or a trial's clock runs: the program may not close.
bool RunHoldsUnsavedData();

// A trial of the run holds a result (its heart rate is not 0).
bool RunHoldsResult();
// The last end of a run saved it (rather than discarding it).
bool RunWasSaved();

// The run of a session is over (saved, discarded or ended with its summary): its flags
// are cleared and the desktop's screen saver is allowed again.
void FinishRun();
