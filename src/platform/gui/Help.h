#pragma once
// The program's help: one HTML topic page per context id in the help folder beside the
// program ("<id>.html", "index.html" for the contents), shown in the program's help window.
#include "platform/WinTypes.h"

#include <functional>
#include <string>

class CHelpWindow;

namespace Help {

// The folder of the topic pages; by default "help" in the program's folder.
void SetFolder(const std::string& folder);
std::string Folder();

// The page of a context id (empty when there is no such page); context 0 is the contents.
std::string TopicPath(DWORD contextId);

// Opens the topic of the context id; a missing topic is reported through Prompt.
// Returns true when a page was shown.
bool ShowContext(DWORD contextId);
// Opens the contents page.
bool ShowIndex();

// What opens a page (the help window by default; tests install their own).
// Returns the previous one.
using Opener = std::function<bool(const std::string& path)>;
Opener SetOpener(Opener opener);

// The help window, made at its first use (null before); it lives until CloseWindow.
CHelpWindow* Window();
void CloseWindow();

} // namespace Help
