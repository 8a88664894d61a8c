#pragma once
// The session of the display and report benchmarks: trials of synthetic beats read back as
// the session summary reads a stored session, with GSR and TMP at two values a second.
// The default colours and options of the program are set.
void MakeLongSession(int trials, int seconds);
void DropLongSession();
