#include "platform/JobInHand.h"

namespace {
int g_jobs = 0;
}

CJobInHand::CJobInHand()
{
    ++g_jobs;
}

CJobInHand::~CJobInHand()
{
    --g_jobs;
}

int CJobInHand::Count()
{
    return g_jobs;
}
