#pragma once
// What a write tells when the stored row it was to write is no longer there: another
// instance of the program on the same folder removed (or moved) it meanwhile. Nothing of
// such a write is stored.
#include "platform/WinTypes.h"

#include <string>

namespace RowGone {

constexpr const char* kClient = "The client is no longer in the database (it was removed meanwhile).";
constexpr const char* kProtocol = "The protocol is no longer in the database (it was removed meanwhile).";
constexpr const char* kSession = "The session is no longer in the database (it was removed or moved meanwhile).";
constexpr const char* kTrial
    = "The trial being edited is no longer in the database (its session was removed or moved meanwhile).";
constexpr const char* kRawRecord
    = "The raw record of the trial being edited is no longer in the database (it was removed meanwhile).";

// `found` as the lookup of the row answered it; when it found none, and not for an engine
// failure (`queryFailed`, which has been reported), `refusal` (when given) becomes `gone`.
inline BOOL Found(BOOL found, BOOL queryFailed, const char* gone, std::string* refusal)
{
    if (!found && !queryFailed && refusal)
        *refusal = gone;
    return found;
}

} // namespace RowGone
