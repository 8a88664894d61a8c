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

namespace PairFiles {

bool Rename(const CPairAlone& alone, const std::string& from, const std::string& to, std::string* why, Over over)
{
    if (!alone) {
        if (why)
            *why = alone.Refusal();
        errno = EBUSY;
        return false;
    }
    if (over == Over::Replace)
        return Files::Rename(from, to, why);
    int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system without the no-replace rename: the name is looked at first.
        struct stat st;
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
    const std::string file = Files::LinkTarget(path);
    const std::string copy = Files::FolderOf(file) + "/" + copyName;
    bool cancelled = false;
    if (!CSqlDatabase::VacuumInto(path, copy, &why, &apart, &cancelled))
        return cancelled ? Rewritten::Cancelled : Rewritten::Failed;
    if (stepBetween)
        apart.Step();
    return Rename(alone, copy, file, &why) ? Rewritten::Done : Rewritten::NotMoved;
}

} // namespace PairFiles
