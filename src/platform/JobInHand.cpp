#include "platform/JobInHand.h"

namespace {
int g_jobs = 0;
const char* g_outermost = nullptr;
} // namespace

CJobInHand::CJobInHand(const char* job) noexcept
{
    if (g_jobs++ == 0)
        g_outermost = job;
}

CJobInHand::~CJobInHand()
{
    if (--g_jobs == 0)
        g_outermost = nullptr;
}

bool CJobInHand::Any()
{
    return g_jobs > 0;
}

const char* CJobInHand::Name()
{
    return g_outermost;
}

std::string CJobInHand::InUseText(const std::string& database, const std::string& job)
{
    return "The database " + (database.empty() ? std::string() : database + " ") + "is in use by " + job
        + ". Try again once it has finished.";
}
