#pragma once
// Small items of the database facade's lists.
#include "platform/WinTypes.h"

#include <array>
#include <string>

// An id with its display text: client lists ({ClientRecID, name}) and trial notes
// ({trial index, note}).
struct IdTextItem {
    int id = 0;
    std::string text;
};

struct ProtocolListItem {
    std::string Name;
    std::string Reserved;   // always empty
    int ProtocolRecID = 0;
    int Questionary = 0;
};

// The settings record of one graph, kept in the Adjust table as opaque bytes.
constexpr size_t kAdjustDataSize = 124;
using AdjustBlock = std::array<BYTE, kAdjustDataSize>;
