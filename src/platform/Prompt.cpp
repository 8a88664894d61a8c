#include "platform/Prompt.h"

#include <cstdio>

namespace Prompt {
namespace {

class FallbackHandler final : public Handler {
public:
    int Message(const Request& r) override
    {
        std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
        switch (r.buttons) {
        case YesNo:
        case YesNoCancel: return IdYes;
        case AbortRetryIgnore: return IdAbort;
        case RetryCancel: return IdRetry;
        default: return IdOk;
        }
    }
    std::string File(const FileRequest&) override { return {}; }
    int Dialog(const DialogRequest& r) override { return r.exec ? r.exec() : 0; }
};

FallbackHandler g_fallback;
Handler* g_handler = nullptr;
std::string g_caption = "ZEL";

} // namespace

Handler* SetHandler(Handler* handler)
{
    Handler* old = g_handler;
    g_handler = handler;
    return old;
}

Handler* GetHandler() { return g_handler ? g_handler : &g_fallback; }

int Show(const std::string& text, const std::string& caption, Buttons buttons, Icon icon)
{
    Request r{text, caption.empty() ? g_caption : caption, buttons, icon};
    return GetHandler()->Message(r);
}

std::string File(const FileRequest& request) { return GetHandler()->File(request); }

int Dialog(int dialogId, void* dialog, std::function<int()> exec)
{
    DialogRequest r{dialogId, dialog, std::move(exec)};
    return GetHandler()->Dialog(r);
}

void SetDefaultCaption(const std::string& caption) { g_caption = caption; }
const std::string& DefaultCaption() { return g_caption; }

} // namespace Prompt
