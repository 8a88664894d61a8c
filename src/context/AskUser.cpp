/*
 * Routes messages through one shared teller pointer; nothing here owns it, so an installed teller
 * must stay alive until SetTeller replaces it.
 */
#include "context/AskUser.h"

#include <cstdio>

namespace AskUser {
namespace {
ITeller* g_teller = nullptr;
} // namespace

ITeller* SetTeller(ITeller* teller)
{
    ITeller* old = g_teller;
    g_teller = teller;
    return old;
}

void Tell(const std::string& text, const std::string& caption, Icon icon)
{
    if (g_teller)
        g_teller->Tell(text, caption, icon);
    else
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

} // namespace AskUser
