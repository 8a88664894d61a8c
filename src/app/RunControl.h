#pragma once
// What the windows and commands ask of the run of a session beyond the application
// object's own operations.
class COleDateTime;
class IAcquisitionHost;

// The acquisition window's calls upward (restart, status text, calibration window).
IAcquisitionHost& RunAcquisitionHost();

// The run holds a trial not saved yet, or a trial's clock runs: the program may not close.
bool RunHoldsUnsavedData();

// A trial of the run holds a result (its heart rate is not 0).
bool RunHoldsResult();
// The last end of a run saved it (rather than discarding it).
bool RunWasSaved();
// The run's own date, which its save stores: the start of the first trial it holds;
// false while it holds none.
bool RunSessionDate(COleDateTime& date);

// The run of a session is over (saved, discarded or ended with its summary): its flags
// are cleared and the desktop's screen saver is allowed again.
void FinishRun();

// The end of the desktop session while a run is in hand, with nobody to answer: the run
// ends as its end and Quit would end it, without asking. The running trial ends as a
// trial ends (kept with enough beats while recording); a run that holds a result is saved
// for its client and kept open, so that it can be continued or finished; the rest goes.
// What there is to say is told as the prompts are (standard error, once withdrawn).
void EndRunUnattended();
