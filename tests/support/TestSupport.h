#pragma once
// What every test uses: a scripted prompt that fails the test on any message it did not
// expect, and a fresh temporary working folder.
#include "platform/EventTurns.h"
#include "platform/Prompt.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace AskUser {
class ITeller;
}

// Scripted answers to the prompts; while it lives, what the libraries below the windows
// say comes to it through the windows' teller.
class ScriptedPrompt : public Prompt::Handler {
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // The next message box must contain `textPart`; it is answered with `answer`, after
    // `whileShown` has run (a user who takes a while: it may run the event loop).
    ScriptedPrompt& Expect(
        const std::string& textPart, int answer = Prompt::IdOk, std::function<void()> whileShown = {});
    // The same, and the message must show `icon`.
    ScriptedPrompt& Expect(
        const std::string& textPart, int answer, Prompt::Icon icon, std::function<void()> whileShown = {});
    // The next file or folder picker answers with `path` (empty: cancelled).
    ScriptedPrompt& ExpectFile(const std::string& path);
    // The next modal dialog of `dialogId` is handed to `handler` (which gets the QDialog)
    // instead of being run; its result is the dialog's.
    ScriptedPrompt& ExpectDialog(int dialogId, std::function<int(void*)> handler);
    // Lets dialogs that have no script run for real (default: an unscripted dialog fails).
    void AllowRealDialogs(bool allow) { realDialogs = allow; }

    // The message answers not used are dropped: for a step that may or may not say something.
    void DropMessages() { messages.clear(); }
    // Every scripted answer has been used.
    bool Done() const { return messages.empty() && files.empty() && dialogs.empty(); }
    // Texts of the messages shown so far.
    const std::deque<std::string>& Shown() const { return shown; }
    // The file and folder pickers asked for so far.
    const std::deque<Prompt::FileRequest>& FileRequests() const { return fileRequests; }

    int Message(const Prompt::Request& request) override;
    std::string File(const Prompt::FileRequest& request) override;
    int Dialog(const Prompt::DialogRequest& request) override;

private:
    static constexpr int kAnyIcon = -1;
    struct Msg {
        std::string part;
        int answer;
        std::function<void()> whileShown;
        int icon = kAnyIcon;
    };
    struct Dlg {
        int id;
        std::function<int(void*)> handler;
    };
    std::deque<Msg> messages;
    std::deque<std::string> files;
    std::deque<Dlg> dialogs;
    std::deque<std::string> shown;
    std::deque<Prompt::FileRequest> fileRequests;
    Prompt::Handler* previous = nullptr;
    AskUser::ITeller* previousTeller = nullptr;
    bool realDialogs = false;
};

// Makes a new empty folder the working folder; removes it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
    std::string previous;
};

// The folder of the small fixtures (tests/data) and of the built program: the build
// writes both in; ZEL_TEST_DATA and ZEL_BIN_DIR override them.
std::string TestDataPath(const std::string& name);
std::string BinPath(const std::string& name);

// What ctest pins, pinned by every test's main before anything else runs: LANG, LC_ALL,
// TZ and QT_FONT_DPI, the offscreen platform unless one is named, and an empty serial
// port map.
void PinTestEnvironment();
// Every call refused because it came from outside the job that held what it called (a
// handler run while a job's progress let the events turn) fails the test in hand; a test
// that makes one on purpose sets a hook of its own meanwhile (ScopedStrayHook).
void FailStrayCalls();
class ScopedStrayHook {
public:
    explicit ScopedStrayHook(EventTurns::StrayHook hook)
        : previous(EventTurns::SetStrayHook(hook))
    {
    }
    ~ScopedStrayHook() { EventTurns::SetStrayHook(previous); }
    ScopedStrayHook(const ScopedStrayHook&) = delete;
    ScopedStrayHook& operator=(const ScopedStrayHook&) = delete;

private:
    EventTurns::StrayHook previous;
};

// Maps the serial ports COM1 to COM8 for the lifetime of the guard (ZEL_SERIAL_PORTS's
// form: paths separated by ':'); afterwards no port is mapped again.
class ScopedSerialPorts {
public:
    explicit ScopedSerialPorts(const std::string& list);
    ~ScopedSerialPorts();
    ScopedSerialPorts(const ScopedSerialPorts&) = delete;
    ScopedSerialPorts& operator=(const ScopedSerialPorts&) = delete;
};

// Waits on the system's clock (whatever clock a test installed) until `done` says so, or
// `ms` have passed; what `done` says then. For threads and processes that run in real time.
bool WaitUntil(const std::function<bool()>& done, int64_t ms = 10000);

// A FIFO for a test of code that must never block on one: should anything still wait in
// opening it `ms` after it was made, the other end comes so that it is let go, and
// Blocked() says so (a hang becomes a failure).
class UnblockingFifo {
public:
    explicit UnblockingFifo(const std::string& path, int ms = 3000);
    ~UnblockingFifo();
    UnblockingFifo(const UnblockingFifo&) = delete;
    UnblockingFifo& operator=(const UnblockingFifo&) = delete;
    const std::string& Path() const { return path; }
    bool Blocked() const { return blocked; }

private:
    std::string path;
    std::atomic<bool> blocked { false };
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::thread watch;
};

// While this lives, this thread reaches files as an ordinary user, for root too: its
// file-system identity becomes nobody's, and `folder` with all it holds nobody's as well,
// so that they are that user's own files and their permission bits hold.
class AsNobody {
public:
    explicit AsNobody(std::string folder);
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    void Own(uid_t user) const;
    std::string strFolder;
    bool bNobody = false;
};

// Whole-file helpers for tests.
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// The names of what a folder holds.
std::set<std::string> EntriesOf(const std::string& folder);
// The file's (or link's) last change a minute earlier: left by a run before this one.
void MakeOlder(const std::string& path);
// The bytes of raw 32-bit floats, low byte first (the pulse-wave and signal files).
std::string FloatBytes(const std::vector<float>& values);

// Compares the text with the golden file of that name under tests/data, whole (its length
// first). With ZEL_REGENERATE_GOLDEN set in the environment the file is written instead.
void ExpectGolden(const std::string& name, const std::string& actual);

// The standard output of a shell command.
std::string Shell(const std::string& command);
// The page count of a PDF file by pdfinfo; -1 when it cannot be read.
int PdfPages(const std::string& path);
