#pragma once
// Files of the working folder: lookup regardless of case, whole-file reads, and
// whole-file writes that replace the old file only once the new one is complete.
#include "platform/BinaryIO.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class IProgress;

namespace Files {

// The process's current directory, without a trailing '/'.
std::string WorkingFolder();
// The folder of the running executable (where the program's tools and libraries are).
std::string ProgramFolder();

// The path of `name` in `folder` (the working folder when empty): the exact name when
// it exists, else the first entry equal to it regardless of case, else empty.
std::string Find(const std::string& name, const std::string& folder = {});
// Find(), or folder/name when no such file exists (the name a new file gets).
std::string Resolve(const std::string& name, const std::string& folder = {});
bool Exists(const std::string& name, const std::string& folder = {});
// Size in bytes, -1 when the file cannot be examined.
int64_t Size(const std::string& path);
// The file a symbolic link at the path leads to, through every link on the way (a relative
// link from its own folder); the path itself when it is no link. The file need not exist.
// A file replaced by a rename is replaced there, so that the link stays and leads to the
// new file.
std::string LinkTarget(const std::string& path);
// Whether this process may write the file or folder at the path (its permissions for the
// effective user, and a file system that is not read-only).
bool CanWrite(const std::string& path);

// Whether a symbolic link at the path is followed when the file is opened. A file the
// program knows by a fixed name is opened with Refuse, so that a link planted there
// cannot redirect it.
enum class Links { Follow, Refuse };

// Opens a regular file for reading without ever blocking: a FIFO, a device, a folder (and,
// with Links::Refuse, a symbolic link) is refused. The descriptor, else -1 with the reason
// in `error` (errno is set).
int OpenForReading(const std::string& path, std::string* error = nullptr, Links links = Links::Follow);
// Opens a file of a fixed name (a log) for appending, creating it with mode 0600; a link
// (symbolic, or a hard link: errno EMLINK), a FIFO, a device or a folder at the path is
// refused without blocking, before anything is written or emptied. `truncate` empties
// it first. The descriptor, else -1 with the reason.
int OpenForAppend(const std::string& path, bool truncate, std::string* error = nullptr);
// Creates an empty file of mode 0600 that must not exist yet (a link at the path counts as
// existing). False with the reason.
bool CreateOwnerOnly(const std::string& path, std::string* error = nullptr);
// Opens the regular file at `path` to set its mode, never through a link and never a FIFO
// or a device; -1 when it is none.
int OpenToMode(const std::string& path);
// The program's own file at `path`, written to stand in for one of mode `old`, takes that
// one's permissions without set-id bits or write for group and others
// (FileModes::Replacing), set on the opened file. False when it is no regular file.
bool TakeOwnModeOf(const std::string& path, mode_t old);

// What is at a path, the path itself (a link is not followed).
enum class Kind { Missing, Regular, Link, Folder, Fifo, Device, Other, Unknown };
Kind KindOf(const std::string& path);
// How a kind other than Regular is named to the user: "a symbolic link", "a FIFO", ...
std::string KindText(Kind kind);

// Reads at most maxBytes of a regular file (see OpenForReading). False when it cannot be
// opened or read, with the reason in `error`.
bool Read(const std::string& path, Bytes& out, size_t maxBytes = SIZE_MAX, std::string* error = nullptr,
    Links links = Links::Follow);

// Free bytes for an unprivileged writer on the file system of `folder`; -1 when unknown.
int64_t FreeSpace(const std::string& folder);
// The folder part of a path ("." for a bare name, "/" for a name at the root).
std::string FolderOf(const std::string& path);
// The file name of a path: what follows its last '/'.
std::string FileNameOf(const std::string& path);

// Who may read a new file the program writes: OwnerOnly (0600, whatever the umask) for
// anything that holds client data or a secret of the program's own, Shared 0666 less the
// umask (settings, and what the user saves for others). A file that replaces a regular one
// takes that one's permissions either way, without set-id bits and with write for group
// and others only where a new one would have it (FileModes::Replacing).
enum class Access { OwnerOnly, Shared };

// Why what is open at `fd` (a file or a folder) may hold what someone other than this user
// wrote: "belongs to another user", "can be written by other users"; empty when it is this
// user's own and only its owner may write it. On a file system that records no owner (FAT,
// exFAT: every file shows the owner and mode the mount gives) it counts as the user's own.
std::string NotOwnersAlone(int fd);

// Renames `from` over `to` and makes the change durable (the folder is flushed to disk).
// Nothing is allocated once the rename is done.
bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
// The entries of the folder the file at `path` is named in on disk, so that a file renamed
// in it survives a power loss; allocates nothing.
void SyncFolderOf(const std::string& path) noexcept;
// Copies the file at `from` to `to` through an AtomicFile: `to` is the whole copy, on
// disk, or as it was.
bool Copy(const std::string& from, const std::string& to, std::string* error = nullptr,
    Access access = Access::OwnerOnly);

// A file written piece by piece into a temporary beside `path` and put in place whole:
// Commit() flushes it to disk and renames it over `path` (a link there is replaced, never
// followed). Until then, and after any failure, the file at `path` stays as it was; the
// temporary goes with the object. The temporary is 0600 while it is written.
class AtomicFile {
public:
    explicit AtomicFile(std::string path, Access access = Access::OwnerOnly);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(std::string* error = nullptr);
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    bool Commit(std::string* error = nullptr);
    // Flushes the temporary to disk and closes it without putting it in place, for files
    // that go in place together with others; it stays at TempPath() until Discard().
    bool Flush(std::string* error = nullptr);
    // The object lets go of its temporary (which someone else renames or removes now).
    void Release() { strTemp.clear(); }
    // Removes the temporary; the file at the path is not touched.
    void Discard();

