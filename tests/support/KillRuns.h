// A job run in a forked child and killed at random points, for the tests that show a write
// cut anywhere leaves the state before it or the state after it.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TempFolder;

namespace KillRuns {

struct Outcome {
    bool killed = false;
    long long us = 0; // how long the timed part took when the child was not killed
};

// The child's work, in its folder as the working folder: it sets up what it needs, calls
// `start` where the part that may be killed begins, and answers true when it did its work.
using Job = std::function<bool(const std::function<void()>& start)>;

// Runs `job` in a child in `folder`, killed `delayUs` after its start (negative: never).
Outcome RunChild(const std::string& folder, const Job& job, long long delayUs);
// Runs `job` in a child in `folder`, killed just before its `step`-th call, counted from
// its start, that renames, links or removes a file (0: never).
Outcome RunChildToStep(const std::string& folder, const Job& job, int step);
// In a child a test made itself: killed just before the `step`-th such call from now on.
void KillBeforeStep(int step);

// While it lives, every link of a file fails with EPERM, as on a file system that gives a
// file one name only (FAT, exFAT).
class ScopedNoHardLinks {
public:
    ScopedNoHardLinks();
    ~ScopedNoHardLinks();
    ScopedNoHardLinks(const ScopedNoHardLinks&) = delete;
    ScopedNoHardLinks& operator=(const ScopedNoHardLinks&) = delete;
};

// While it lives, every rename of a file with one of these names (the last part of its
// path) fails with `error`, as on a disk that refuses the write of its folder.
class ScopedRenameFails {
public:
    ScopedRenameFails(std::vector<std::string> names, int error);
    ~ScopedRenameFails();
    ScopedRenameFails(const ScopedRenameFails&) = delete;
    ScopedRenameFails& operator=(const ScopedRenameFails&) = delete;
};

// While it lives, every file system answers fstatfs as FAT does, which records no owner
// nor permissions (every file shows those of the mount).
class ScopedNoOwners {
public:
    ScopedNoOwners();
    ~ScopedNoOwners();
    ScopedNoOwners(const ScopedNoOwners&) = delete;
    ScopedNoOwners& operator=(const ScopedNoOwners&) = delete;
};

struct Plan {
    int runs = 20;
    unsigned seed = 1;
    double spread = 1.2; // the kills fall over this many times the whole job's span
};

// One whole run in a folder of its own gives the job's span; then `plan.runs` folders, each
// filled by `prepare`, have the job killed at points spread over it. The first run is
// killed at once and the last is left to finish, so both ends are always seen however a
// loaded machine stretches the job. `check` looks at each folder (run -1: the whole run)
// and tells whether it kept the state before the job. Answers how many runs kept it.
int KillAtRandom(TempFolder& dir, const std::string& name, const Plan& plan,
    const std::function<void(const std::string&)>& prepare, const Job& job,
    const std::function<bool(const std::string&, int)>& check);

// The job killed before each of its file steps in turn (renames, links and removals, as
// `strace -e inject=rename,link,unlink:signal=KILL:when=N` would), from the first until a
// run gets through; each run in a folder of its own filled by `prepare`. `check` looks at
// each folder (run -1: a whole run, not killed) and tells whether it kept the state
// before the job. Answers how many runs kept it; `steps` gets how many were killed.
int KillAtEachStep(TempFolder& dir, const std::string& name, const std::function<void(const std::string&)>& prepare,
    const Job& job, const std::function<bool(const std::string&, int)>& check, int* steps = nullptr);

} // namespace KillRuns
