#pragma once
// Tracing, always on: three plain-text logs of the working folder that tell what the
// program did last. Debug.log gets a numbered line before each traced step, DebugText.log
// free text lines, ZelDebug.txt the analysis lines of the group statistics. Debug.log and
// DebugText.log are opened, appended and closed on every call, so the last line before a
// crash is on disk; the first line of a run recreates each with the date. A log that
// cannot be written is passed over (a link or a special file at its name is said once on
// standard error). Window's thread only.
#include "platform/WinTypes.h"

#include <cstdio>
#include <string>

namespace Trace {

// Stores the code as the last checkpoint (in full) and appends "Code %d\n" to Debug.log.
void Checkpoint(int code);
// Stores the low 16 bits of the code as the last checkpoint and returns them; no line.
int SetCode(int code);
// The last checkpoint code, which the fatal-error box shows.
int Code();

// Appends the text to DebugText.log as it stands (callers end it with "\n").
void Text(const std::string& text);
// Text() for a destructor: nothing is allocated and nothing thrown; a log that cannot be
// had is passed over without a word.
void QuietText(const char* text) noexcept;

// ZelDebug.txt, created (emptied) with the time as its first line; one that is open is
// closed first.
void OpenStatisticsLog();
void CloseStatisticsLog();
// Appends the text and a line feed while the log is meant to be open; false when it is
// and the line could not be written (after the close, too).
bool StatisticsLine(const std::string& text);

// The facility's state, which the application object's tracing members name.
struct State {
    int nCode = 0;
    int bDebugLogNew = 1;   // Debug.log not yet started in this run
    BYTE bDebugTextNew = 1; // DebugText.log not yet started in this run
    std::FILE* fileStatistics = nullptr;
    int bStatisticsOpen = 0; // ZelDebug.txt was created
};
State& Current();

} // namespace Trace
