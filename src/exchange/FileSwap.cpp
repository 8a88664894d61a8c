#include "exchange/FileSwap.h"

#include "database/PairFiles.h"
#include "platform/FileModes.h"
#include "platform/Files.h"
#include "platform/StaleFiles.h"
#include "platform/WorkNames.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The plan: this mark, the phase ('F' putting in, 'B' taking back) and a NUL, then per
// file its target, replacement, aside, whether there was an old file ('1' or '0') and
// the old file, the file kept aside and the new file as the swap found them (IdText),
// each ending in a NUL.
constexpr char kMark[] = "ZELSWAP2";
constexpr size_t kPhaseAt = sizeof kMark;
constexpr size_t kFields = 7;
// The plans of the versions before the record: their mark, and the first four fields.
constexpr char kUnrecordedMark[] = "ZELSWAP";
constexpr size_t kUnrecordedFields = 4;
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

// The new file takes the permissions of the regular file it replaces (else it keeps its
// own), without set-id bits, and with write for group and others only where its own mode
// and the umask give them. False when the replacement is no regular file.
bool TakeMode(const std::string& replacement, const std::string& target)
{
    const int fd = Files::OpenToMode(replacement);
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

CFileSwap::FileId IdOf(const std::string& path)
{
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return {};
    return { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size) };
}

// Whether the file at `path` is the one recorded.
bool Is(const std::string& path, const CFileSwap::FileId& id)
{
    return id.Known() && IdOf(path) == id;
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
    const int fd = Files::OpenToMode(aside);
    if (fd >= 0) {
        if (stat(target.c_str(), &old) == 0)
            fchmod(fd, old.st_mode & 0777);
        close(fd);
    }
    return true;
}

bool RemoveFile(const std::string& path) noexcept
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    Files::SyncFolderOf(path);
    return true;
}

// `from` renamed over `to`, a file of `pair` when there is one.
bool PutInPlace(const CPairAlone* pair, const std::string& from, const std::string& to, std::string* why = nullptr)
{
    return pair ? PairFiles::Rename(*pair, from, to, why) : Files::Rename(from, to, why);
}

// "device:inode:size", empty for none.
std::string IdText(const CFileSwap::FileId& id)
{
    if (!id.Known())
        return {};
    return std::to_string(id.dev) + ":" + std::to_string(id.ino) + ":" + std::to_string(id.size);
}

bool ParseId(const std::string& text, CFileSwap::FileId& id)
{
    id = {};
    if (text.empty())
        return true;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    // Each number and the ':' after it (the last one: the end).
    auto number = [&](auto& value, bool last) {
        const auto [next, ec] = std::from_chars(at, end, value);
        const bool ok = ec == std::errc() && next != at && (last ? next == end : next != end && *next == ':');
        at = next + 1;
        return ok;
    };
    CFileSwap::FileId read;
    if (!number(read.dev, false) || !number(read.ino, false) || !number(read.size, true) || read.size < 0)
        return false;
    id = read;
    return true;
}

std::string Encode(char phase, const std::vector<CFileSwap::Entry>& entries)
{
    std::string data(kMark, sizeof kMark);
    data += phase;
    data += '\0';
    for (const CFileSwap::Entry& e : entries) {
        for (const std::string& field : { e.target, e.replacement, e.aside, std::string(e.hadOld ? "1" : "0"),
                 IdText(e.old), IdText(e.kept), IdText(e.made) }) {
            data += field;
            data += '\0';
        }
    }
    return data;
}

