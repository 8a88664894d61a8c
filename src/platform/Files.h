#pragma once
// Files of the working folder: lookup regardless of case, whole-file reads, and
// whole-file writes that replace the old file only once the new one is complete.
#include "platform/BinaryIO.h"

#include <cstdint>
#include <string>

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

// Reads at most maxBytes of the file. False when it cannot be opened or read.
bool Read(const std::string& path, Bytes& out, size_t maxBytes = SIZE_MAX);

// Free bytes for an unprivileged writer on the file system of `folder`; -1 when unknown.
int64_t FreeSpace(const std::string& folder);
// The folder part of a path ("." for a bare name, "/" for a name at the root).
std::string FolderOf(const std::string& path);
// The file name of a path: what follows its last '/'.
std::string FileNameOf(const std::string& path);

// Renames `from` over `to` and makes the change durable (the folder is flushed to disk).
bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
// Copies the file at `from` to `to` through an AtomicFile: `to` is the whole copy, on
// disk, or as it was.
bool Copy(const std::string& from, const std::string& to, std::string* error = nullptr);

// A file written piece by piece into a temporary beside `path` and put in place whole:
// Commit() flushes it to disk and renames it over `path`. Until then, and after any
// failure, the file at `path` stays as it was; the temporary goes with the object. The
// new file takes the mode of the one it replaces, else 0666 less the umask.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(std::string* error = nullptr);
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    bool Commit(std::string* error = nullptr);
    // Removes the temporary; the file at the path is not touched.
    void Discard();

    bool IsOpen() const { return fd >= 0; }
    const std::string& Path() const { return strPath; }

private:
    std::string strPath;
    std::string strTemp;
    int fd = -1;
};

// A file of a unique name (mode 0600) in `folder`, for work that must not be seen under
// any fixed name; removed when the object goes.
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

private:
    std::string strPath;
    std::string strError;
};

// Writes the data to a temporary file beside `path`, flushes it to disk and renames it
// over `path`. On any failure the old file stays as it was and the temporary is removed.
bool WriteAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
inline bool WriteAtomic(const std::string& path, const Bytes& data, std::string* error = nullptr)
{
    return WriteAtomic(path, data.data(), data.size(), error);
}

// WriteAtomic, unless the file holds exactly these bytes already: then nothing is written
// (a folder that cannot be written loses nothing when nothing changed).
bool WriteAtomicIfChanged(const std::string& path, const Bytes& data, std::string* error = nullptr);

} // namespace Files
