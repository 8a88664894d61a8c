/*
 * Finds the topic page of a context id and hands its path to an opener, by default one that reuses
 * a single window. ShowContext and ShowIndex end in Open, which answers a missing page or a failed
 * opener with a prompt and false. Folder, opener and window are shared state, so a change acts on
 * later calls.
 */
#include "platform/gui/Help.h"

#include "platform/Files.h"
#include "platform/Prompt.h"
#include "platform/gui/HelpWindow.h"

#include <QPointer>

namespace Help {

namespace {

std::string g_folder;
// A window of its own, without a parent: it outlives the windows it was asked from.
QPointer<CHelpWindow> g_window;

bool OpenInWindow(const std::string& path)
{
    // The QPointer turns null when the window is deleted, so the next request makes a new one.
    if (!g_window)
        g_window = new CHelpWindow;
    g_window->ShowPage(path);
    return true;
}

Opener& CurrentOpener()
{
    static Opener opener = OpenInWindow;
    return opener;
}

bool Open(const std::string& path, DWORD contextId)
{
    if (path.empty()) {
        Prompt::Show(contextId == 0
                ? "The help pages were not found in " + Folder() + "."
                : "There is no help topic for this item (help context " + std::to_string(contextId) + ").",
            "", Prompt::Ok, Prompt::Exclamation);
        return false;
    }
    // The first test catches an empty opener, which would throw if it were called.
    if (!CurrentOpener() || !CurrentOpener()(path)) {
        Prompt::Show("The help page " + path + " could not be opened.", "", Prompt::Ok, Prompt::Exclamation);
        return false;
    }
    return true;
}

} // namespace

void SetFolder(const std::string& folder)
{
    g_folder = folder;
}

std::string Folder()
{
    return g_folder.empty() ? Files::ProgramFolder() + "/help" : g_folder;
}

std::string TopicPath(DWORD contextId)
{
    return Files::Find(contextId == 0 ? std::string("index.html") : std::to_string(contextId) + ".html", Folder());
}

bool ShowContext(DWORD contextId)
{
    return Open(TopicPath(contextId), contextId);
}

bool ShowIndex()
{
    return ShowContext(0);
}

Opener SetOpener(Opener opener)
{
    Opener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

CHelpWindow* Window()
{
    return g_window;
}

void CloseWindow()
{
    // Deleting null does nothing, so this may be called with no window open.
    delete g_window;
}

} // namespace Help
