#include "platform/JobInHand.h"

namespace {
int g_jobs = 0;
// The outermost mark and its job; the mark goes null when it goes before those within it.
const CJobInHand* g_outermost = nullptr;
const char* g_outermostJob = nullptr;
} // namespace

CJobInHand::CJobInHand(const char* job) noexcept
    : pJob(job)
{
    if (g_jobs++ == 0) {
        g_outermost = this;
        g_outermostJob = job;
    }
}

CJobInHand::~CJobInHand()
{
    if (g_outermost == this)
        g_outermost = nullptr;
    if (--g_jobs == 0)
        g_outermostJob = nullptr;
}

bool CJobInHand::Alone() const
{
    return g_jobs == 1 && g_outermost == this;
}

bool CJobInHand::Any()
{
    return g_jobs > 0;
}

const char* CJobInHand::Name()
{
    return g_outermostJob;
}

std::string CJobInHand::InUseText(const std::string& database, const std::string& job)
{
    return "The database " + (database.empty() ? std::string() : database + " ") + "is in use by " + job
        + ". Try again once it has finished.";
}
