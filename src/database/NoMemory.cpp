#include "database/NoMemory.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

std::string NoMemory::Text()
{
    return std::string(LoadString(IDS_NO_MEMORY));
}
