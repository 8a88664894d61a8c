#pragma once
// Files put in place together, so that a kill at any moment leaves all of them old or all
// of them new. Each new file is complete and on disk beside its target first; each old
// file is kept aside under a second name (a link), then a plan naming them all (with the
// device, inode and size of each) goes to disk and the new files are renamed in (a new
// file where there was none gets the aside's name as well); the plan goes when all are
// in, and the old files after it. A run cut off is finished from its plan at the next
// start, or undone when it was being undone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPairAlone;

class CFileSwap {
public:
    // `plan`: where the plan lives while the files are put in place. `pair`: the pair alone
    // whose files the targets are (a restore's), through which every one of them is
    // replaced (database/PairFiles.h); none for files of no pair.
    explicit CFileSwap(std::string plan, const CPairAlone* pair = nullptr);
    ~CFileSwap();
    CFileSwap(const CFileSwap&) = delete;
    CFileSwap& operator=(const CFileSwap&) = delete;

    // `replacement`, a complete file named beside `target` in its folder
    // (WorkNames::Beside: an atomic file's temporary, a work file of the target's name),
    // goes in place of `target`; without one, `target` goes. From now on the swap owns the
    // replacement: it is renamed in or removed.
    void Add(const std::string& target, const std::string& replacement = {});
    // Every replacement in place. FALSE: `why` says what failed, and everything is as it
    // was. What throws (a failed allocation) leaves everything as it was too, and goes on.
    bool Put(std::string& why);
    // After Put: the old files back in place, the new ones gone. Allocates nothing unless a
    // step fails (what could not be taken back is left to the next start, from the plan).
    void Undo();
    // After Put: the swap is done for good; the old files go. Allocates nothing.
    void Finish() noexcept;

    // A file as the swap found it: its device, inode and size (-1: none recorded).
    struct FileId {
        uint64_t dev = 0;
        uint64_t ino = 0;
        int64_t size = -1;
        bool Known() const { return size >= 0; }
        bool operator==(const FileId&) const = default;
    };
    struct Entry {
        std::string target;
        std::string replacement; // empty: the target is removed
        std::string aside;       // where the old file is kept meanwhile
        bool hadOld = false;
        bool put = false;
        // Recorded in the plan (plans of the program's versions before them have none):
        // the old file, the file under the aside's name (the old one, a copy of it, or a
        // second name of the new file where there was no old one) and the new file.
        FileId old;
        FileId kept;
        FileId made;
    };

    enum class Recovered {
        None,     // no plan
        Finished, // the new files are in place
        Undone,   // the old files are back
        Busy,     // a run still at work holds the plan
        Failed,   // the plan cannot be read or carried out (`why`); it stays
    };
    // What the owner of a plan allows it to name, beyond the shapes Put writes: given the
    // plan's entries and whether it goes forward, why they are not what it writes there
    // ("names ... , which ..."), or empty.
    using TargetCheck = std::function<std::string(const std::vector<Entry>& entries, bool forward)>;
    // Carries out the plan that a run cut off left at `plan`. The plan comes from outside:
    // it is taken only when it and its folder are this user's own and no one else may
    // write them, and then only in steps of the shapes Put writes: each replacement and
    // aside beside its target in the target's folder and named after it, every file it
    // names a regular file or missing (never a link, a FIFO, a device or a folder), each
    // the file the swap recorded (a target replaced or removed, an aside renamed back or
    // removed, a replacement put in), and what `check` allows; anything else refuses the
    // whole plan (Failed, `why` names the file), and nothing is renamed or removed. A plan
    // of the versions before the record is proven by what lies beside its targets alone:
    // a target is replaced only where its aside is a second name of it (or a copy), and an
    // aside removed only where it was one.
    // `pair`: as for the constructor, the pair alone whose files the targets are.
    static Recovered Recover(
        const std::string& plan, std::string& why, const TargetCheck& check = {}, const CPairAlone* pair = nullptr);

private:
    bool WritePlan(std::string& why);
    void MarkUndoing() noexcept;
    void DropPlan() noexcept;

    std::string strPlan;
    const CPairAlone* pPair;
    std::vector<Entry> entries;
    int planFd = -1;
    bool bPut = false;
};
