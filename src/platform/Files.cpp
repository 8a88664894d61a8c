#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

std::string WorkingFolder()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf))
        return ".";
    std::string s(buf);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string ProgramFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return WorkingFolder();
    std::string s(buf, static_cast<size_t>(n));
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? WorkingFolder() : (slash == 0 ? "/" : s.substr(0, slash));
}

namespace {
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
} // namespace

std::string Find(const std::string& name, const std::string& folder)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string dir = folder.empty() ? WorkingFolder() : folder;
    const std::string exact = Join(dir, name);
    struct stat st;
    if (stat(exact.c_str(), &st) == 0)
        return exact;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = Join(dir, e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

std::string Resolve(const std::string& name, const std::string& folder)
{
    std::string f = Find(name, folder);
    return f.empty() ? Join(folder.empty() ? WorkingFolder() : folder, name) : f;
}

bool Exists(const std::string& name, const std::string& folder)
{
    return !Find(name, folder).empty();
}

int64_t Size(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool Read(const std::string& path, Bytes& out, size_t maxBytes)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t buf[65536];
    bool ok = true;
    while (out.size() < maxBytes) {
        const size_t want = std::min(sizeof buf, maxBytes - out.size());
        const ssize_t n = read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return ok;
}

bool WriteAtomic(const std::string& path, const void* data, size_t size, std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail("cannot create a temporary file");
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            close(fd);
            unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    const bool synced = fsync(fd) == 0;
    const int syncErr = errno;
    const bool closed = close(fd) == 0;
    if (!synced || !closed) {
        const int saved = synced ? errno : syncErr;
        unlink(tmp.c_str());
        errno = saved;
        return fail("cannot flush");
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace the file");
    }
    return true;
}

bool WriteAtomicIfChanged(const std::string& path, const Bytes& data, std::string* error)
{
    Bytes old;
    if (Size(path) == static_cast<int64_t>(data.size()) && Read(path, old, data.size() + 1) && old == data)
        return true;
    return WriteAtomic(path, data, error);
}

} // namespace Files
