/*
 * Drives a terminal device without blocking calls: the descriptor is non-blocking, and Read and
 * WriteBytes wait in poll() on it together with an eventfd that Interrupt signals. Open takes the
 * port and sets raw mode, Configure then sets speed and framing, and Close undoes the RS-485 mode
 * before giving the port up. Failures pass through Fail, which keeps the code and its text for the
 * caller. Write wraps WriteBytes with the RTS handling for drivers that cannot do it, and the line
 * actions are noted in a record under its own lock.
 */
#include "platform/SerialPort.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// Termios takes speed codes, not plain numbers, so only the rates in the table can be set; for
// another rate the output is left untouched and Configure fails with EINVAL.
bool BaudConstant(int baud, speed_t& out)
{
    static const struct {
        int baud;
        speed_t code;
    } table[] = { { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 }, { 200, B200 }, { 300, B300 },
        { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
        { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
        { 460800, B460800 }, { 500000, B500000 }, { 576000, B576000 }, { 921600, B921600 }, { 1000000, B1000000 } };
    for (const auto& e : table) {
        if (e.baud == baud) {
            out = e.code;
            return true;
        }
    }
    return false;
}

// The driver has no such line or request: not a failure of the port.
bool NotSupported(int err)
{
    return err == ENOTTY || err == EINVAL || err == ENOTSUP || err == ENOSYS;
}

// How long a write of `size` bytes may take in ms; -1 when writes do not time out.
int64_t WriteLimitMs(const SerialPort::Timeouts& t, size_t size)
{
    if (t.writeMultiplier == 0 && t.writeConstant == 0)
        return -1;
    // Worked out in 64 bits so that large multipliers do not wrap. A multiplier of 2, a constant
    // of 50 and 100 bytes give 250 ms.
    return static_cast<int64_t>(t.writeMultiplier) * static_cast<int64_t>(size) + t.writeConstant;
}

} // namespace

SerialPort::SerialPort()
{
    // Non-blocking, so that Resume can read the counter even when nobody has signalled. If the
    // creation fails, Open refuses to work, since a read could then not be woken.
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SerialPort::~SerialPort()
{
    Close();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

bool SerialPort::Fail(int code)
{
    nLastError = code;
    strLastError = std::strerror(code);
    return false;
}

bool SerialPort::Open(const std::string& name, bool readOnly)
{
    if (fd >= 0)
        return Fail(EBUSY);
    if (wakeFd < 0)
        return Fail(EMFILE);
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves the waiting to poll();
    // O_NOCTTY keeps the device from becoming the controlling terminal of the process.
    const int handle = ::open(name.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return Fail(errno);
    // Not shared: the advisory lock holds against every other opener, the terminal's
    // exclusive mode against openers that do not lock.
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        // The code is copied before the close, which may overwrite errno. A lock held elsewhere is
        // reported as EBUSY, like a second Open on this object.
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(handle);
        return Fail(err);
    }
    termios tio {};
    if (tcgetattr(handle, &tio) != 0) {
        const int err = errno;
        ::close(handle);
        return Fail(err);
    }
    ioctl(handle, TIOCEXCL);
    cfmakeraw(&tio);
    // CLOCAL ignores the carrier line, so devices wired without it work; CREAD switches the
    // receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With no minimum count and no timer, the terminal layer does not wait by itself; Read applies
    // the time-outs.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(handle, TCSANOW, &tio) != 0) {
        const int err = errno;
        ::close(handle);
        return Fail(err);
    }
    // Set only once the steps that can fail are done, so a failed Open leaves the object closed
    // and the handle released.
    fd = handle;
    portName = name;
    nOverruns = nParityErrors = nFrameErrors = nBreaks = 0;
    // The driver's counters may already hold older errors. Taking them as the baseline keeps the
    // first ClearErrors from reporting what happened before this Open.
    serial_icounter_struct counts {};
    if (ioctl(fd, TIOCGICOUNT, &counts) == 0) {
        nOverruns = counts.overrun + counts.buf_overrun;
        nParityErrors = counts.parity;
        nFrameErrors = counts.frame;
        nBreaks = counts.brk;
    }
    nLastError = 0;
    strLastError.clear();
    return true;
}

void SerialPort::Close()
{
    if (fd < 0)
        return;
    // Must run while the descriptor is still open, because it hands the driver its earlier RS-485
    // settings back.
    SetRtsToggle(false);
    ioctl(fd, TIOCNXCL);
    ::close(fd); // also releases the lock
    fd = -1;
    portName.clear();
}

bool SerialPort::Configure(const LineSettings& s)
{
    if (fd < 0)
        return Fail(EBADF);
    speed_t speed;
    // Checked before anything is changed; the data bits index the table of sizes below, so 5 to 8
    // must map to 0 to 3.
    if (!BaudConstant(s.baud, speed) || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return Fail(EINVAL);
    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        return Fail(errno);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // The cases below only set bits, so the framing of an earlier call has to be cleared first.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    tio.c_cflag |= sizes[s.dataBits - 5];
    switch (s.parity) {
    case NoParity:
        break;
    case OddParity:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EvenParity:
        tio.c_cflag |= PARENB;
        break;
    case MarkParity:
        // With CMSPAR the parity bit is constant: PARODD set makes it mark, PARODD clear makes it
        // space.
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SpaceParity:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (s.parity == NoParity)
        tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    else
        tio.c_iflag |= INPCK;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return Fail(errno);
    return true;
}

int SerialPort::Read(void* buffer, size_t size)
{
    if (fd < 0) {
        Fail(EBADF);
        return -1;
    }
    if (bInterrupted.load()) {
        Fail(EINTR);
        return -1;
    }
    if (size == 0)
        return 0;
    const Timeouts t = timeouts;
    // The special modes are recognised by their exact combination of values; anything else falls
    // through to the total and interval limits.
    const bool atOnce = t.readInterval == kForever && t.readMultiplier == 0 && t.readConstant == 0;
    const bool firstByte
        = t.readInterval == kForever && t.readMultiplier == kForever && t.readConstant > 0 && t.readConstant < kForever;
    // With a multiplier of 2, a constant of 100 and 50 bytes asked for, the limit is 200 ms from
    // the start of the call.
    int64_t total = -1; // no limit
    if (firstByte)
        total = t.readConstant;
    else if (!atOnce && (t.readMultiplier != 0 || t.readConstant != 0))
        total = static_cast<int64_t>(t.readMultiplier) * static_cast<int64_t>(size) + t.readConstant;
    const int64_t interval = (t.readInterval == 0 || t.readInterval == kForever) ? -1 : t.readInterval;

    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    const int64_t start = Clock::RealTickMs();
    int64_t lastByte = start;
    for (;;) {
        int64_t wait = -1;
        if (atOnce) {
            wait = 0;
        } else {
            const int64_t now = Clock::RealTickMs();
            if (total >= 0)
                wait = std::max<int64_t>(0, start + total - now);
            // The gap limit starts with the first byte, and the nearer limit wins: with 80 ms left
            // in total, an interval of 20 and the last byte 15 ms ago, the wait is 5 ms.
            if (interval >= 0 && got > 0) {
                const int64_t gap = std::max<int64_t>(0, lastByte + interval - now);
                wait = wait < 0 ? gap : std::min(wait, gap);
            }
        }
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        // The cap keeps the value within int. A longer wait is not cut short, as the loop works
        // out the rest and polls again.
        const int n = ::poll(fds, 2, wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return got > 0 ? static_cast<int>(got) : -1;
        }
        // Interruption goes before waiting data. The eventfd is not emptied here, so later reads
        // also return until Resume; bytes already read are still handed over.
        if (fds[1].revents != 0 || bInterrupted.load()) {
            Fail(EINTR);
            return got > 0 ? static_cast<int>(got) : -1;
        }
        // Data is taken before the hang-up flags are looked at, so the last bytes of a line that
        // went away are still delivered.
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t r = ::read(fd, out + got, size - got);
            if (r > 0) {
                got += static_cast<size_t>(r);
                lastByte = Clock::RealTickMs();
                // In first-byte mode whatever the first successful read brought is the answer,
                // even if it is less than asked for.
                if (got == size || firstByte)
                    return static_cast<int>(got);
                continue;
            }
            if (r < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Readable but nothing to read: the line has hung up.
            Fail(r < 0 ? errno : EIO);
            return got > 0 ? static_cast<int>(got) : -1;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            Fail(EIO);
            return got > 0 ? static_cast<int>(got) : -1;
        }
        // Ends only after a poll that did not wait. When a longer wait runs out, the loop polls
        // once more with 0 and so picks up bytes that came at the last moment.
        if (n == 0 && wait == 0)
            return static_cast<int>(got);
    }
}

int SerialPort::Write(const void* data, size_t size)
{
    // RTS is toggled here where the driver does not do it.
    const bool toggle = fd >= 0 && bRtsToggle && !bDriverToggles;
    if (toggle)
        SetRts(true);
    // A write is recorded with the time it began.
    const int64_t began = Clock::RealTickMs();
    const int n = WriteBytes(data, size);
    if (n > 0)
        Note(LineEvent::Sent, static_cast<size_t>(n), began);
    if (toggle) {
        const int64_t limit = WriteLimitMs(timeouts, size);
        // RTS has to stay up until the last bit is out, or the end of the message is lost on the
        // line. The wait is 1000 ms when writes have no limit and at most 60000 ms otherwise; RTS
        // is lowered whatever the outcome.
        Drain(static_cast<int>(limit < 0 ? 1000 : std::min<int64_t>(limit, 60000)));
        SetRts(false);
    }
    return n;
}

int SerialPort::WriteBytes(const void* data, size_t size)
{
    if (fd < 0) {
        Fail(EBADF);
        return -1;
    }
    const int64_t total = WriteLimitMs(timeouts, size);
    const auto* in = static_cast<const unsigned char*>(data);
    size_t sent = 0;
    const int64_t start = Clock::RealTickMs();
    while (sent < size) {
        // Writing is tried first, and poll() is reached only when the driver's queue takes no
        // more.
        const ssize_t r = ::write(fd, in + sent, size - sent);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN) {
            Fail(errno);
            return sent > 0 ? static_cast<int>(sent) : -1;
        }
        int64_t wait = -1;
        if (total >= 0) {
            wait = std::max<int64_t>(0, start + total - Clock::RealTickMs());
            // A time-out is not an error: the count so far is returned, which may be 0.
            if (wait == 0)
                break;
        }
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
        const int n = ::poll(fds, 2, wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
        if (n < 0 && errno != EINTR) {
            Fail(errno);
            return sent > 0 ? static_cast<int>(sent) : -1;
        }
        // An interruption also ends a write, with the count so far and without setting an error.
        if (n > 0 && (fds[1].revents != 0 || bInterrupted.load()))
            break;
        if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            Fail(EIO);
            return sent > 0 ? static_cast<int>(sent) : -1;
        }
    }
    return static_cast<int>(sent);
}

bool SerialPort::Purge(bool input, bool output)
{
    if (fd < 0)
        return Fail(EBADF);
    if (!input && !output)
        return true;
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (tcflush(fd, queue) != 0)
        return Fail(errno);
    return true;
}

bool SerialPort::SetModemLine(int line, bool on)
{
    if (fd < 0)
        return Fail(EBADF);
    int bits = line;
    // These requests set or clear only the given bit and leave the other modem lines as they are.
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !NotSupported(errno))
        return Fail(errno);
    return true;
}

bool SerialPort::SetRts(bool on)
{
    // Noted before the request and whatever its result, so the record also works on a
    // pseudo-terminal without modem lines.
    Note(on ? LineEvent::RtsUp : LineEvent::RtsDown);
    return SetModemLine(TIOCM_RTS, on);
}

bool SerialPort::SetDtr(bool on)
{
    Note(on ? LineEvent::DtrUp : LineEvent::DtrDown);
    return SetModemLine(TIOCM_DTR, on);
}

bool SerialPort::SetRtsToggle(bool on)
{
    if (fd < 0)
        return Fail(EBADF);
    // Switching on twice must do nothing: a second pass would save our own RS-485 settings as the
    // driver's earlier ones.
    if (on == bRtsToggle)
        return true;
    if (on) {
        // RS-485 mode: the driver raises RTS for each transmission and lowers it when the
        // last bit has left, and the port still receives meanwhile.
        serial_rs485 before {};
        const bool saved = ioctl(fd, TIOCGRS485, &before) == 0;
        if (saved)
            rs485Before.assign(
                reinterpret_cast<unsigned char*>(&before), reinterpret_cast<unsigned char*>(&before) + sizeof before);
        serial_rs485 rs {};
        // Starting from the driver's own settings keeps its other values, such as delays, and
        // changes only the flags below.
        if (saved)
            rs = before;
        rs.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RX_DURING_TX;
        rs.flags &= ~static_cast<uint32_t>(SER_RS485_RTS_AFTER_SEND);
        bDriverToggles = ioctl(fd, TIOCSRS485, &rs) == 0;
        // Without driver support RTS has to rest low, until Write raises it.
        if (!bDriverToggles)
            SetRts(false);
        bRtsToggle = true;
        return true;
    }
    if (bDriverToggles) {
        serial_rs485 rs {};
        // With nothing saved the structure stays zero, which has the enable flag clear and so
        // turns the mode off.
        if (rs485Before.size() == sizeof rs)
            std::memcpy(&rs, rs485Before.data(), sizeof rs);
        ioctl(fd, TIOCSRS485, &rs);
    }
    bRtsToggle = bDriverToggles = false;
    rs485Before.clear();
    return true;
}

bool SerialPort::Drain(int timeoutMs)
{
    if (fd < 0)
        return Fail(EBADF);
    // The driver's queue first, then (where the driver tells) the transmitter itself.
    const int64_t end = Clock::RealTickMs() + std::max(timeoutMs, 0);
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0) {
            if (!NotSupported(errno))
                return Fail(errno);
            // A driver that cannot tell its queue length is taken to have an empty one, so Drain
            // does not wait for the time-out.
            queued = 0;
        }
        bool empty = queued == 0;
        if (empty) {
            unsigned int lsr = 0;
            // An empty queue can still leave a byte in the transmitter. Where this request is not
            // supported, the queue alone decides.
            if (ioctl(fd, TIOCSERGETLSR, &lsr) == 0)
                empty = (lsr & TIOCSER_TEMT) != 0;
        }
        if (empty) {
            Note(LineEvent::Drained);
            return true;
        }
        // Tested after the line has been looked at, so a time-out of 0 still makes one check.
        if (Clock::RealTickMs() >= end)
            return Fail(ETIMEDOUT);
        usleep(500);
    }
}

