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
