#include "database/PairLock.h"

#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

std::atomic<long long> g_shareWaitMs { 5000 };
constexpr const char* kLockSuffix = ".lock";
// How often a waiting share looks again.
constexpr auto kLookEvery = std::chrono::milliseconds(10);

// The lock file takes the main database's group and the permission bits of its group and
// of others, so that whoever may write the databases may hold their lock; its owner may
// always (a database made read-only for a while never shuts its maker out). Set on its
// descriptor, and only on a file of this user's that holds nothing and has no other name:
// the one this program made.
void TakeModeOf(const std::string& database, int file, const struct stat& lock)
{
    struct stat main;
    if (lock.st_uid != geteuid() || lock.st_nlink != 1 || lock.st_size != 0 || stat(database.c_str(), &main) != 0
        || !S_ISREG(main.st_mode))
        return;
    // A group this user is not in stays as it is; so do the bits then.
    if (lock.st_gid != main.st_gid && fchown(file, static_cast<uid_t>(-1), main.st_gid) != 0)
        return;
    const mode_t bits = S_IRUSR | S_IWUSR | (main.st_mode & 0066);
    if ((lock.st_mode & 07777) != bits)
        fchmod(file, bits);
}

} // namespace

CPairLock::CPairLock(std::string mainDatabase)
    : strMain(std::move(mainDatabase))
    , strFile(FileFor(strMain))
{
}

CPairLock::~CPairLock()
{
    Release();
}

std::string CPairLock::FileFor(const std::string& mainDatabase)
{
    return Files::LinkTarget(mainDatabase) + kLockSuffix;
}

void CPairLock::SetShareWait(std::chrono::milliseconds wait)
{
    g_shareWaitMs = wait.count();
}

std::string CPairLock::Refused(const std::string& what) const
{
    return "Cannot lock the database " + strMain + ": " + strFile + " " + what + ".";
}

bool CPairLock::OpenFile(bool forWriting, std::string* why)
{
    if (fd >= 0 && (bWritable || !forWriting))
        return true;
    // Never through a link, never blocking on a FIFO; a new one is the owner's alone until
    // it takes the database's bits.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int opened = open(strFile.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    bool writable = opened >= 0;
    if (opened < 0 && !forWriting && (errno == EROFS || !Files::CanWrite(Files::FolderOf(strFile)))) {
        // A folder this user may not write: a lock file another made there still counts, and
        // without one none of this user's instances can replace a file there either.
        opened = open(strFile.c_str(), O_RDONLY | kFlags);
        if (opened < 0 && (errno == ENOENT || errno == EACCES))
            return true;
    }
    if (opened < 0) {
        const int err = errno;
        if (why)
            *why = err == ELOOP ? Refused("is a symbolic link, not a file of its own; remove it")
                                : Refused(std::string("cannot be opened: ") + std::strerror(err));
        return false;
    }
    struct stat st;
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(opened);
        if (why)
            *why = Refused("is " + Files::KindText(Files::KindOf(strFile)) + ", not a file of its own; remove it");
        return false;
    }
    if (writable)
        TakeModeOf(strFile.substr(0, strFile.size() - std::strlen(kLockSuffix)), opened, st);
    if (fd >= 0) {
        // The read-only descriptor gives way to one that can take the lock alone; its shared
        // lock is taken on the new one first, so that it is never let go.
        if (mode != Mode::None && !Lock(opened, F_RDLCK)) {
            const int err = errno;
            close(opened);
            if (why)
                *why = Refused(std::string("cannot be locked: ") + std::strerror(err));
            return false;
        }
    }
    std::swap(fd, opened);
    if (opened >= 0)
        close(opened);
    bWritable = writable;
    return true;
}

bool CPairLock::Lock(int file, short type) noexcept
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(file, F_OFD_SETLK, &lock) == 0;
}

bool CPairLock::Share(std::string* why)
{
    if (mode != Mode::None)
        return true;
    if (!OpenFile(false, why))
        return false;
    if (fd < 0) {
        mode = Mode::Shared;
        return true;
    }
    const SteadyClock::time_point until = SteadyClock::now() + std::chrono::milliseconds(g_shareWaitMs.load());
    while (!Lock(fd, F_RDLCK)) {
        if (errno != EAGAIN && errno != EACCES) {
            if (why)
                *why = Refused(std::string("cannot be locked: ") + std::strerror(errno));
            Release();
            return false;
        }
        if (SteadyClock::now() >= until) {
            if (why)
                *why = "The database " + strMain + " is being compacted or restored by another instance of the "
                                                   "program. Try again once it has finished.";
            Release();
            return false;
        }
        std::this_thread::sleep_for(kLookEvery);
    }
    mode = Mode::Shared;
    return true;
}

bool CPairLock::TakeAlone(std::string* why)
{
    if (mode == Mode::Alone)
        return true;
    const Mode before = mode;
    if (!OpenFile(true, why)) {
        if (before == Mode::None)
            Release();
        return false;
    }
    if (!Lock(fd, F_WRLCK)) {
        const int err = errno;
        if (why)
            *why = err == EAGAIN || err == EACCES
                ? "The database " + strMain + " is open in another instance of the program; close it first."
                : Refused(std::string("cannot be locked: ") + std::strerror(err));
        if (before == Mode::None)
            Release();
        return false;
    }
    mode = Mode::Alone;
    return true;
}

void CPairLock::BackToShared() noexcept
{
    if (mode != Mode::Alone)
        return;
    Lock(fd, F_RDLCK);
    mode = Mode::Shared;
}

void CPairLock::Release() noexcept
{
    if (fd >= 0) {
        // Let go at once, even where a copy of the descriptor lives on (a child of a fork).
        Lock(fd, F_UNLCK);
        close(fd);
    }
    fd = -1;
    bWritable = false;
    mode = Mode::None;
}