    bool IsOpen() const { return fd >= 0; }
    const std::string& Path() const { return strPath; }
    const std::string& TempPath() const { return strTemp; }

private:
    std::string strPath;
    std::string strTemp;
    Access access;
    int fd = -1;
};

// A file of a unique name (mode 0600) in `folder`, for work that must not be seen under
// any fixed name; held open (so that the start-up of another run sees it in use) and
// removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& folder, const std::string& prefix = "zel");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Empty when no file could be made; Error() says why.
    const std::string& Path() const { return strPath; }
    const std::string& Error() const { return strError; }
    explicit operator bool() const { return !strPath.empty(); }
    // Appends to the file; false with the reason.
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    // The file held open, for reads and writes at an offset; -1 when there is none.
    int Descriptor() const { return fd; }
    // The file's name removed now; the file lives on, held open, until Remove or the
    // object's end, so that no end of the program leaves it behind. Path() still says
    // what it was.
    void Unname();
    // The file removed now (its pages, when it is large, take a while to be given back).
    void Remove();

private:
    bool bNamed = true;
    std::string strPath;
    std::string strError;
    int fd = -1;
};

// The temporaries named removed through the progress's RunApart (here without a
// progress): a large file's pages take a while to be given back. A job's last step over
// its temporaries; one it leaves otherwise (a throw) goes in place with its TempFile.
void RemoveApart(IProgress* progress, std::initializer_list<TempFile*> files);

// Writes the data to a temporary file beside `path`, flushes it to disk and renames it
// over `path`. On any failure the old file stays as it was and the temporary is removed.
bool WriteAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr,
    Access access = Access::OwnerOnly);
inline bool WriteAtomic(
    const std::string& path, const Bytes& data, std::string* error = nullptr, Access access = Access::OwnerOnly)
{
    return WriteAtomic(path, data.data(), data.size(), error, access);
}

// WriteAtomic, unless the regular file at the path (not a link) holds exactly these bytes
// already: then nothing is written (a folder that cannot be written loses nothing when
// nothing changed).
bool WriteAtomicIfChanged(
    const std::string& path, const Bytes& data, std::string* error = nullptr, Access access = Access::OwnerOnly);

} // namespace Files
