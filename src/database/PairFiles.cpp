/*
 * Renames files of the pair and rewrites one without its free space by way of a copy. Compact lays
 * the mark down first, has the engine write the copy, then hands it to Rename, the one place where
 * `alone` is looked at; a refused lock thus ends as NotMoved, with the copy and its mark left.
 */
#include "database/PairFiles.h"

#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/Progress.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PairFiles {

bool Rename(const CPairAlone& alone, const std::string& from, const std::string& to, std::string* why, Over over)
{
    if (!alone) {
        if (why)
            *why = alone.Refusal();
        // Set last, since making the text may change errno.
        errno = EBUSY;
        return false;
    }
    if (over == Over::Replace)
        return Files::Rename(from, to, why);
    // The check and the rename are one step of the kernel, so a file that appears at `to`
    // meanwhile is not replaced.
    int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system without the no-replace rename: the name is looked at first.
        struct stat st;
        // lstat, so that a link leading nowhere also counts as a taken name; rc stays -1 and the
        // failure below reports EEXIST.
        if (lstat(to.c_str(), &st) == 0) {
            errno = EEXIST;
        } else {
            rc = std::rename(from.c_str(), to.c_str());
        }
    }
    if (rc != 0) {
        const int error = errno;
        if (why)
            *why = std::string("cannot rename: ") + std::strerror(error);
        errno = error;
        return false;
    }
    Files::SyncFolderOf(to);
    return true;
}

Rewritten Compact(const CPairAlone& alone, const std::string& path, const char* copyName, IProgress& apart,
    std::string& why, bool stepBetween)
{
    // The copy goes beside the link's target, not beside the link, since a rename cannot cross
    // file systems.
    const std::string file = Files::LinkTarget(path);
    const std::string copy = Files::FolderOf(file) + "/" + copyName;
    const std::string mark = CompactingMark(copy);
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "Cannot create " + mark + ": " + std::strerror(errno);
        return Rewritten::Failed;
    }
    close(fd);
    // However this ends (an exception included), the mark goes once the copy has: a copy
    // that could not take the file's place keeps it, and the next start removes both.
    struct MarkWhileCopy {
        const std::string& copy;
        const std::string& mark;
        ~MarkWhileCopy()
        {
            struct stat st;
            if (lstat(copy.c_str(), &st) != 0)
                unlink(mark.c_str());
        }
    } markWhileCopy { copy, mark };
    bool cancelled = false;
    // VacuumInto answers false for a cancel too; only the flag tells the two apart.
    if (!CSqlDatabase::VacuumInto(path, copy, &why, &apart, &cancelled))
        return cancelled ? Rewritten::Cancelled : Rewritten::Failed;
    if (stepBetween)
        apart.Step();
    return Rename(alone, copy, file, &why) ? Rewritten::Done : Rewritten::NotMoved;
}

std::string CompactingMark(const std::string& copy)
{
    return copy + ".compacting";
}

} // namespace PairFiles
