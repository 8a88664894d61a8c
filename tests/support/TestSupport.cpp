/*
 * Supplies the fixtures and helpers the tests share. A ScriptedPrompt stands in for the prompt
 * handler and the teller and answers from queues filled beforehand; a mismatch is reported by a
 * non-fatal check, so the code under test still gets an answer and runs on. The guards change
 * process or thread state in their constructor and undo it in their destructor, so their order of
 * destruction matters. The remaining functions pin the environment, wait on real time, and read,
 * write or compare files.
 */
#include "support/TestSupport.h"

#include "app/PromptTeller.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

ScriptedPrompt::ScriptedPrompt()
{
    previous = Prompt::SetHandler(this);
    previousTeller = AskUser::SetTeller(&CPromptTeller::Instance());
}

ScriptedPrompt::~ScriptedPrompt()
{
    AskUser::SetTeller(previousTeller);
    Prompt::SetHandler(previous);
    // An answer left over fails the test too, so a prompt that never came is noticed as well as
    // one too many.
    for (const auto& m : messages)
        ADD_FAILURE() << "scripted message never shown: " << m.part;
    for (const auto& d : dialogs)
        ADD_FAILURE() << "scripted dialog never opened: " << d.id;
    if (!files.empty())
        ADD_FAILURE() << "scripted file answer never used: " << files.front();
}

ScriptedPrompt& ScriptedPrompt::Expect(const std::string& textPart, int answer, std::function<void()> whileShown)
{
    messages.push_back({ textPart, answer, std::move(whileShown) });
    return *this;
}

ScriptedPrompt& ScriptedPrompt::Expect(
    const std::string& textPart, int answer, Prompt::Icon icon, std::function<void()> whileShown)
{
    messages.push_back({ textPart, answer, std::move(whileShown), static_cast<int>(icon) });
    return *this;
}

ScriptedPrompt& ScriptedPrompt::ExpectFile(const std::string& path)
{
    files.push_back(path);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::ExpectDialog(int dialogId, std::function<int(void*)> handler)
{
    dialogs.push_back({ dialogId, std::move(handler) });
    return *this;
}

int ScriptedPrompt::Message(const Prompt::Request& r)
{
    shown.push_back(r.text);
    if (messages.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << r.text << "\" (caption \"" << r.caption << "\")";
        // Without a script the answer is the declining one: No where there is a No, OK where it is
        // the sole button, Cancel otherwise.
        return r.buttons == Prompt::YesNo || r.buttons == Prompt::YesNoCancel ? Prompt::IdNo
            : r.buttons == Prompt::Ok                                         ? Prompt::IdOk
                                                                              : Prompt::IdCancel;
    }
    Msg m = messages.front();
    // Taken off the queue before whileShown runs: that may turn the event loop and bring up
    // another message, which must meet the next entry and not this one again.
    messages.pop_front();
    EXPECT_NE(r.text.find(m.part), std::string::npos)
        << "message \"" << r.text << "\" does not contain \"" << m.part << "\"";
    if (m.icon != kAnyIcon) {
        EXPECT_EQ(static_cast<int>(r.icon), m.icon) << "the icon of \"" << r.text << "\"";
    }
    if (m.whileShown)
        m.whileShown();
    return m.answer;
}

std::string ScriptedPrompt::File(const Prompt::FileRequest& r)
{
    fileRequests.push_back(r);
    if (files.empty()) {
        ADD_FAILURE() << "unexpected file picker: " << r.caption;
        return {};
    }
    std::string f = files.front();
    files.pop_front();
    return f;
}

int ScriptedPrompt::Dialog(const Prompt::DialogRequest& r)
{
    // A dialog with another id leaves the queue as it is: with 5 scripted and 7 asked for, 7 runs
    // for real or fails, and 5 still waits for its turn.
    if (dialogs.empty() || dialogs.front().id != r.dialogId) {
        if (realDialogs && r.exec)
            return r.exec();
        ADD_FAILURE() << "unexpected dialog " << r.dialogId;
        return 0;
    }
    Dlg d = dialogs.front();
    dialogs.pop_front();
    return d.handler(r.dialog);
}

namespace {
constexpr uid_t kNobody = 65534;
}

AsNobody::AsNobody(std::string folder)
    : strFolder(std::move(folder))
{
    // An ordinary user is bound by permission bits already, so nothing is changed.
    if (geteuid() != 0)
        return;
    // The owner is changed first: once the file-system identity leaves root, the thread loses the
    // capability to give files away.
    Own(kNobody);
    setfsuid(kNobody);
    // setfsuid reports no error, it returns the identity held before the call. The invalid id -1
    // changes nothing, so this call just reads back whether the one above took effect.
    bNobody = setfsuid(static_cast<uid_t>(-1)) == kNobody;
}

AsNobody::~AsNobody()
{
    // Root's identity comes back before the files do, for it brings back the right to change
    // owners. The effective user stayed root throughout, so the test below still holds.
    if (bNobody)
        setfsuid(0);
    if (geteuid() == 0)
        Own(0);
}

void AsNobody::Own(uid_t user) const
{
    // The iterator below does not yield the folder itself, so it is done here. Links are changed
    // themselves, not their targets, and the group -1 leaves the group alone.
    EXPECT_EQ(lchown(strFolder.c_str(), user, static_cast<gid_t>(-1)), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strFolder))
        EXPECT_EQ(lchown(entry.path().c_str(), user, static_cast<gid_t>(-1)), 0) << entry.path();
}

