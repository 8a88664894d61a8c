#pragma once
// The resources through which the user gives commands: the main menu, the main
// toolbars (one per screen), the accelerator table and the string table with the
// command prompts and tool tips. The frame builds its widgets from these tables.
#include "platform/WinTypes.h"

#include <span>
#include <string>
#include <string_view>

// One item of a menu: a command (id not 0), a separator (no text, no submenu) or a
// submenu (its items in `sub`). Texts carry the mnemonic marker '&' and may hold a
// shortcut text after a tab.
struct MenuItem {
    std::string_view text;
    UINT id = 0;
    std::span<const MenuItem> sub = {};

    constexpr bool IsSeparator() const { return text.empty() && sub.empty(); }
    constexpr bool IsPopup() const { return !sub.empty(); }
};

// The top-level popups of menu 128, in order.
std::span<const MenuItem> MainMenu();

// A main toolbar: its button commands in order, 0 for a separator.
struct ToolbarResource {
    WORD id = 0;
    std::span<const UINT> buttons;
};
inline constexpr int kToolbarButtonWidth = 48;
inline constexpr int kToolbarButtonHeight = 32;

std::span<const ToolbarResource> Toolbars();
// The toolbar of that id; nullptr for an unknown id.
const ToolbarResource* FindToolbar(WORD id);

// One accelerator: a Qt key code with its modifiers, and the command it sends.
struct Accelerator {
    int key = 0;
    int modifiers = 0; // Qt::KeyboardModifiers
    UINT command = 0;
};
std::span<const Accelerator> Accelerators();

// The string of that id, empty when the table has none.
std::string_view LoadString(UINT id);
// A command's prompt (the status-bar text while its item is highlighted) and tool tip
// (the part after the line break); empty when it has none.
std::string_view CommandPrompt(UINT id);
std::string_view CommandTip(UINT id);

// The Qt resource path of the drawing for a toolbar command or an icon resource;
// empty when there is none.
std::string IconPath(UINT id);

// Registers the compiled drawings with Qt's resource system; call once before the
// first icon is used.
void InitResources();
