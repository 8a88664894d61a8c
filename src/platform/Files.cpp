/*
 * Finds, opens, reads, copies and replaces files by path, with checks made on the opened
 * descriptor as well as on the name. OpenForReading() and OpenForAppend() go through
 * RefusedUnopened() and then CheckOpened(), so they hand out regular files only. Replacing goes
 * through AtomicFile: Open() makes a temporary, Write() fills it, and Commit() syncs it, renames
 * it over the target and syncs the folder; a failed write, sync or rename discards the temporary.
 * Copy() and WriteAtomic() are built on that. Functions with an `error` argument put the reason of
 * a failure there when one is given.
 */
#include "platform/Files.h"

#include "platform/FileModes.h"
#include "platform/Progress.h"
#include "platform/WorkNames.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Files {

std::string WorkingFolder()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf))
        return ".";
    std::string s(buf);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string ProgramFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return WorkingFolder();
    const std::string s(buf, static_cast<size_t>(n));
    return s.find('/') == std::string::npos ? WorkingFolder() : FolderOf(s);
}

namespace {
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
} // namespace

std::string Find(const std::string& name, const std::string& folder)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string dir = folder.empty() ? WorkingFolder() : folder;
    const std::string exact = Join(dir, name);
    struct stat st;
    // The exact spelling wins over others that differ in case; among those, the first one the
    // folder lists is taken.
    if (stat(exact.c_str(), &st) == 0)
        return exact;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = Join(dir, e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

std::string Resolve(const std::string& name, const std::string& folder)
{
    std::string f = Find(name, folder);
    return f.empty() ? Join(folder.empty() ? WorkingFolder() : folder, name) : f;
}

bool Exists(const std::string& name, const std::string& folder)
{
    return !Find(name, folder).empty();
}

int64_t Size(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string LinkTarget(const std::string& path)
{
    // As the system follows links: at most 40 on the way.
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        char buf[4096];
        const ssize_t n = readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return at;
        const std::string to(buf, static_cast<size_t>(n));
        // A relative target counts from the folder of the link itself: /a/b pointing to ../c gives
        // /a/../c, left unsimplified for the next lstat().
        at = to[0] == '/' ? to : Join(FolderOf(at), to);
    }
    return at;
}

bool CanWrite(const std::string& path)
{
    // AT_EACCESS asks for the effective user, the one an open() would be judged by; plain access()
    // uses the real one.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

// FAT and exFAT keep no owner nor permissions: every file shows the uid and the mode of
// the mount's options.
bool RecordsNoOwner(int fd)
{
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && (fs.f_type == MSDOS_SUPER_MAGIC || fs.f_type == EXFAT_SUPER_MAGIC);
}

} // namespace

std::string NotOwnersAlone(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    // Comes before the owner test, since the uid and mode shown there are those of the mount, not
    // of the file.
    if (RecordsNoOwner(fd))
        return {};
    if (st.st_uid != geteuid())
        return "belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "can be written by other users";
    return {};
}

namespace {

constexpr mode_t kOwnerOnly = FileModes::kOwnerOnly;

Kind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISLNK(mode))
        return Kind::Link;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    return Kind::Other;
}