TempFolder::TempFolder()
{
    char buf[4096];
    previous = getcwd(buf, sizeof buf) ? buf : "/tmp";
    // mkdtemp writes the chosen name over the X's, so the template has to be a modifiable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zeltest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
    if (chdir(path.c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

TempFolder::~TempFolder()
{
    if (chdir(previous.c_str()) != 0) {
        // the old folder is gone; stay where we are
    }
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

namespace {
// The folder the environment names, else the one the build wrote in.
std::string FolderOf(const char* variable, const char* built)
{
    const char* dir = std::getenv(variable);
    // A variable set to nothing counts as not set.
    return dir && *dir ? dir : built;
}
} // namespace

std::string TestDataPath(const std::string& name)
{
    return FolderOf("ZEL_TEST_DATA", ZEL_BUILT_TEST_DATA) + "/" + name;
}

std::string BinPath(const std::string& name)
{
    return FolderOf("ZEL_BIN_DIR", ZEL_BUILT_BIN_DIR) + "/" + name;
}

void FailStrayCalls()
{
    EventTurns::SetStrayHook([](const std::string& what) {
        ADD_FAILURE() << "a call from outside the job that holds the database: " << what;
    });
}

void PinTestEnvironment()
{
    // As ctest runs the tests: the same locale, time zone, font resolution and headless
    // platform whoever starts the binary, and the same for the programs a test starts.
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the zone just set.
    tzset();
    setenv("QT_FONT_DPI", "96", 1);
    // The last argument 0 keeps a value the caller has set, so another platform can be chosen from
    // outside; those with 1 are forced.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    // No serial port of the machine is ever tried: tests map their emulators themselves.
    setenv("ZEL_SERIAL_PORTS", "", 1);
    // As the program does at its start, in the locale pinned above.
    COleDateTime::TakeSystemLocale();
}

bool WaitUntil(const std::function<bool()>& done, int64_t ms)
{
    const int64_t end = Clock::RealTickMs() + ms;
    while (!done()) {
        // Asked once more after the deadline: the condition may have come true while this thread
        // was held up between the check and the clock.
        if (Clock::RealTickMs() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ScopedSerialPorts::ScopedSerialPorts(const std::string& list)
{
    setenv("ZEL_SERIAL_PORTS", list.c_str(), 1);
}

ScopedSerialPorts::~ScopedSerialPorts()
{
    // The map is emptied, not put back: after an inner guard ends, the list of an outer one no
    // longer applies.
    setenv("ZEL_SERIAL_PORTS", "", 1);
}

// The tests' own processes report no leaks either (ASAN_OPTIONS still overrides).
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as empty text, with no failure of its own.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

void MakeOlder(const std::string& path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    // Access and change time both move back; the flag below stamps a link itself, not its target.
    times[1] = times[0];
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string FloatBytes(const std::vector<float>& values)
{
    std::string s;
    s.reserve(values.size() * 4);
    for (const float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // Shifting makes the order independent of the machine: 1.0f has the bits 0x3F800000 and
        // gives 00 00 80 3F.
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return s;
}

void ExpectGolden(const std::string& name, const std::string& actual)
{
    const std::string path = TestDataPath(name);
    // Being set is enough, whatever the value; nothing is compared then, so the test passes this
    // point.
    if (std::getenv("ZEL_REGENERATE_GOLDEN")) {
        WriteText(path, actual);
        return;
    }
    const std::string golden = ReadText(path);
    EXPECT_EQ(actual.size(), golden.size()) << name;
    EXPECT_EQ(actual, golden) << name << " differs from its golden file";
}

std::string Shell(const std::string& command)
{
    std::string out;
    // The exit status is dropped: a command that fails returns whatever it had written, often
    // nothing.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

int PdfPages(const std::string& path)
{
    const std::string info = Shell("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    // The 6 skips "Pages:" and atoi the blanks after it, so "Pages:   3" gives 3.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

UnblockingFifo::UnblockingFifo(const std::string& fifoPath, int ms)
    : path(fifoPath)
{
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path << ": " << std::strerror(errno);
    // The FIFO exists by now, and watch is declared last in the class, so the lock, the condition
    // and the flag are built before the thread uses them.
    watch = std::thread([this, ms] {
        std::unique_lock<std::mutex> guard(lock);
        // True means the destructor came within the time, so the other end is not needed.
        if (wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return done; }))
            return;
        // A non-blocking writer opens only while a reader is there: one still waits.
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            // The open above has already released the reader; closing then gives it the end of the
            // file.
            blocked = true;
            close(writer);
            return;
        }
        // A reader lets a waiting writer go on; that it came shows in the poll.
        const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0)
            return;
        pollfd p { reader, POLLIN, 0 };
        // Data and a writer's hang-up both end the poll with a positive result, so a writer that
        // closes without writing is noticed too.
        if (poll(&p, 1, 500) > 0) {
            blocked = true;
            char buf[4096];
            // Emptying the pipe keeps a writer with much to say from blocking on a full one.
            while (read(reader, buf, sizeof buf) > 0) {
            }
        }
        close(reader);
    });
}

UnblockingFifo::~UnblockingFifo()
{
    {
        // Set under the lock, so that the change cannot fall between the thread's check and its
        // sleep and the wake-up be lost.
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    wake.notify_all();
    watch.join();
    // Gone already when the code under test put it aside or replaced it.
    struct stat st { };
    // Only a FIFO is removed; a regular file that took its place stays for the test to look at.
    if (lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        unlink(path.c_str());
}
