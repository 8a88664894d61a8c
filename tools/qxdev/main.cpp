// qxdev: the device detection program. Started by the program with its main window's id
// as the first argument, it looks for an attached sensor and answers once, on standard
// output, with the 12-byte reply: device type, option A, option B, each a 32-bit
// little-endian integer.
//
// No sensor that this program can recognise is known yet, so nothing answers and the
// reply names the simulator (type 5). Whatever probes come here must keep the whole
// search well under the 5 s after which the program gives up on the answer.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int32_t kSimulator = 5;

struct Reply {
    int32_t deviceType = kSimulator;
    int32_t optionA = 0;
    int32_t optionB = 0;
};

bool IsWindowId(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void Put(unsigned char* out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool WriteAll(const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !IsWindowId(argv[1])) {
        std::fputs("usage: qxdev <main window id>\n", stderr);
        return 2;
    }
    const Reply reply;
    unsigned char bytes[12];
    Put(bytes, reply.deviceType);
    Put(bytes + 4, reply.optionA);
    Put(bytes + 8, reply.optionB);
    return WriteAll(bytes, sizeof bytes) ? 0 : 1;
}
