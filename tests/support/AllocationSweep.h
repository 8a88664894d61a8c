#pragma once
// A job run once for every allocation it makes, with that allocation failing
// (FailingAllocation), as the engine's own tests fail each allocation in turn: each run in a
// child forked in a copy of one folder of its own, so that a run that ends the program, or
// never ends, is told as such and the next run goes on. The sweep ends at the first run
// whose job made fewer allocations than the one that was to fail. Only a test program that
// links FailingAllocations.cpp has it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace AllocationSweep {

// What a run found wrong; empty when all was as it should be.
using Findings = std::vector<std::string>;

struct Job {
    // In the parent, once: fills `folder` with what every run starts from.
    std::function<void(const std::string& folder)> prepare;
    // In the child, in its own copy of that folder (the working folder): runs the job with
    // its `k`-th allocation failing (0: none fails), sets `reached` when that allocation
    // came, and looks at what the job left in the child. Answers what was wrong.
    std::function<Findings(size_t k, bool& reached)> run;
    // In the parent, once the child has ended: what was wrong in the run's folder `folder`,
    // compared with `reference`, the folder of the run in which nothing failed.
    std::function<Findings(const std::string& folder, const std::string& reference)> look;
};

struct Outcome {
    size_t points = 0;               // the runs whose failing allocation came: k = 1 .. points
    std::vector<std::string> faults; // "k = 12: ...", in the order of k
    double seconds = 0;              // the whole sweep, the run without a failure included
};

// The sweep of `job` in folders below a folder of its own on a file system in memory
// (/dev/shm, so that the runs wait for no disk), else below `folder`. A child that has not
// ended after `secondsPerRun` is taken to hang and is killed.
Outcome Run(const std::string& folder, const Job& job, int secondsPerRun = 60);

} // namespace AllocationSweep
