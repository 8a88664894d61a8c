#include "exchange/FileSwap.h"

#include "platform/FileModes.h"
#include "platform/Files.h"
#include "platform/StaleFiles.h"
#include "platform/WorkNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The plan: this mark, the phase ('F' putting in, 'B' taking back) and a NUL, then per
// file its target, replacement, aside and whether there was an old file ('1' or '0'),
// each ending in a NUL.
constexpr char kMark[] = "ZELSWAP";
constexpr size_t kPhaseAt = sizeof kMark;
constexpr char kForward = 'F';
constexpr char kBackward = 'B';
constexpr size_t kLargestPlan = 1 << 20;
// The old file kept aside: ".zel~name.old-" and six letters or digits beside it.
constexpr const char* kAsideKind = "old";
// The names of the program's versions before the mark: "name.old-" and six, and a
// replacement "name." and more.
constexpr const char* kOldAsideMark = ".old-";

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string Reason(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// A name beside `target` for its old file that no file has now (nothing is made: a kill
// leaves nothing behind under it).
std::string AsideName(const std::string& target)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const std::string pattern = WorkNames::Beside(target, kAsideKind);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (size_t i = name.size() - WorkNames::kUniqueChars; i < name.size(); ++i)
            name[i] = kLetters[pick(random)];
        if (!Exists(name))
            return name;
    }
    return {};
}

