#include "platform/Trace.h"

#include "platform/Files.h"
#include "platform/OleDateTime.h"
#include "platform/System.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Trace {

namespace {

// A log that is not written because something other than a file of its own stands at its
// name (a planted link, symbolic or hard, a FIFO): said on standard error, once per run
// and cause.
void RefusedLog(const char* name, const std::string& why)
{
    static std::set<std::string> said;
    if (said.insert(std::string(name) + ": " + why).second)
        std::fprintf(stderr, "zel: %s is not written: %s.\n", name, why.c_str());
}

// Opens a log of the working folder; -1 when it cannot be had. A missing write access is
// skipped quietly, a refused link or special file said once.
int OpenLog(const char* name, bool truncate)
{
    std::string why;
    const int fd = Files::OpenForAppend(name, truncate, &why);
    if (fd < 0) {
        const bool hardLink = errno == EMLINK;
        const Files::Kind kind = Files::KindOf(name);
        if (hardLink || kind == Files::Kind::Link || kind == Files::Kind::Fifo || kind == Files::Kind::Device
            || kind == Files::Kind::Other)
            RefusedLog(name, why);
    }
    return fd;
}

// Opens a log, appends the text and closes it again, so that the last line before a
// crash is on disk. The first call of a run recreates the file with the date line.
template <typename Flag> void AppendLog(const char* name, Flag& isNew, const std::string& text)
{
    if (isNew) {
        const int fd = OpenLog(name, true);
        if (fd < 0)
            return;
        const std::string date = COleDateTime::GetCurrentTime().Format("%d/%m/%Y %H:%M:%S\n");
        const ssize_t n = write(fd, date.data(), date.size());
        (void)n;
        close(fd);
        isNew = 0;
    }
    const int fd = OpenLog(name, false);
    if (fd < 0)
        return;
    const ssize_t n = write(fd, text.data(), text.size());
    (void)n;
    close(fd);
}

} // namespace

State& Current()
{
    static State state;
    return state;
}

void Checkpoint(int code)
{
    State& s = Current();
    s.nCode = code;
    System::SetCrashCheckpoint(code);
    AppendLog("Debug.log", s.bDebugLogNew, "Code " + std::to_string(code) + "\n");
}

int SetCode(int code)
{
    State& s = Current();
    s.nCode = code & 0xFFFF;
    System::SetCrashCheckpoint(s.nCode);
    return s.nCode;
}

int Code()
{
    return Current().nCode;
}

void Text(const std::string& text)
{
    AppendLog("DebugText.log", Current().bDebugTextNew, text);
}

void QuietText(const char* text) noexcept
{
    State& s = Current();
    constexpr const char* kName = "DebugText.log";
    // As OpenForAppend opens a log: never through a link, never a FIFO or a second name.
    const int fd = open(kName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Emptied for the run's first line only once it is known to be a file of its own.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1
        || (s.bDebugTextNew && ftruncate(fd, 0) != 0)) {
        close(fd);
        return;
    }
    if (s.bDebugTextNew) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        char date[64];
        const int n = std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d\n", now.GetDay(), now.GetMonth(),
            now.GetYear(), now.GetHour(), now.GetMinute(), now.GetSecond());
        if (n > 0 && write(fd, date, static_cast<size_t>(n)) < 0) {
        }
        s.bDebugTextNew = 0;
    }
    const ssize_t written = write(fd, text, std::strlen(text));
    (void)written;
    close(fd);
}

void OpenStatisticsLog()
{
    CloseStatisticsLog();
    State& s = Current();
    s.bStatisticsOpen = 0;
    const int fd = OpenLog("ZelDebug.txt", true);
    s.fileStatistics = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (fd >= 0 && !s.fileStatistics)
        close(fd);
    if (s.fileStatistics) {
        s.bStatisticsOpen = 1;
        const std::string t = COleDateTime::GetCurrentTime().Format("%H:%M:%S\n");
        std::fputs(t.c_str(), s.fileStatistics);
        std::fflush(s.fileStatistics);
    }
}

void CloseStatisticsLog()
{
    State& s = Current();
    if (s.fileStatistics) {
        std::fclose(s.fileStatistics);
        s.fileStatistics = nullptr;
    }
}

bool StatisticsLine(const std::string& text)
{
    const State& s = Current();
    if (!s.bStatisticsOpen)
        return true;
    const std::string line = text + "\n";
    return s.fileStatistics && std::fputs(line.c_str(), s.fileStatistics) >= 0 && std::fflush(s.fileStatistics) == 0;
}

} // namespace Trace
