// A job run in a forked child and killed at random points, for the tests that show a write
// cut anywhere leaves the state before it or the state after it.
#pragma once

#include <functional>
#include <string>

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

} // namespace KillRuns
