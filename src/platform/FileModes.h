#pragma once
// The permissions of the files the program writes. Client data of the program's own
// (databases, backups, its work files) is its owner's alone; a file the user saves for
// others (a workbook, an export file) gets what the umask gives a new file, as any other
// program's saves do; a file written in place of a regular one takes that one's
// permissions, but never a set-id bit nor write for group or others beyond what a new file
// of its kind gets. Header only: the export library, which links nothing of the platform,
// writes workbooks too.
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

namespace FileModes {

inline constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// The process's umask, read without setting it (umask() would change it for every thread
// while it is read); where it cannot be read, the strictest one.
inline mode_t Umask()
{
    mode_t mask = 077;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        std::fclose(status);
    }
    return mask;
}

// A new file saved for others: 0666 less the umask.
inline mode_t Shared()
{
    return 0666 & ~Umask();
}

// A file written in place of a regular one of mode `old`: its permissions without the
// set-user-id, set-group-id and sticky bits, and write for group and others only where
// `fresh`, the mode a new file of its kind gets, has them too.
inline mode_t Replacing(mode_t old, mode_t fresh)
{
    constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
    return (old & 0777) & ~(kOthersWrite & ~fresh);
}

} // namespace FileModes
