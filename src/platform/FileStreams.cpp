/*
 * Puts standard stream buffers over file descriptors, AtomicFile and TempFile. Reads fill a 64 KiB
 * buffer from the descriptor; writes collect in a buffer of that size and go to the file object
 * when it fills, when a large piece comes or at a flush. A failure leaves its text in the FaultBuf
 * base and makes the stream bad, and StreamFault() fetches it. The write buffers do not drain on
 * destruction, so AtomicStream needs Commit() or Flush(), and TempStream a flush, before it goes
 * away.
 */
#include "platform/FileStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Files {

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
}

std::string StreamFault(const std::ios& stream)
{
    if (const auto* buf = dynamic_cast<const FaultBuf*>(stream.rdbuf()); buf && !buf->Reason().empty())
        return buf->Reason();
    return "input/output error";
}

class ReadStream::Buf final : public FaultBuf {
public:
    Buf(const std::string& path, Links links)
        : fd(OpenForReading(path, &strReason, links))
        , data(kBufferBytes)
    {
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0)
            nSize = static_cast<uint64_t>(st.st_size);
    }
    ~Buf() override
    {
        if (fd >= 0)
            close(fd);
    }
    bool IsOpen() const { return fd >= 0; }
    uint64_t Size() const { return nSize; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t n = fd < 0 ? -1 : ::read(fd, data.data(), data.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                strReason = fd < 0 ? "not open" : std::strerror(errno);
                // The stream goes bad, not merely at its end.
                throw std::ios_base::failure(strReason);
            }
            nFilePos += static_cast<uint64_t>(n);
            setg(data.data(), data.data(), data.data() + n);
            return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
        }
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        // The descriptor stands at the end of what was buffered, so the unread bytes come off:
        // with 65536 read and 100 consumed, 65536 - 65436 = 100.
        const off_type here = static_cast<off_type>(nFilePos) - (egptr() - gptr());
        const off_type base = dir == std::ios_base::beg ? 0
            : dir == std::ios_base::end                 ? static_cast<off_type>(nSize)
                                                        : here;
        // A plain tell keeps the buffered bytes instead of seeking and reading them again.
        if (dir == std::ios_base::cur && off == 0)
            return pos_type(here);
        return seekpos(pos_type(base + off), which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        const off_type at = pos;
        if (fd < 0 || !(which & std::ios_base::in) || at < 0 || lseek(fd, at, SEEK_SET) < 0)
            return pos_type(off_type(-1));
        nFilePos = static_cast<uint64_t>(at);
        // An empty get area makes the next read call underflow(), which reads at the new offset.
        setg(data.data(), data.data(), data.data());
        return pos;
    }

private:
    int fd;
    std::vector<char> data;
    uint64_t nSize = 0;
    uint64_t nFilePos = 0;
};

ReadStream::ReadStream(const std::string& path, Links links)
    : std::istream(nullptr)
    , buf(std::make_unique<Buf>(path, links))
{
    // The base was built with no buffer, as buf did not exist yet, and so was bad; rdbuf() sets
    // the buffer and clears that state, so the open check must come after it.
    rdbuf(buf.get());
    if (!buf->IsOpen())
        setstate(std::ios_base::badbit);
}

ReadStream::~ReadStream() = default;

bool ReadStream::IsOpen() const
{
    return buf->IsOpen();
}

const std::string& ReadStream::Reason() const
{
    return buf->Reason();
}

uint64_t ReadStream::Size() const
{
    return buf->Size();
}

namespace {

// Written through a buffer into a file whose `write` takes the pieces; a failing write
// keeps its reason and makes the stream bad.
class WriteBuf : public FaultBuf {
public:
    using Writer = std::function<bool(const void* data, size_t size, std::string* error)>;
    explicit WriteBuf(Writer writer)
        : write(std::move(writer))
        , data(kBufferBytes)
    {
        Reset();
    }
    void Reset()
    {
        strReason.clear();
        setp(data.data(), data.data() + data.size());
    }
    // What waits in the buffer, written; false with the reason.
    bool Drain()
    {
        const size_t n = static_cast<size_t>(pptr() - pbase());
        // The buffer is emptied before the write, so a piece that failed is not sent a second
        // time.
        setp(data.data(), data.data() + data.size());
        // After a first failure nothing more reaches the file until Reset(), so no later piece
        // lands behind a gap.
        if (!strReason.empty())
            return false;
        if (n && !write(data.data(), n, &strReason))
            return false;
        return true;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            throw std::ios_base::failure(strReason);
        // The character that found no room starts the emptied buffer; eof asks only for the drain.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Large pieces go straight to the file.
        if (static_cast<size_t>(n) < data.size())
            return std::streambuf::xsputn(s, n);
        // Buffered bytes go first, to keep the order of the output.
        if (!Drain() || !write(s, static_cast<size_t>(n), &strReason))
            throw std::ios_base::failure(strReason);
        return n;
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    Writer write;
    std::vector<char> data;
};

} // namespace

class AtomicStream::Buf final : public WriteBuf {
public:
    Buf(std::string path, Access access)
        : Buf(std::make_unique<AtomicFile>(std::move(path), access))
    {
    }
    explicit Buf(AtomicFile& f)
        : WriteBuf([&f](const void* d, size_t n, std::string* e) { return f.Write(d, n, e); })
        , file(f)
    {
    }
    AtomicFile& File() { return file; }

private:
    // Takes the file by reference first and by ownership after: the object stays at the same heap
    // address, so the reference and the writer's capture hold.
    explicit Buf(std::unique_ptr<AtomicFile> made)
        : Buf(*made)
    {
        owned = std::move(made);
    }
    std::unique_ptr<AtomicFile> owned;
    AtomicFile& file;
};

class TempStream::Buf final : public WriteBuf {
public:
    // Only a reference is captured, so the TempFile must outlive every write through the stream.
    explicit Buf(TempFile& file)
        : WriteBuf([&file](const void* d, size_t n, std::string* e) { return file.Write(d, n, e); })
    {
    }
};

TempStream::TempStream(TempFile& file)
    : std::ostream(nullptr)
    , buf(std::make_unique<Buf>(file))
{
    rdbuf(buf.get());
}

TempStream::~TempStream() = default;

AtomicStream::AtomicStream(std::string path, Access access)
    : std::ostream(nullptr)
    , buf(std::make_unique<Buf>(std::move(path), access))
{
    rdbuf(buf.get());
}

AtomicStream::AtomicStream(AtomicFile& file)
    : std::ostream(nullptr)
    , buf(std::make_unique<Buf>(file))
{
    rdbuf(buf.get());
}

AtomicStream::~AtomicStream() = default;

bool AtomicStream::Open(std::string* error)
{
    // Clears a failure of an earlier use; otherwise the stream would refuse all writes to the new
    // temporary.
    clear();
    buf->Reset();
    return buf->File().Open(error);
}

namespace {
bool Drained(std::ostream& out, std::string* error)
{
    out.flush();
    if (out)
        return true;
    if (error)
        *error = StreamFault(out);
    return false;
}
} // namespace

bool AtomicStream::Commit(std::string* error)
{
    // A bad stream never reaches the file's Commit(), so a partly written temporary is not put in
    // place.
    return Drained(*this, error) && buf->File().Commit(error);
}

bool AtomicStream::Flush(std::string* error)
{
    return Drained(*this, error) && buf->File().Flush(error);
}

AtomicFile& AtomicStream::File()
{
    return buf->File();
}

const std::string& AtomicStream::Path() const
{
    return buf->File().Path();
}

} // namespace Files
