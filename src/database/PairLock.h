#pragma once
// The lock an instance of the program has on the pair of databases of a folder (the main
// database and its ECG database) while it has them open, shared with the other instances,
// and the lock alone that a job takes before it replaces a file of the pair or deletes rows
// of it (a compaction, a restore, the start's upgrade and the files it puts aside or
// renames): a pair another instance has open refuses the job, and while the job runs no
// other instance opens it.
//
// The lock is a file of its own beside the main database, named after it ("zel.mdb.lock"),
// never a descriptor of a database file (its close would drop the engine's own locks). It
// is never removed: an instance may be opening it. Its lock is an open file description's
// (fcntl F_OFD_SETLK): each CPairLock opens the file, so that two in one process count as
// two instances, and a shared lock becomes the one alone in one step or not at all.
#include <chrono>
#include <string>

class CPairLock {
public:
    // `mainDatabase`: the path of the main database (a link there leads to the file whose
    // lock file is used).
    explicit CPairLock(std::string mainDatabase);
    ~CPairLock();
    CPairLock(const CPairLock&) = delete;
    CPairLock& operator=(const CPairLock&) = delete;

    enum class Mode { None, Shared, Alone };

    // The lock file of the pair whose main database is at `mainDatabase`: beside the file a
    // link there leads to, so that two folders that link to one file share its lock.
    static std::string FileFor(const std::string& mainDatabase);
    // How long a shared lock waits while another instance has the pair alone (a seam for
    // tests; 5 s unless set).
    static void SetShareWait(std::chrono::milliseconds wait);

    // Shared with the other instances that have the pair open. While one has it alone (it
    // is compacting or restoring), waits for it a while; false (`why` says why) when it is
    // not free by then, or the lock file cannot be used. In a folder this user may not
    // write, where no lock file can be made and no instance of this user can replace a
    // file, the lock is taken without one. Taken already (shared or alone): true.
    bool Share(std::string* why = nullptr);
    // Alone, at once or not at all: false (`why` says why) when another instance has the
    // pair open, or is at such a job itself. A shared lock becomes alone in one step; it is
    // never let go in between. Nothing that throws comes after the lock is taken.
    bool TakeAlone(std::string* why = nullptr);
    // From alone back to a shared lock (nothing can refuse it).
    void BackToShared() noexcept;
    void Release() noexcept;
    Mode Taken() const { return mode; }
    const std::string& MainDatabase() const { return strMain; }

private:
    // The lock file open (made when missing, with the main database's group and permission
    // bits); `forWriting`: for the lock alone.
    bool OpenFile(bool forWriting, std::string* why);
    // The lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) on the open file description of
    // `file`, not waiting.
    static bool Lock(int file, short type) noexcept;
    std::string Refused(const std::string& what) const;

    std::string strMain;
    std::string strFile;
    int fd = -1;
    bool bWritable = false;
    Mode mode = Mode::None;
};