void SerialPort::Swap(SerialPort& other)
{
    // Locking the same mutex twice below would be undefined, so a swap with itself leaves early.
    if (&other == this)
        return;
    std::swap(fd, other.fd);
    // The eventfd and the interrupted flag move together, because a pending signal belongs to the
    // flag that was set with it.
    std::swap(wakeFd, other.wakeFd);
    const bool interrupted = bInterrupted.load();
    bInterrupted.store(other.bInterrupted.load());
    other.bInterrupted.store(interrupted);
    std::swap(bRtsToggle, other.bRtsToggle);
    std::swap(bDriverToggles, other.bDriverToggles);
    std::swap(rs485Before, other.rs485Before);
    {
        // Takes both locks without risk of deadlock when two swaps run in opposite directions. The
        // mutexes themselves stay with their objects.
        std::scoped_lock locks(recordLock, other.recordLock);
        const bool recording = bRecordLines.load();
        bRecordLines.store(other.bRecordLines.load());
        other.bRecordLines.store(recording);
        std::swap(lineRecord, other.lineRecord);
    }
    std::swap(timeouts, other.timeouts);
    std::swap(portName, other.portName);
    std::swap(strLastError, other.strLastError);
    std::swap(nLastError, other.nLastError);
    std::swap(nOverruns, other.nOverruns);
    std::swap(nParityErrors, other.nParityErrors);
    std::swap(nFrameErrors, other.nFrameErrors);
    std::swap(nBreaks, other.nBreaks);
}