// The plan's entries as written: absolute targets with a name, whether each had an old
// file and, unless the plan is of the versions before them (`recorded` false), the files
// as the swap found them; what the names are is looked at by Refusal.
bool Decode(const std::string& data, char& phase, std::vector<CFileSwap::Entry>& entries, bool& recorded)
{
    recorded = data.compare(0, sizeof kMark, kMark, sizeof kMark) == 0;
    const size_t phaseAt = recorded ? sizeof kMark : sizeof kUnrecordedMark;
    const size_t perEntry = recorded ? kFields : kUnrecordedFields;
    if (data.size() < phaseAt + 2 || (!recorded && data.compare(0, phaseAt, kUnrecordedMark, phaseAt) != 0)
        || data[phaseAt + 1] != '\0')
        return false;
    phase = data[phaseAt];
    if (phase != kForward && phase != kBackward)
        return false;
    std::vector<std::string> fields;
    size_t at = phaseAt + 2;
    while (at < data.size()) {
        const size_t end = data.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    if (fields.empty() || fields.size() % perEntry != 0)
        return false;
    for (size_t i = 0; i < fields.size(); i += perEntry) {
        CFileSwap::Entry e;
        e.target = fields[i];
        e.replacement = fields[i + 1];
        e.aside = fields[i + 2];
        e.hadOld = fields[i + 3] == "1";
        if (e.target.empty() || e.target[0] != '/' || Files::FileNameOf(e.target).empty()
            || (fields[i + 3] != "1" && fields[i + 3] != "0"))
            return false;
        if (recorded
            && (!ParseId(fields[i + 4], e.old) || !ParseId(fields[i + 5], e.kept) || !ParseId(fields[i + 6], e.made)))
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
// not ("names ..."); empty when they are. Every file it names is a regular file or
// missing, and a file is removed only where the record (or, in a plan without one, its
// aside) shows that the swap put it there.
std::string Refusal(const std::string& plan, bool forward, const std::vector<CFileSwap::Entry>& entries, bool recorded)
{
    const std::string folder = Files::FolderOf(plan);
    for (const CFileSwap::Entry& e : entries) {
        if (!e.replacement.empty() && !IsBesideTarget(e.replacement, e.target, {}, folder))
            return "names " + e.replacement + " to go in place of " + e.target
                + ", which is not a file this program makes beside it";
        if (!IsBesideTarget(e.aside, e.target, kAsideKind, folder))
            return "names " + e.aside + " as the place of the old " + e.target
                + ", which is not a name this program gives beside it";
        for (const std::string* file : { &e.target, &e.replacement, &e.aside }) {
            const Files::Kind kind = file->empty() ? Files::Kind::Missing : Files::KindOf(*file);
            if (kind != Files::Kind::Missing && kind != Files::Kind::Regular)
                return "names " + *file + ", which is " + Files::KindText(kind) + ", not a file";
        }
        const bool removes = forward ? e.replacement.empty() : !e.hadOld && !e.replacement.empty() && !Exists(e.replacement);
        const bool ours = recorded ? (forward ? e.hadOld && Is(e.target, e.old) : Is(e.target, e.made))
                                   : SameFile(e.aside, e.target);
        if (removes && Exists(e.target) && !ours)
            return "names " + e.target + " to be removed, but nothing beside it shows that this program put it there";
    }
    return {};
}

// Why a plan carried on would put in a file that is not the new one the swap made, take
// an aside that is not the file it kept there, or replace a file that is not the old one
// it kept aside (one that came since, or that a forged plan names) or, undone, not the
// new one it put there; empty when it would not. Without a record: a replacement is a
// file of one name, and a target is replaced only while its aside is a second name of it
// or a copy of it.
std::string NotKeptAside(bool forward, const std::vector<CFileSwap::Entry>& entries, bool recorded)
{
    for (const CFileSwap::Entry& e : entries) {
        struct stat st;
        if (!e.replacement.empty() && lstat(e.replacement.c_str(), &st) == 0
            && !(recorded ? Is(e.replacement, e.made) : st.st_nlink == 1))
            return "names " + e.replacement + " to go in place of " + e.target
                + ", but it is not the file this program made beside it";
        if (recorded && Exists(e.aside) && !Is(e.aside, e.kept))
            return "names " + e.aside + " as the place of the old " + e.target
                + ", but it is not the file this program kept aside";
        const bool replaces = forward ? !e.replacement.empty() && Exists(e.replacement) && Exists(e.target)
                                      : e.hadOld && Exists(e.aside) && Exists(e.target);
        if (!replaces)
            continue;
        const bool sound = recorded ? (forward ? Is(e.target, e.old) : Is(e.target, e.made) || Is(e.target, e.old))
                                    : SameFile(e.aside, e.target) || SameContent(e.aside, e.target);
        if (!sound || (forward && !e.hadOld))
            return "names " + e.target + " to be replaced, but it is not the file this program kept aside";
    }
    return {};
}

} // namespace

CFileSwap::CFileSwap(std::string plan, const CPairAlone* pair)
    : strPlan(std::move(plan))
    , pPair(pair)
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
    Entry e;
    e.target = target;
    e.replacement = replacement;
    entries.push_back(e);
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
    // Until the plan is in place, whatever throws takes it away again.
    struct Unplanned {
        const std::string& temp;
        int fd;
        bool armed = true;
        ~Unplanned()
        {
            if (armed) {
                close(fd);
                unlink(temp.c_str());
            }
        }
    } unplanned { temp, fd };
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
        return false;
    }
    unplanned.armed = false;
    planFd = fd;
    return true;
}

void CFileSwap::MarkUndoing() noexcept
{
    if (planFd < 0)
        return;
    const char phase = kBackward;
    if (pwrite(planFd, &phase, 1, kPhaseAt) == 1)
        fsync(planFd);
}

