/*
 * Looks a command up by id and answers from its entry and the UiState passed in; Execute goes
 * through IsEnabled first, so a disabled command's handler is not called.
 */
#include "app/CommandTable.h"

void CCommandTable::Add(UINT id, CommandHandler handler, CommandRule enabled, CommandRule marked)
{
    entries[id] = CommandEntry { std::move(handler), enabled, marked };
}

const CommandEntry* CCommandTable::Find(UINT id) const
{
    const auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second;
}

bool CCommandTable::IsEnabled(UINT id, const UiState& state) const
{
    const CommandEntry* e = Find(id);
    // An entry with an empty handler counts as disabled, whatever its rule says.
    if (!e || !e->handler)
        return false;
    return !e->enabled || e->enabled(state);
}

std::optional<bool> CCommandTable::IsMarked(UINT id, const UiState& state) const
{
    const CommandEntry* e = Find(id);
    if (!e || !e->marked)
        return std::nullopt;
    return e->marked(state);
}

bool CCommandTable::Execute(UINT id, const UiState& state) const
{
    if (!IsEnabled(id, state))
        return false;
    // A copy: the handler may replace the table's entries.
    const CommandHandler handler = Find(id)->handler;
    // IsEnabled has already proved that the entry exists and its handler can be called.
    handler();
    return true;
}
