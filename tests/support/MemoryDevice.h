#pragma once
// A device in memory for the stream forms of the file formats: reads hand out the bytes it
// holds, from the start; writes append to them. With FailAfter(n) the device fails as a
// disk does half-way: after n bytes in all have been read or written, the next read or
// write fails and the stream goes bad (not at its end), and so does every one after it.
#include <algorithm>
#include <cstddef>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

class MemoryDevice final : public std::streambuf {
public:
    static constexpr size_t kNever = static_cast<size_t>(-1);

    explicit MemoryDevice(std::string bytes = {})
        : data(std::move(bytes))
        , in(this)
        , out(this)
    {
    }
    MemoryDevice(const MemoryDevice&) = delete;
    MemoryDevice& operator=(const MemoryDevice&) = delete;

    // Reads and writes of more than `bytes` bytes in all fail from here on.
    MemoryDevice& FailAfter(size_t bytes)
    {
        nFailAfter = bytes;
        return *this;
    }

    std::istream& In() { return in; }
    std::ostream& Out() { return out; }
    // What the device holds: the bytes it was made with and those written.
    const std::string& Bytes() const { return data; }
    // The bytes read and written so far.
    size_t Moved() const { return nMoved; }
    // Whether a read or write has failed.
    bool Failed() const { return bFailed; }

protected:
    int_type underflow() override
    {
        if (nRead >= data.size())
            return traits_type::eof();
        return traits_type::to_int_type(data[nRead]);
    }
    int_type uflow() override
    {
        if (nRead >= data.size())
            return traits_type::eof();
        Take(1);
        return traits_type::to_int_type(data[nRead++]);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        const size_t count = std::min(static_cast<size_t>(n), data.size() - std::min(nRead, data.size()));
        const size_t now = Room(count);
        data.copy(s, now, nRead);
        nRead += now;
        Take(count);
        return static_cast<std::streamsize>(count);
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        Take(1);
        data.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // What fits before the fault arrives, as on a disk that fills.
        data.append(s, Room(static_cast<size_t>(n)));
        Take(static_cast<size_t>(n));
        return n;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return dir == std::ios_base::cur && off == 0 ? pos_type(static_cast<off_type>(data.size()))
                                                         : pos_type(off_type(-1));
        const off_type base = dir == std::ios_base::beg ? 0
            : dir == std::ios_base::end                 ? static_cast<off_type>(data.size())
                                                        : static_cast<off_type>(nRead);
        return seekpos(pos_type(base + off), which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        const off_type at = pos;
        if (!(which & std::ios_base::in) || at < 0 || at > static_cast<off_type>(data.size()))
            return pos_type(off_type(-1));
        nRead = static_cast<size_t>(at);
        return pos;
    }

private:
    // How many of `bytes` still go through before the fault.
    size_t Room(size_t bytes) const
    {
        if (bFailed)
            return 0;
        return nFailAfter == kNever ? bytes : std::min(bytes, nFailAfter - std::min(nMoved, nFailAfter));
    }
    // Counts `bytes` as moved, or fails the call: the stream catches the throw and goes bad.
    void Take(size_t bytes)
    {
        if (Room(bytes) < bytes) {
            nMoved += Room(bytes);
            bFailed = true;
            throw std::ios_base::failure("input/output error");
        }
        nMoved += bytes;
    }

    std::string data;
    size_t nRead = 0;
    size_t nMoved = 0;
    size_t nFailAfter = kNever;
    bool bFailed = false;
    std::istream in;
    std::ostream out;
};
