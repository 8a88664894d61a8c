#pragma once
// The one way a job (a session save, a Get, a transfer, an import, a backup or a restore)
// turns an allocation that fails in one of its steps into the failure of that step, told
// "Unable to allocate memory!" as any failure is told: what the step had begun goes as it
// unwinds (its transactions are rolled back, its temporaries removed, its buffers freed),
// and the program goes on.
#include <new>
#include <string>

namespace NoMemory {

// "Unable to allocate memory!"
std::string Text();

// What `step()` answers; `failed` when an allocation in it failed, `why` then holding
// Text().
template <typename Result, typename Step> Result Run(Step&& step, Result failed, std::string& why)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        why = Text();
        return failed;
    }
}

} // namespace NoMemory
