#pragma once
// The one way a job (a session save, a Get, a transfer, an import, a backup, a restore or
// a compaction) turns an allocation that fails in one of its steps into the failure of that
// step, told "Unable to allocate memory!" as any failure is told: what the step had begun
// goes as it unwinds (its transactions are rolled back, its temporaries removed, its buffers
// freed, whatever it held given back), and the program goes on.
#include "context/Guarded.h"

#include <new>
#include <string>

namespace NoMemory {

// "Unable to allocate memory!"
std::string Text();
// Text() into `why`, in the room it has when that is enough.
void Into(std::string& why);

// A step of a job runs under Run on this thread now.
bool InJob();

// Marks the thread as inside a job's step while it lives.
class CJobStep {
public:
    CJobStep() noexcept;
    ~CJobStep();
    CJobStep(const CJobStep&) = delete;
    CJobStep& operator=(const CJobStep&) = delete;
};

// What `step()` answers; `failed` when an allocation in it failed, `why` then holding
// Text() (its room is made before the step, so that nothing is allocated then).
template <typename Result, typename Step> Result Run(Step&& step, Result failed, std::string& why)
{
    const CJobStep inJob;
    try {
        why.reserve(why.size() + 32);
        return step();
    } catch (const std::bad_alloc&) {
        Into(why);
        return failed;
    }
}

// `body` under the fatal-error guard (RunGuarded): a fault shows the guard's box and the
// answer is false; but an allocation that fails inside a job's step (InJob) is the job's,
// thrown on to its Run, so that the job is told it with its cause.
template <typename Body> bool Guarded(Body&& body)
{
    bool noMemory = false;
    const bool guarded = RunGuarded([&] {
        try {
            body();
        } catch (const std::bad_alloc&) {
            if (!InJob())
                throw;
            noMemory = true;
        }
    });
    if (noMemory)
        throw std::bad_alloc();
    return guarded;
}

} // namespace NoMemory
