/*
 * Counts the job steps open on each thread, so that a step within a step leaves InJob() true until
 * the outermost one ends.
 */
#include "database/NoMemory.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {
thread_local int t_jobSteps = 0;
} // namespace

std::string NoMemory::Text()
{
    return std::string(LoadString(IDS_NO_MEMORY));
}

void NoMemory::Into(std::string& why)
{
    why.assign(LoadString(IDS_NO_MEMORY));
}

bool NoMemory::InJob()
{
    return t_jobSteps > 0;
}

NoMemory::CJobStep::CJobStep() noexcept
{
    ++t_jobSteps;
}

NoMemory::CJobStep::~CJobStep()
{
    --t_jobSteps;
}
