#pragma once
// The far end of a serial line for tests: a pseudo-terminal whose slave side the code
// under test opens by name (SlaveName) while the test plays the device on the master.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool IsOpen() const { return master >= 0; }
    const std::string& SlaveName() const { return slaveName; }

    // Sends all bytes to the code under test; false when the line is gone.
    bool Write(const void* data, size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Sends what the line takes within timeoutMs; the bytes sent (a device on a line
    // nobody reads loses the rest).
    size_t WriteWithin(const void* data, size_t size, int timeoutMs);
    // What the code under test sent: up to `size` bytes, waiting at most timeoutMs for
    // all of them.
    std::string Read(size_t size, int timeoutMs);
    // What has come, waiting at most timeoutMs for the first byte.
    std::string ReadSome(int timeoutMs);

    // The line settings the code under test gave its end, as "9600 8N1"; empty when the
    // peer is closed.
    std::string LineSettings() const;

    // Sends every byte it receives straight back, on a thread of its own, until
    // StopEcho() or the end of the peer.
    void StartEcho();
    void StopEcho();

    // The device goes away: the master side is closed.
    void Close();

private:
    // The bytes sent: all of them, or fewer once the line is gone, timeoutMs (unless
    // negative) has passed or keepGoing (unless null) has turned false.
    size_t Send(const void* data, size_t size, int timeoutMs, const std::atomic<bool>* keepGoing);

    int master = -1;
    int slave = -1;
    std::string slaveName;
    std::thread echo;
    std::atomic<bool> bEcho { false };
};