bool SetReason(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// The reason of a failed open, or of a descriptor that names no regular file (closed
// then). True when the descriptor is a regular file; what it names into `seen` if given.
bool CheckOpened(int fd, const std::string& path, std::string* error, struct stat* seen = nullptr)
{
    if (fd < 0) {
        // Kept at once: KindOf() below may change errno, and callers of the open functions can
        // still read it afterwards.
        const int err = errno;
        // O_NOFOLLOW answers a link with ELOOP, a FIFO without a reader answers ENXIO: say
        // what is there.
        const Kind kind = err == ELOOP || err == ENXIO ? KindOf(path) : Kind::Unknown;
        const bool special = kind == Kind::Link || kind == Kind::Fifo || kind == Kind::Device;
        SetReason(error, special ? "it is " + KindText(kind) + ", not a file" : std::string(std::strerror(err)));
        errno = err;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return SetReason(error, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        SetReason(error, "it is " + KindText(KindOfMode(st.st_mode)) + ", not a file");
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (seen)
        *seen = st;
    return true;
}

} // namespace

Kind KindOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
    return KindOfMode(st.st_mode);
}

std::string KindText(Kind kind)
{
    switch (kind) {
    case Kind::Missing:
        return "missing";
    case Kind::Regular:
        return "a file";
    case Kind::Link:
        return "a symbolic link";
    case Kind::Folder:
        return "a folder";
    case Kind::Fifo:
        return "a FIFO (named pipe)";
    case Kind::Device:
        return "a device";
    case Kind::Other:
        return "a socket or other special file";
    case Kind::Unknown:
        break;
    }
    return "something that cannot be examined";
}

namespace {

// A special file is refused before it is opened at all (opening a device may do
// something); the descriptor is checked again, for what may have taken its place.
bool RefusedUnopened(const std::string& path, Links links, std::string* error)
{
    struct stat st;
    const int got = links == Links::Refuse ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
    // A path that cannot be examined goes on to the open, which reports the reason or, in
    // OpenForAppend(), creates the file.
    if (got != 0 || S_ISREG(st.st_mode))
        return false;
    SetReason(error, "it is " + KindText(KindOfMode(st.st_mode)) + ", not a file");
    errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
    return true;
}

} // namespace

int OpenForReading(const std::string& path, std::string* error, Links links)
{
    if (RefusedUnopened(path, links, error))
        return -1;
    // Non-blocking, so that a FIFO without a writer or a device cannot hold the open.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = open(path.c_str(), flags);
    if (!CheckOpened(fd, path, error))
        return -1;
    // Only the open had to be non-blocking; the descriptor goes to the caller in ordinary blocking
    // mode.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int OpenForAppend(const std::string& path, bool truncate, std::string* error)
{
    if (RefusedUnopened(path, Links::Refuse, error))
        return -1;
    // O_TRUNC here would empty the file before the checks below had passed; ftruncate() does it
    // after them.
    const int fd
        = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kOwnerOnly);
    struct stat st;
    if (!CheckOpened(fd, path, error, &st))
        return -1;
    // A file of more than one name (a hard link planted at the fixed name) would be
    // written, or emptied, under its other name too.
    if (st.st_nlink > 1) {
        close(fd);
        errno = EMLINK;
        SetReason(error, "it is a hard link (a file with more than one name), not a file of its own");
        return -1;
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        SetReason(error, std::strerror(err));
        return -1;
    }
    return fd;
}

int OpenToMode(const std::string& path)
{
    struct stat seen, st;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The same inode on the same device shows that the opened file is the one lstat() saw, not one
    // swapped in between.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The mode is set through the descriptor, so it lands on the file that was checked. An old mode of
// 0664 becomes 0644: group write goes, as a new owner-only file has none. True means the file was
// opened, even when the mode was refused.
bool TakeOwnModeOf(const std::string& path, mode_t old)
{
    const int fd = OpenToMode(path);
    if (fd < 0)
        return false;
    // A file system without permissions may refuse: the file keeps the mode it has.
    fchmod(fd, FileModes::Replacing(old, FileModes::kOwnerOnly));
    close(fd);
    return true;
}

bool CreateOwnerOnly(const std::string& path, std::string* error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kOwnerOnly);
    if (fd < 0)
        return SetReason(error, std::strerror(errno));
    // The umask may have taken bits away, never added them; the mode is exact all the same.
    const bool moded = fchmod(fd, kOwnerOnly) == 0;
    const int err = errno;
    close(fd);
    if (!moded) {
        unlink(path.c_str());
        return SetReason(error, std::strerror(err));
    }
    return true;
}

// Reads at most maxBytes and returns true when it stops there, so a caller that must know of more
// asks for one byte extra. After a failed read `out` holds what came before the failure.
bool Read(const std::string& path, Bytes& out, size_t maxBytes, std::string* error, Links links)
{
    out.clear();
    const int fd = OpenForReading(path, error, links);
    if (fd < 0)
        return false;
    uint8_t buf[65536];
    bool ok = true;
    while (out.size() < maxBytes) {
        const size_t want = std::min(sizeof buf, maxBytes - out.size());
        const ssize_t n = read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetReason(error, std::strerror(errno));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return ok;
}

namespace {

// Reads errno as it stands, so no call that may change errno can come between the failure and
// this.
std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool Fail(std::string* error, const char* what)
{
    if (error)
        *error = ErrnoText(what);
    return false;
}

// All of the data written to the descriptor; false (errno says why) when a write failed.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        p += static_cast<size_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void SyncFolderOf(const std::string& path) noexcept
{
    // The folder's name in a buffer of its own: nothing is allocated.
    char folder[PATH_MAX];
    const size_t slash = path.rfind('/');
    // The length of the folder part: 0 for "a.txt" (the working folder), 1 for "/a.txt" (the
    // root), 2 for "/x/a.txt".
    const size_t n = slash == std::string::npos ? 0 : slash == 0 ? 1 : slash;
    if (n >= sizeof folder)
        return;
    if (n == 0) {
        folder[0] = '.';
        folder[1] = '\0';
    } else {
        path.copy(folder, n);
        folder[n] = '\0';
    }
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Rename() and Commit() have changed the name by now, so a failed sync is not turned into
        // a failure of theirs.
        fsync(dir);
        close(dir);
    }
}

int64_t FreeSpace(const std::string& folder)
{
    struct statvfs vfs;
    if (statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0)
        return -1;
    // Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 give 4096000
    // bytes. The blocks kept for root are not counted.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Rename(const std::string& from, const std::string& to, std::string* error)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        return Fail(error, "cannot rename");
    SyncFolderOf(to);
    return true;
}

bool Copy(const std::string& from, const std::string& to, std::string* error, Access access)
{
    std::string why;
    const int in = OpenForReading(from, &why);
    if (in < 0) {
        if (error)
            *error = "cannot open: " + why;
        return false;
    }
    AtomicFile out(to, access);
    bool ok = out.Open(error);
    std::vector<uint8_t> buf(1 << 20);
    while (ok) {
        const ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = Fail(error, "cannot read");
            break;
        }
        if (n == 0)
            break;
        ok = out.Write(buf.data(), static_cast<size_t>(n), error);
    }
    close(in);
    // Without a Commit() the destructor of `out` removes the temporary and the target stays as it
    // was.
    return ok && out.Commit(error);
}

AtomicFile::AtomicFile(std::string path, Access access)
    : strPath(std::move(path))
    , access(access)
{
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Open(std::string* error)
{
    Discard();
    // Commit() renames this file over the target, and rename() works only within one file system,
    // so the temporary takes a name beside the target.
    std::string tmp = WorkNames::Beside(strPath, "tmp");
    fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot create a temporary file");
    // Set only once the file exists, so Discard() never unlinks a bare template name.
    strTemp.swap(tmp);
    // mkostemp made it 0600. It takes the mode of the file it replaces, else that of a new
    // file, before anything is in it.
    const mode_t fresh = access == Access::Shared ? FileModes::Shared() : kOwnerOnly;
    struct stat old;
    // lstat() sees a link as a link: its target's mode is not taken, and Commit() replaces the
    // link itself.
    const bool replaces = lstat(strPath.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // An old 0666 with a fresh 0600 gives 0644; with a fresh 0664 it gives 0664, as group write is
    // then allowed.
    const mode_t mode = replaces ? FileModes::Replacing(old.st_mode, fresh) : fresh;
    if (mode != kOwnerOnly)
        fchmod(fd, mode);
    return true;
}

bool AtomicFile::Write(const void* data, size_t size, std::string* error)
{
    if (fd < 0) {
        errno = EBADF;
        return Fail(error, "cannot write");
    }
    if (WriteAll(fd, data, size))
        return true;
    // Discard() closes and unlinks, which may change errno. With fd at -1 afterwards, later writes
    // and a Commit() fail too.
    const int saved = errno;
    Discard();
    errno = saved;
    return Fail(error, "cannot write");
}

// Closes the temporary but leaves it on disk under its name. fd is -1 from then on, so a later
// Write() or Commit() fails, and the destructor or the next Open() still removes the temporary:
// whoever wants it must take it from its name before that.
bool AtomicFile::Flush(std::string* error)
{
    if (fd < 0) {
        errno = EBADF;
        return Fail(error, "cannot write");
    }
    const bool synced = fsync(fd) == 0;
    const int syncErr = errno;
    // close() can report a write error of its own, so both results count; the sync error is
    // preferred as it came first.
    const bool closed = close(fd) == 0;
    const int closeErr = errno;
    fd = -1;
    if (!synced || !closed) {
        Discard();
        errno = synced ? closeErr : syncErr;
        return Fail(error, "cannot flush");
    }
    return true;
}

bool AtomicFile::Commit(std::string* error)
{
    if (!Flush(error))
        return false;
    // rename() swaps the whole file in one step: another process opening the path gets the old
    // content or the new, never a part.
    if (rename(strTemp.c_str(), strPath.c_str()) != 0) {
        const int saved = errno;
        Discard();
        errno = saved;
        return Fail(error, "cannot replace the file");
    }
    strTemp.clear();
    SyncFolderOf(strPath);
    return true;
}

void AtomicFile::Discard()
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    // Tested apart from fd, because after Flush() the file is closed but still has its name.
    if (!strTemp.empty()) {
        unlink(strTemp.c_str());
        strTemp.clear();
    }
}

TempFile::TempFile(const std::string& folder, const std::string& prefix)
{
    std::string name = WorkNames::InFolder(folder, prefix);
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        strError = ErrnoText("cannot create a temporary file");
        return;
    }
    strPath.swap(name);
}

TempFile::~TempFile()
{
    Remove();
}

bool TempFile::Write(const void* data, size_t size, std::string* error)
{
    if (fd < 0)
        errno = EBADF;
    // A failed write leaves the file in place, unlike AtomicFile::Write().
    return (fd >= 0 && WriteAll(fd, data, size)) || Fail(error, "cannot write");
}

// Takes the name away while the descriptor goes on working; the system frees the space when the
// last descriptor closes. strPath keeps its text, and bNamed stops a second unlink from hitting
// another file that took the name since.
void TempFile::Unname()
{
    if (!strPath.empty() && bNamed)
        unlink(strPath.c_str());
    bNamed = false;
}

void TempFile::Remove()
{
    if (!strPath.empty() && bNamed)
        unlink(strPath.c_str());
    // Clearing strPath and fd makes a second call, such as the destructor's, do nothing.
    strPath.clear();
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void RemoveApart(IProgress* progress, std::initializer_list<TempFile*> files)
{
    // The capture copies the list's view, not the pointers behind it. Those last only as long as
    // the caller's expression, so the removal must be finished when this returns.
    RunApartOrHere(progress, [files] {
        for (TempFile* t : files)
            t->Remove();
    });
}

bool WriteAtomic(const std::string& path, const void* data, size_t size, std::string* error, Access access)
{
    AtomicFile file(path, access);
    return file.Open(error) && file.Write(data, size, error) && file.Commit(error);
}

bool WriteAtomicIfChanged(const std::string& path, const Bytes& data, std::string* error, Access access)
{
    Bytes old;
    // The sizes are compared first, so a missing file (-1) or one of another length is not read.
    // The extra byte shows a file that grew in between, and a link is refused here, so it is
    // replaced by a regular file even when its target holds the same data.
    if (Size(path) == static_cast<int64_t>(data.size()) && Read(path, old, data.size() + 1, nullptr, Links::Refuse)
        && old == data)
        return true;
    return WriteAtomic(path, data, error, access);
}

} // namespace Files
