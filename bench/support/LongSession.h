#pragma once
// The session of the display and report benchmarks: trials of synthetic beats read back as
// the session summary reads a stored session, with GSR and TMP at two values a second.
// The default colours and options of the program are set.
void MakeLongSession(int trials, int seconds);
// The progress summary's sessions: that many sessions of a protocol of that many trials,
// one a day.
void MakeProgressSessions(int sessions, int trials, int seconds);
void DropLongSession();
