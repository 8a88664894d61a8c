/*
 * Sends messages, file requests and dialogs to one replaceable handler, or to a built-in one that
 * answers without a user. Each request is counted while its handler runs, nested ones included.
 * Work given to WhenNoneShowing waits until that count is back at 0.
 */
#include "platform/Prompt.h"

#include <cstdio>
#include <vector>

namespace Prompt {
namespace {

// Writes a message to stderr and returns a fixed answer at once; a dialog still runs through its
// own exec.
class FallbackHandler final : public Handler {
public:
    int Message(const Request& r) override
    {
        std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
        switch (r.buttons) {
        case YesNo:
        case YesNoCancel:
            return IdYes;
        case AbortRetryIgnore:
            return IdAbort;
        case RetryCancel:
            return IdRetry;
        default:
            return IdOk;
        }
    }
    std::string File(const FileRequest&) override { return {}; }
    int Dialog(const DialogRequest& r) override { return r.exec ? r.exec() : 0; }
};

FallbackHandler g_fallback;
Handler* g_handler = nullptr;
std::string g_caption = "ZEL";
int g_showing = 0;
std::vector<std::function<void()>> g_afterPrompts;

// Counts a prompt while it is shown; the last one to close runs the deferred work.
class ShowingScope {
public:
    ShowingScope() { ++g_showing; }
    ~ShowingScope()
    {
        if (--g_showing > 0)
            return;
        // The list is emptied before the work runs, so a prompt shown by one item finds nothing to
        // run a second time when it closes.
        std::vector<std::function<void()>> due;
        due.swap(g_afterPrompts);
        for (auto& f : due)
            if (f)
                f();
    }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;
};

} // namespace

// Returns null when the fallback was in use; handing that back restores it. The handler is not
// owned and must outlive its use here.
Handler* SetHandler(Handler* handler)
{
    Handler* old = g_handler;
    g_handler = handler;
    return old;
}

Handler* GetHandler()
{
    return g_handler ? g_handler : &g_fallback;
}

int Show(const std::string& text, const std::string& caption, Buttons buttons, Icon icon)
{
    Request r { text, caption.empty() ? g_caption : caption, buttons, icon };
    // Goes out of scope after the answer is taken but before the caller has it, so deferred work
    // runs in between.
    ShowingScope showing;
    return GetHandler()->Message(r);
}

int Error(const std::string& text, const std::string& caption)
{
    return Show(text, caption, Ok, Stop);
}

std::string File(const FileRequest& request)
{
    ShowingScope showing;
    return GetHandler()->File(request);
}

int Dialog(int dialogId, void* dialog, std::function<int()> exec)
{
    DialogRequest r { dialogId, dialog, std::move(exec) };
    ShowingScope showing;
    return GetHandler()->Dialog(r);
}

int Showing()
{
    return g_showing;
}

// Runs the work before returning when no prompt is up; otherwise it runs in the order given.
void WhenNoneShowing(std::function<void()> then)
{
    if (!then)
        return;
    if (g_showing == 0)
        then();
    else
        g_afterPrompts.push_back(std::move(then));
}

void SetDefaultCaption(const std::string& caption)
{
    g_caption = caption;
}
const std::string& DefaultCaption()
{
    return g_caption;
}

} // namespace Prompt
