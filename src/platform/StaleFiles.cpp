/*
 * Finds leftover files by comparing device and inode numbers with those of the descriptors listed
 * under /proc. Remove first gathers the candidates that pass the name, type, owner and age tests,
 * then scans /proc once for the whole set and deletes those not held. Its checks and deletions go
 * through one folder descriptor, so replacing the folder's path midway does not redirect them.
 */
#include "platform/StaleFiles.h"

#include "platform/WorkNames.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace StaleFiles {

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool AllDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

// Of `wanted`, the files some process has open: every descriptor under /proc that this
// user may read.
std::set<FileId> OpenAmong(const std::set<FileId>& wanted)
{
    std::set<FileId> held;
    if (wanted.empty())
        return held;
    DIR* proc = opendir("/proc");
    if (!proc)
        return wanted; // nothing can be told: everything counts as held
    while (dirent* p = readdir(proc)) {
        if (!AllDigits(p->d_name))
            continue;
        const std::string fdFolder = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(fdFolder.c_str());
        // A process that has ended or whose descriptors this user may not list is passed over, so
        // its open files do not count as held.
        if (!fds)
            continue;
        while (dirent* f = readdir(fds)) {
            if (!AllDigits(f->d_name))
                continue;
            struct stat st;
            const std::string link = fdFolder + "/" + f->d_name;
            // stat follows the /proc link to the open file itself, so the match does not depend on
            // the name it was opened by.
            if (stat(link.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                const FileId id { st.st_dev, st.st_ino };
                if (wanted.count(id))
                    held.insert(id);
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return held;
}

} // namespace

bool SplitUniqueName(const std::string& name, std::string& stem)
{
    if (!WorkNames::EndsUnique(name))
        return false;
    // The dash stays in the stem: "ab-Q7x2Zk" gives "ab-". On a false return the stem is left
    // untouched.
    stem = name.substr(0, name.size() - WorkNames::kUniqueChars);
    return true;
}

bool HeldOpen(const std::string& path)
{
    struct stat st;
    // A path that cannot be examined counts as not open, whereas an existing file counts as open
    // when /proc cannot be read.
    if (stat(path.c_str(), &st) != 0)
        return false;
    const FileId id { st.st_dev, st.st_ino };
    return !OpenAmong({ id }).empty();
}

std::vector<std::string> Remove(
    const std::string& folder, const std::function<bool(const std::string&)>& ours, time_t quietSeconds)
{
    struct Candidate {
        std::string name;
        FileId id;
    };
    std::vector<Candidate> candidates;
    std::set<FileId> ids;
    // A folder that is a link leads elsewhere: it is not looked into.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return {};
    // closedir also closes the descriptor handed to fdopendir, so it gets a duplicate and `dir`
    // stays usable for the deletions below.
    if (DIR* d = fdopendir(dup(dir))) {
        const time_t now = time(nullptr);
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || !ours(name))
                continue;
            struct stat st;
            // With now at 1000 and 10 quiet seconds, a file changed at 990 qualifies and one
            // changed at 991 is skipped, as is one dated in the future.
            if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
                || st.st_uid != geteuid() || st.st_mtime > now - quietSeconds)
                continue;
            candidates.push_back({ name, { st.st_dev, st.st_ino } });
            ids.insert(candidates.back().id);
        }
        closedir(d);
    }
    const std::set<FileId> held = OpenAmong(ids);
    std::vector<std::string> removed;
    for (const Candidate& c : candidates) {
        struct stat st;
        // Still the file looked at, and still not in use.
        if (held.count(c.id) || fstatat(dir, c.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != c.id.second
            || st.st_dev != c.id.first)
            continue;
        if (unlinkat(dir, c.name.c_str(), 0) == 0)
            removed.push_back(c.name);
    }
    close(dir);
    return removed;
}

} // namespace StaleFiles