void SerialPort::RecordLines(bool on)
{
    std::lock_guard<std::mutex> lock(recordLock);
    bRecordLines.store(on);
    // Only switching on empties the record, so it can still be read after recording has stopped.
    if (on)
        lineRecord.clear();
}

std::vector<SerialPort::LineEvent> SerialPort::LineRecord() const
{
    std::lock_guard<std::mutex> lock(recordLock);
    return lineRecord;
}

void SerialPort::Note(LineEvent::Kind kind, size_t bytes, int64_t ms)
{
    // Looked at without the lock, so that nothing is locked while recording is off.
    if (!bRecordLines.load())
        return;
    std::lock_guard<std::mutex> lock(recordLock);
    lineRecord.push_back(LineEvent { kind, bytes, ms >= 0 ? ms : Clock::RealTickMs() });
}

bool SerialPort::ClearErrors(LineStatus* status)
{
    if (fd < 0)
        return Fail(EBADF);
    LineStatus s;
    serial_icounter_struct counts {};
    if (ioctl(fd, TIOCGICOUNT, &counts) == 0) {
        const int overruns = counts.overrun + counts.buf_overrun;
        // The driver's counters are not reset; a difference from the stored value is the error.
        // With 3 framing errors stored and 5 now, framing is set and 5 becomes the new baseline.
        s.overrun = overruns != nOverruns;
        s.parity = counts.parity != nParityErrors;
        s.framing = counts.frame != nFrameErrors;
        s.breakSeen = counts.brk != nBreaks;
        nOverruns = overruns;
        nParityErrors = counts.parity;
        nFrameErrors = counts.frame;
        nBreaks = counts.brk;
    } else if (!NotSupported(errno)) {
        return Fail(errno);
    }
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        return Fail(errno);
    s.bytesWaiting = waiting;
    // Without a status the call only moves the baseline, dropping the errors seen so far.
    if (status)
        *status = s;
    return true;
}

void SerialPort::Interrupt()
{
    // The flag stops a read that has not begun to wait, and the eventfd wakes one already inside
    // poll().
    bInterrupted.store(true);
    const uint64_t one = 1;
    if (wakeFd >= 0) {
        const ssize_t n = ::write(wakeFd, &one, sizeof one);
        (void)n;
    }
}

void SerialPort::Resume()
{
    uint64_t count = 0;
    if (wakeFd >= 0) {
        // One read takes the whole counter back to 0, however many interrupts were signalled, and
        // returns at once when there were none.
        const ssize_t n = ::read(wakeFd, &count, sizeof count);
        (void)n;
    }
    bInterrupted.store(false);
}
