/*
 * Opens a pseudo-terminal pair and plays the device on its master end, moving bytes with
 * non-blocking calls that wait in poll. Write and WriteWithin share one send loop, as does the
 * echo thread, which reads the master and sends back what it got. The descriptor is a plain int
 * shared with that thread, so Close joins the thread before it closes the master. Once the master
 * is -1, sending and reading return at once with nothing.
 */
#include "support/PtyPeer.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    char name[256] = {};
    termios raw {};
    // Raw mode keeps the terminal layer from echoing bytes or translating line ends, so binary
    // data arrives unchanged.
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        master = slave = -1;
        return;
    }
    slaveName = name;
    // Send and Read rely on EAGAIN in place of blocking, otherwise a full line would hold them
    // past their deadline.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
}

PtyPeer::~PtyPeer()
{
    StopEcho();
    Close();
    // The slave end stays open for the whole life of the object. This lets LineSettings query it,
    // and on Linux it keeps master reads from failing with EIO when the code under test closes its
    // own descriptor.
    if (slave >= 0)
        ::close(slave);
}

bool PtyPeer::Write(const void* data, size_t size)
{
    return Send(data, size, -1, nullptr) == size;
}

size_t PtyPeer::WriteWithin(const void* data, size_t size, int timeoutMs)
{
    return Send(data, size, timeoutMs, nullptr);
}

size_t PtyPeer::Send(const void* data, size_t size, int timeoutMs, const std::atomic<bool>* keepGoing)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // An end of -1 means no deadline.
    const int64_t end = timeoutMs < 0 ? -1 : Clock::RealTickMs() + timeoutMs;
    size_t sent = 0;
    while (sent < size && master >= 0 && (!keepGoing || keepGoing->load())) {
        const ssize_t r = ::write(master, p + sent, size - sent);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // Waiting in slices of at most 100 ms lets the loop look at keepGoing again while the line
        // is full. With 250 ms allowed and nobody reading, the waits are about 100, 100 and 50 ms.
        int64_t wait = 100;
        if (end >= 0) {
            const int64_t left = end - Clock::RealTickMs();
            if (left <= 0)
                break;
            wait = std::min<int64_t>(left, wait);
        }
        pollfd fds { master, POLLOUT, 0 };
        ::poll(&fds, 1, static_cast<int>(wait));
    }
    return sent;
}

std::string PtyPeer::Read(size_t size, int timeoutMs)
{
    std::string out;
    const int64_t end = Clock::RealTickMs() + timeoutMs;
    char buf[4096];
    while (out.size() < size && master >= 0) {
        const int64_t left = end - Clock::RealTickMs();
        if (left <= 0)
            break;
        pollfd fds { master, POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the deadline check, which ends the loop.
        if (::poll(&fds, 1, static_cast<int>(left)) <= 0)
            continue;
        // Asks for no more than is still missing, so bytes beyond `size` stay in the line for the
        // next call.
        const ssize_t r = ::read(master, buf, std::min(sizeof buf, size - out.size()));
        if (r > 0)
            out.append(buf, static_cast<size_t>(r));
        else if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

std::string PtyPeer::ReadSome(int timeoutMs)
{
    std::string out;
    if (master < 0)
        return out;
    pollfd fds { master, POLLIN, 0 };
    // With a timeout of 0 this only picks up what is already there. Timeout, error and a closed
    // peer all give an empty string.
    if (::poll(&fds, 1, timeoutMs) <= 0)
        return out;
    char buf[4096];
    const ssize_t r = ::read(master, buf, sizeof buf);
    if (r > 0)
        out.assign(buf, static_cast<size_t>(r));
    return out;
}

std::string PtyPeer::LineSettings() const
{
    termios tio {};
    if (slave < 0 || tcgetattr(slave, &tio) != 0)
        return {};
    static const struct {
        speed_t code;
        int baud;
    } speeds[] = { { B1200, 1200 }, { B2400, 2400 }, { B4800, 4800 }, { B9600, 9600 }, { B19200, 19200 },
        { B38400, 38400 }, { B57600, 57600 }, { B115200, 115200 } };
    // Stays 0 for a speed outside the table, giving for example "0 8N1".
    int baud = 0;
    for (const auto& s : speeds)
        if (cfgetospeed(&tio) == s.code)
            baud = s.baud;
    const int bits[] = { 5, 6, 7, 8 };
    // The size is a multi-bit field, so it is masked out and compared whole rather than tested bit
    // by bit.
    const tcflag_t size = tio.c_cflag & CSIZE;
    const int dataBits = bits[size == CS5 ? 0 : size == CS6 ? 1 : size == CS7 ? 2 : 3];
    const char parity = (tio.c_cflag & PARENB) == 0 ? 'N' : ((tio.c_cflag & PARODD) ? 'O' : 'E');
    const int stop = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return std::to_string(baud) + " " + std::to_string(dataBits) + parity + std::to_string(stop);
}

void PtyPeer::StartEcho()
{
    // A second call while the echo is on must not assign to a thread that is still joinable, which
    // would end the program.
    if (bEcho.exchange(true))
        return;
    echo = std::thread([this] {
        char buf[4096];
        while (bEcho.load() && master >= 0) {
            // The 20 ms limit bounds how long StopEcho waits on a quiet line; passing bEcho to
            // Send does the same on a full one.
            pollfd fds { master, POLLIN, 0 };
            if (::poll(&fds, 1, 20) <= 0)
                continue;
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0)
                Send(buf, static_cast<size_t>(r), -1, &bEcho);
            else if (r < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
    });
}

void PtyPeer::StopEcho()
{
    bEcho.store(false);
    if (echo.joinable())
        echo.join();
}

void PtyPeer::Close()
{
    StopEcho();
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
}
