#pragma once
// Plans of a file swap (exchange/FileSwap) as a test plants them: in the form the swap
// writes now, recording each file as it is, or in the form of the versions before the
// record.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TestSupport.h"

namespace SwapPlans {

// A file as a swap records it: "device:inode:size", empty when there is none.
inline std::string Record(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size);
}

// Per file: target, replacement, aside, "1" or "0" (whether there was an old file), then,
// in a recorded plan, the records of the old file, of the file kept aside and of the new one.
inline std::string PlanOf(const char* mark, char phase, const std::vector<std::vector<std::string>>& entries)
{
    std::string data = std::string(mark) + '\0' + phase + '\0';
    for (const std::vector<std::string>& fields : entries)
        for (const std::string& f : fields)
            data += f + '\0';
    return data;
}

inline std::string Recorded(char phase, const std::vector<std::vector<std::string>>& entries)
{
    return PlanOf("ZELSWAP2", phase, entries);
}

inline std::string Unrecorded(char phase, const std::vector<std::vector<std::string>>& entries)
{
    return PlanOf("ZELSWAP", phase, entries);
}

// The plan at `path`, as the program leaves one: readable and writable by its owner alone.
inline void Plant(const std::string& path, const std::string& data)
{
    WriteText(path, data);
    chmod(path.c_str(), 0600);
}

} // namespace SwapPlans
