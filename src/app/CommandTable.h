#pragma once
// Every menu item, toolbar button and accelerator reaches the main frame as a command id.
// The table keeps, per id, what the command does, when it is enabled and when its item
// is marked. A command that has no entry is disabled; a disabled command does nothing.
#include "app/dialogs/UiState.h"
#include "platform/WinTypes.h"

#include <functional>
#include <map>
#include <optional>

using CommandHandler = std::function<void()>;
using CommandRule = bool (*)(const UiState&);

struct CommandEntry {
    CommandHandler handler;
    CommandRule enabled = nullptr; // nullptr: always enabled
    CommandRule marked = nullptr;  // nullptr: the item carries no mark
};

class CCommandTable {
public:
    // Enters (or replaces) the command of the id.
    void Add(UINT id, CommandHandler handler, CommandRule enabled = nullptr, CommandRule marked = nullptr);
    const CommandEntry* Find(UINT id) const;
    bool Has(UINT id) const { return Find(id) != nullptr; }

    bool IsEnabled(UINT id, const UiState& state) const;
    // The mark of the item; empty when the command has no marking rule.
    std::optional<bool> IsMarked(UINT id, const UiState& state) const;

    // Runs the command when it is enabled in that state; false when it did not run.
    bool Execute(UINT id, const UiState& state) const;

private:
    std::map<UINT, CommandEntry> entries;
};