void CFileSwap::DropPlan() noexcept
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
    // names the start-up tidy removes). Until the plan is on disk, what fails or throws
    // takes the asides made so far away again.
    std::vector<bool> keptAside(entries.size(), false);
    const auto dropAsides = [&]() noexcept {
        for (size_t i = 0; i < entries.size(); ++i)
            if (keptAside[i])
                unlink(entries[i].aside.c_str());
    };
    try {
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            if (e.hadOld && !KeepAside(e.target, e.aside)) {
                why = Reason("Cannot keep aside", e.target);
                dropAsides();
                return false;
            }
            keptAside[i] = e.hadOld;
            // What the plan's steps may touch, as they are now; where there was no old
            // file, the aside becomes a second name of the new one.
            e.old = e.hadOld ? IdOf(e.target) : FileId {};
            e.made = IdOf(e.replacement);
            e.kept = e.hadOld ? IdOf(e.aside) : e.made;
        }
        if (!WritePlan(why)) {
            dropAsides();
            return false;
        }
    } catch (...) {
        dropAsides();
        throw;
    }
    bPut = true;
    // From here on what fails or throws is undone from the plan.
    try {
        for (Entry& e : entries) {
            if (!e.replacement.empty()) {
                if (!TakeMode(e.replacement, e.target)) {
                    why = "Cannot put " + e.replacement + " in place of " + e.target + ": it is not a file";
                    Undo();
                    return false;
                }
                if (!PutInPlace(pPair, e.replacement, e.target, &why)) {
                    why = "Cannot put " + e.replacement + " in place of " + e.target + ": " + why;
                    Undo();
                    return false;
                }
                e.put = true;
                // A new file where there was none gets the aside's name too: it shows an
                // undoing cut off that the file is the swap's own, to be taken away again.
                // Where a file takes one name only it goes without; such an undoing leaves
                // the new file.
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
    } catch (...) {
        Undo();
        throw;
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
            back = PutInPlace(pPair, e->aside, e->target);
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

void CFileSwap::Finish() noexcept
{
    // The old files first: a kill before the plan goes leaves it to finish, which needs
    // none of them, and none of them behind.
    for (const Entry& e : entries)
        if (!e.aside.empty())
            unlink(e.aside.c_str());
    DropPlan();
}

CFileSwap::Recovered CFileSwap::Recover(
    const std::string& plan, std::string& why, const TargetCheck& check, const CPairAlone* pair)
{
    const std::string folder = Files::FolderOf(plan);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = dir < 0 ? -1 : openat(dir, Files::FileNameOf(plan).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    auto done = [&] {
        if (fd >= 0)
            close(fd);
        if (dir >= 0)
            close(dir);
    };
    if (fd < 0 && openError == ENOENT) {
        done();
        return Recovered::None;
    }
    if (fd < 0) {
        done();
        errno = openError;
        why = Reason("Cannot open", plan);
        return Recovered::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kLargestPlan)) {
        done();
        why = plan + " is not a plan of this program.";
        return Recovered::Failed;
    }
    // Only this user's own program can have written a plan that no one else may write,
    // in a folder no one else may write.
    std::string foreign = Files::NotOwnersAlone(fd);
    if (!foreign.empty()) {
        foreign = plan + " " + foreign;
    } else if (foreign = Files::NotOwnersAlone(dir); !foreign.empty()) {
        foreign = plan + " lies in " + folder + ", which " + foreign;
    }
    if (!foreign.empty()) {
        done();
        why = foreign + ", so it may not be this program's. Nothing has been renamed or removed.";
        return Recovered::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        done();
        return Recovered::Busy;
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    const bool read = pread(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size());
    char phase = 0;
    bool recorded = false;
    std::vector<Entry> entries;
    if (!read || !Decode(data, phase, entries, recorded)) {
        done();
        why = plan + " is not a plan of this program.";
        return Recovered::Failed;
    }
    const bool forward = phase == kForward;
    // Every step is looked at before any is taken: one of a shape this program does not
    // write refuses them all.
    std::string refused = Refusal(plan, forward, entries, recorded);
    if (refused.empty() && check)
        refused = check(entries, forward);
    if (refused.empty())
        refused = NotKeptAside(forward, entries, recorded);
    if (!refused.empty()) {
        done();
        why = plan + " " + refused + ". Nothing has been renamed or removed.";
        return Recovered::Failed;
    }
    // Without a record, an aside goes only where it is a second name of its target.
    std::vector<bool> asideGoes(entries.size(), true);
    if (!recorded)
        for (size_t i = 0; i < entries.size(); ++i)
            asideGoes[i] = SameFile(entries[i].aside, entries[i].target);
    bool ok = true;
    for (const Entry& e : entries) {
        if (forward) {
            // Each file whose replacement is still beside it takes it now.
            if (!e.replacement.empty() && Exists(e.replacement)) {
                const bool file = TakeMode(e.replacement, e.target);
                if (!file)
                    why = e.replacement + " is not a file";
                ok = file && PutInPlace(pair, e.replacement, e.target, &why) && ok;
            } else if (e.replacement.empty()) {
                ok = RemoveFile(e.target) && ok;
            }
        } else {
            // Each old file kept aside goes back; a new file that had no old one goes.
            if (e.hadOld && Exists(e.aside))
                ok = PutInPlace(pair, e.aside, e.target, &why) && ok;
            else if (!e.hadOld && !e.replacement.empty() && !Exists(e.replacement))
                ok = RemoveFile(e.target) && ok;
            if (recorded && Is(e.replacement, e.made))
                unlink(e.replacement.c_str());
        }
    }
    if (!ok) {
        done();
        why = "The files named in " + plan + " cannot all be put in place: " + why;
        return Recovered::Failed;
    }
    RemoveFile(plan);
    done();
    for (size_t i = 0; i < entries.size(); ++i)
        if (recorded ? Is(entries[i].aside, entries[i].kept) : asideGoes[i])
            unlink(entries[i].aside.c_str());
    return forward ? Recovered::Finished : Recovered::Undone;
}
