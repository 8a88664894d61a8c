#pragma once
// The one seam for message boxes, modal-dialog results and file pickers.
// The program installs a handler that shows real widgets; tests install a scripted one.
#include <functional>
#include <memory>
#include <string>

namespace Prompt {

enum Buttons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum Icon { NoIcon = 0, Stop = 0x10, Question = 0x20, Exclamation = 0x30, Information = 0x40 };
// Answers carry the Windows numbers, which callers compare with.
enum Answer { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

struct Request {
    std::string text;
    std::string caption;
    Buttons buttons = Ok;
    Icon icon = NoIcon;
};

struct FileRequest {
    bool save = false;       // a save picker, else an open picker
    bool pickFolder = false; // a folder picker: the answer is the chosen folder
    // A save picker asks before it answers with a file that exists (false: a file that
    // is added to, never replaced).
    bool confirmOverwrite = true;
    std::string caption;
    std::string folder;        // start folder
    std::string fileName;      // proposed name
    std::string filter;        // "Export files (*.exp)"
    std::string defaultSuffix; // given to a name typed without one ("exp"), before the question
};

// A modal dialog passed through the seam: tests fill its controls and decide the result
// without running an event loop.
struct DialogRequest {
    int dialogId = 0;          // the dialog's resource id
    void* dialog = nullptr;    // the QDialog (widget code casts it back)
    std::function<int()> exec; // runs it for real; returns 1 accepted, 0 rejected
};

class Handler {
public:
    virtual ~Handler() = default;
    virtual int Message(const Request& request) = 0;
    // Empty result: cancelled.
    virtual std::string File(const FileRequest& request) = 0;
    virtual int Dialog(const DialogRequest& request) = 0;
};

// Installs the handler used from now on (nullptr restores the fallback, which writes the
// text to standard error and answers with the first button). Returns the previous one.
Handler* SetHandler(Handler* handler);
Handler* GetHandler();

int Show(const std::string& text, const std::string& caption = "", Buttons buttons = Ok, Icon icon = NoIcon);
// An error the user is told of: OK only, with the stop icon.
int Error(const std::string& text, const std::string& caption = "");
std::string File(const FileRequest& request);
int Dialog(int dialogId, void* dialog, std::function<int()> exec);

// How many prompts (message boxes, pickers, modal dialogs) are being shown right now;
// while one is, its nested event loop runs timers and queued calls.
int Showing();
// Runs `then` once no prompt is shown: at once when none is, else right after the last
// one has closed. For work that must not happen under a prompt's event loop, such as
// deleting a window or opening the next dialog.
void WhenNoneShowing(std::function<void()> then);

// The caption of the program's message boxes.
void SetDefaultCaption(const std::string& caption);
const std::string& DefaultCaption();

} // namespace Prompt
