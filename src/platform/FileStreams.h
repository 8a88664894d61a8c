#pragma once
// Files read and written through the standard streams, so that a format's reader and
// writer take any stream (a file, memory) and the file forms only open and close. A read
// or write the system refuses makes the stream bad; StreamFault() then tells why.
#include "platform/Files.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace Files {

// A stream buffer that keeps the reason of its first failure.
class FaultBuf : public std::streambuf {
public:
    const std::string& Reason() const { return strReason; }

protected:
    std::string strReason;
};

// Why the stream went bad: the system's reason for a file stream of this header, else
// "input/output error".
std::string StreamFault(const std::ios& stream);

// A regular file read through a stream (see OpenForReading); IsOpen() and Reason() tell
// whether it opened. Seeking works, so the stream's size can be taken.
class ReadStream : public std::istream {
public:
    explicit ReadStream(const std::string& path, Links links = Links::Follow);
    ~ReadStream() override;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    bool IsOpen() const;
    // Why it did not open, or why a read failed.
    const std::string& Reason() const;
    // Bytes of the file when opened.
    uint64_t Size() const;

private:
    class Buf;
    std::unique_ptr<Buf> buf;
};

// An AtomicFile written through a stream: what goes into the stream reaches the file's
// temporary; Commit() flushes the stream and puts the file in place. A write that fails
// makes the stream bad and discards the temporary; the file at the path stays as it was.
class AtomicStream : public std::ostream {
public:
    explicit AtomicStream(std::string path, Access access = Access::OwnerOnly);
    // Into a file the caller opened and puts in place itself.
    explicit AtomicStream(AtomicFile& file);
    ~AtomicStream() override;
    AtomicStream(const AtomicStream&) = delete;
    AtomicStream& operator=(const AtomicStream&) = delete;

    bool Open(std::string* error = nullptr);
    bool Commit(std::string* error = nullptr);
    // Flushes and closes without putting it in place (see AtomicFile::Flush).
    bool Flush(std::string* error = nullptr);
    AtomicFile& File();
    const std::string& Path() const;

private:
    class Buf;
    std::unique_ptr<Buf> buf;
};

// A TempFile written through a stream, from its start: what goes into the stream reaches
// the file as the buffer fills and at each flush. A write that fails makes the stream bad
// (StreamFault() tells why).
class TempStream : public std::ostream {
public:
    explicit TempStream(TempFile& file);
    ~TempStream() override;
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;

private:
    class Buf;
    std::unique_ptr<Buf> buf;
};

} // namespace Files
