/*
 * Tells the user of a fatal error, with the last checkpoint code.
 */
#include "context/Guarded.h"

#include "context/AskUser.h"
#include "platform/Trace.h"

#include <string>

void ShowFatalError()
{
    AskUser::Tell("Fatal Error encountered! Code = " + std::to_string(Trace::Code()), "Exception Handler");
}