// Opens the regular file at `path` to set its mode, never through a link and never a
// FIFO or a device; -1 when it is none.
int OpenToMode(const std::string& path)
{
    struct stat seen, st;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode))
        return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The new file takes the permissions of the regular file it replaces (else it keeps its
// own), without set-id bits, and with write for group and others only where its own mode
// and the umask give them. False when the replacement is no regular file.
bool TakeMode(const std::string& replacement, const std::string& target)
{
    const int fd = OpenToMode(replacement);
    struct stat own, old;
    if (fd < 0 || fstat(fd, &own) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    const mode_t from = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode : own.st_mode;
    const mode_t mode = FileModes::Replacing(from, own.st_mode & FileModes::Shared());
    // A file system without permissions may refuse: the file keeps the mode it has.
    if ((own.st_mode & 07777) != mode)
        fchmod(fd, mode);
    close(fd);
    return true;
}

// Whether a failed link says that the file system gives a file one name only (FAT and
// exFAT sticks, some network shares) rather than that something went wrong.
bool OneNameOnly(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

// The old file at `target` under the aside's name too: a second name of it, or where a
// file takes one name only, a whole copy with its permissions.
bool KeepAside(const std::string& target, const std::string& aside)
{
    if (link(target.c_str(), aside.c_str()) == 0)
        return true;
    if (!OneNameOnly(errno))
        return false;
    std::string why;
    if (!Files::Copy(target, aside, &why)) {
        errno = EIO;
        return false;
    }
    // The copy is the old file, to go back with its permissions (not its set-id bits).
    struct stat old;
    const int fd = OpenToMode(aside);
    if (fd >= 0) {
        if (stat(target.c_str(), &old) == 0)
            fchmod(fd, old.st_mode & 0777);
        close(fd);
    }
    return true;
}

void SyncFolderOf(const std::string& path)
{
    const int dir = open(Files::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool RemoveFile(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    SyncFolderOf(path);
    return true;
}

std::string Encode(char phase, const std::vector<CFileSwap::Entry>& entries)
{
    std::string data(kMark, sizeof kMark);
    data += phase;
    data += '\0';
    for (const CFileSwap::Entry& e : entries) {
        for (const std::string* field : { &e.target, &e.replacement, &e.aside }) {
            data += *field;
            data += '\0';
        }
        data += e.hadOld ? '1' : '0';
        data += '\0';
    }
    return data;
}

// The plan's entries as written: absolute targets with a name, and whether each had an
// old file; what the names are is looked at by Refusal.
bool Decode(const std::string& data, char& phase, std::vector<CFileSwap::Entry>& entries)
{
    if (data.size() < kPhaseAt + 2 || data.compare(0, sizeof kMark, kMark, sizeof kMark) != 0
        || data[kPhaseAt + 1] != '\0')
        return false;
    phase = data[kPhaseAt];
    if (phase != kForward && phase != kBackward)
        return false;
    std::vector<std::string> fields;
    size_t at = kPhaseAt + 2;
    while (at < data.size()) {
        const size_t end = data.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    if (fields.empty() || fields.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < fields.size(); i += 4) {
        CFileSwap::Entry e { fields[i], fields[i + 1], fields[i + 2], fields[i + 3] == "1", false };
        if (e.target.empty() || e.target[0] != '/' || Files::FileNameOf(e.target).empty()
            || (fields[i + 3] != "1" && fields[i + 3] != "0"))
            return false;
        entries.push_back(e);
    }
    return true;
}

// Whether `file` is what Put names beside `target`: in its folder, marked and named after
// it ("kind" any for a replacement). The program's versions before the mark named them
// "target." and more, and the old file "target.old-" and six: taken only beside a target
// in the plan's own folder, where nothing of another folder is at stake.
bool IsBesideTarget(const std::string& file, const std::string& target, const std::string& kind,
    const std::string& planFolder)
{
    if (Files::FolderOf(file) != Files::FolderOf(target))
        return false;
    const std::string name = Files::FileNameOf(file);
    const std::string targetName = Files::FileNameOf(target);
    if (WorkNames::IsBeside(name, targetName, kind))
        return true;
    if (Files::FolderOf(target) != planFolder)
        return false;
    std::string stem;
    if (kind == kAsideKind)
        return StaleFiles::SplitUniqueName(name, stem) && stem == targetName + kOldAsideMark;
    return name.size() > targetName.size() + 1 && name.compare(0, targetName.size() + 1, targetName + ".") == 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x, y;
    return lstat(a.c_str(), &x) == 0 && lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Whether two regular files hold the same bytes (an old file and the copy kept of it where
// files take one name only).
bool SameContent(const std::string& a, const std::string& b)
{
    struct stat x, y;
    if (lstat(a.c_str(), &x) != 0 || lstat(b.c_str(), &y) != 0 || !S_ISREG(x.st_mode) || !S_ISREG(y.st_mode)
        || x.st_size != y.st_size)
        return false;
    const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC), fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> pa(1 << 16), pb(1 << 16);
    while (same) {
        const ssize_t n = read(fa, pa.data(), pa.size());
        if (n <= 0) {
            same = n == 0 && read(fb, pb.data(), 1) == 0;
            break;
        }
        same = read(fb, pb.data(), static_cast<size_t>(n)) == n && std::memcmp(pa.data(), pb.data(), static_cast<size_t>(n)) == 0;
    }
    if (fa >= 0)
        close(fa);
    if (fb >= 0)
        close(fb);
    return same;
}

// Why the plan's steps are not all of the shapes Put writes, naming the first file that is
// not ("names ..."); empty when they are. A file is removed only where its aside shows
// that the swap put it there.
std::string Refusal(const std::string& plan, bool forward, const std::vector<CFileSwap::Entry>& entries)
{
    const std::string folder = Files::FolderOf(plan);
    for (const CFileSwap::Entry& e : entries) {
        if (!e.replacement.empty() && !IsBesideTarget(e.replacement, e.target, {}, folder))
            return "names " + e.replacement + " to go in place of " + e.target
                + ", which is not a file this program makes beside it";
        if (!IsBesideTarget(e.aside, e.target, kAsideKind, folder))
            return "names " + e.aside + " as the place of the old " + e.target
                + ", which is not a name this program gives beside it";
        const bool removes = forward ? e.replacement.empty() : !e.hadOld && !e.replacement.empty() && !Exists(e.replacement);
        if (removes && Exists(e.target) && !SameFile(e.aside, e.target))
            return "names " + e.target + " to be removed, but nothing beside it shows that this program put it there";
    }
    return {};
}

// Why a plan carried on would replace a file that is not the old one it kept aside (one
// that came since, or that a forged plan names); empty when it would not.
std::string NotKeptAside(bool forward, const std::vector<CFileSwap::Entry>& entries)
{
    for (const CFileSwap::Entry& e : entries) {
        const bool replaces = forward && !e.replacement.empty() && Exists(e.replacement) && Exists(e.target);
        if (replaces && !(e.hadOld && (SameFile(e.aside, e.target) || SameContent(e.aside, e.target))))
            return "names " + e.target + " to be replaced, but it is not the file this program kept aside";
    }
    return {};
}

} // namespace

CFileSwap::CFileSwap(std::string plan)
    : strPlan(std::move(plan))
{
}

CFileSwap::~CFileSwap()
{
    if (!bPut) {
        for (const Entry& e : entries)
            if (!e.replacement.empty())
                unlink(e.replacement.c_str());
    }
    if (planFd >= 0)
        close(planFd);
}

void CFileSwap::Add(const std::string& target, const std::string& replacement)
{
    entries.push_back({ target, replacement, {}, false, false });
}

bool CFileSwap::WritePlan(std::string& why)
{
    const std::string data = Encode(kForward, entries);
    std::string temp = WorkNames::Beside(strPlan, "tmp");
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        why = Reason("Cannot write", strPlan);
        return false;
    }
    // The plan stays locked while this run carries it out, so that another run's start
    // leaves it alone.
    bool ok = flock(fd, LOCK_EX) == 0;
    for (size_t done = 0; ok && done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    if (!ok || !Files::Rename(temp, strPlan)) {
        why = Reason("Cannot write", strPlan);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    planFd = fd;
    return true;
}

void CFileSwap::MarkUndoing()
{
    if (planFd < 0)
        return;
    const char phase = kBackward;
    if (pwrite(planFd, &phase, 1, kPhaseAt) == 1)
        fsync(planFd);
}

void CFileSwap::DropPlan()
{
    RemoveFile(strPlan);
    if (planFd >= 0)
        close(planFd);
    planFd = -1;
}

bool CFileSwap::Put(std::string& why)
{
    for (Entry& e : entries) {
        e.hadOld = Exists(e.target);
        e.aside = AsideName(e.target);
        if (e.aside.empty()) {
            why = Reason("Cannot make a name beside", e.target);
            return false;
        }
    }
    // Every old file is kept aside before the plan names it, so that each step the plan
    // asks of a later start has its file on disk (a kill before the plan leaves only
    // names the start-up tidy removes).
    auto dropAsides = [this] {
        for (const Entry& e : entries)
            if (e.hadOld)
                unlink(e.aside.c_str());
    };
    for (const Entry& e : entries) {
        if (e.hadOld && !KeepAside(e.target, e.aside)) {
            why = Reason("Cannot keep aside", e.target);
            dropAsides();
            return false;
        }
    }
    if (!WritePlan(why)) {
        dropAsides();
        return false;
    }
    bPut = true;
    for (Entry& e : entries) {
        if (!e.replacement.empty()) {
            if (!TakeMode(e.replacement, e.target)) {
                why = "Cannot put " + e.replacement + " in place of " + e.target + ": it is not a file";
                Undo();
                return false;
            }
            if (!Files::Rename(e.replacement, e.target, &why)) {
                why = "Cannot put " + e.replacement + " in place of " + e.target + ": " + why;
                Undo();
                return false;
            }
            e.put = true;
            // A new file where there was none gets the aside's name too: it shows an undoing
            // cut off that the file is the swap's own, to be taken away again. Where a file
            // takes one name only it goes without; such an undoing leaves the new file.
            if (!e.hadOld && link(e.target.c_str(), e.aside.c_str()) != 0 && !OneNameOnly(errno)) {
                why = Reason("Cannot mark", e.target);
                Undo();
                return false;
            }
        } else if (!RemoveFile(e.target)) {
            why = Reason("Cannot remove", e.target);
            Undo();
            return false;
        }
        e.put = true;
    }
    return true;
}

void CFileSwap::Undo()
{
    if (!bPut)
        return;
    MarkUndoing();
    bool ok = true;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        bool back = true;
        if (e->hadOld && Exists(e->aside))
            back = Files::Rename(e->aside, e->target);
        else if (!e->hadOld && e->put)
            back = RemoveFile(e->target);
        if (!e->replacement.empty() && !e->put)
            unlink(e->replacement.c_str());
        // A rename onto the same file leaves both names.
        if (back && !e->aside.empty())
            unlink(e->aside.c_str());
        ok = ok && back;
    }
    // What could not be taken back is left to the next start, from the plan.
    bPut = false;
    for (Entry& e : entries)
        e.replacement.clear();
    if (ok) {
        DropPlan();
    } else if (planFd >= 0) {
        close(planFd);
        planFd = -1;
    }
}

void CFileSwap::Finish()
{
    // The old files first: a kill before the plan goes leaves it to finish, which needs
    // none of them, and none of them behind.
    for (const Entry& e : entries)
        if (!e.aside.empty())
            unlink(e.aside.c_str());
    DropPlan();
}

CFileSwap::Recovered CFileSwap::Recover(const std::string& plan, std::string& why, const TargetCheck& check)
{
    const int fd = open(plan.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Recovered::None;
    if (fd < 0) {
        why = Reason("Cannot open", plan);
        return Recovered::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kLargestPlan)) {
        close(fd);
        why = plan + " is not a plan of this program.";
        return Recovered::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Recovered::Busy;
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    const bool read = pread(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size());
    char phase = 0;
    std::vector<Entry> entries;
    if (!read || !Decode(data, phase, entries)) {
        close(fd);
        why = plan + " is not a plan of this program.";
        return Recovered::Failed;
    }
    // Every step is looked at before any is taken: one of a shape this program does not
    // write refuses them all.
    std::string refused = Refusal(plan, phase == kForward, entries);
    if (refused.empty() && check)
        refused = check(entries, phase == kForward);
    if (refused.empty())
        refused = NotKeptAside(phase == kForward, entries);
    if (!refused.empty()) {
        close(fd);
        why = plan + " " + refused + ". Nothing has been renamed or removed.";
        return Recovered::Failed;
    }
    bool ok = true;
    for (const Entry& e : entries) {
        if (phase == kForward) {
            // Each file whose replacement is still beside it takes it now.
            if (!e.replacement.empty() && Exists(e.replacement)) {
                const bool file = TakeMode(e.replacement, e.target);
                if (!file)
                    why = e.replacement + " is not a file";
                ok = file && Files::Rename(e.replacement, e.target, &why) && ok;
            } else if (e.replacement.empty()) {
                ok = RemoveFile(e.target) && ok;
            }
        } else {
            // Each old file kept aside goes back; a new file that had no old one goes.
            if (e.hadOld && Exists(e.aside))
                ok = Files::Rename(e.aside, e.target, &why) && ok;
            else if (!e.hadOld && !e.replacement.empty() && !Exists(e.replacement))
                ok = RemoveFile(e.target) && ok;
            if (!e.replacement.empty())
                unlink(e.replacement.c_str());
        }
    }
    if (!ok) {
        close(fd);
        why = "The files named in " + plan + " cannot all be put in place: " + why;
        return Recovered::Failed;
    }
    RemoveFile(plan);
    close(fd);
    for (const Entry& e : entries)
        unlink(e.aside.c_str());
    return phase == kForward ? Recovered::Finished : Recovered::Undone;
}
