/*
 * Reads the Session table through the one current record of CComSet: a query that succeeds leaves
 * its first row in the fields, and the list methods walk on from there, overwriting them.
 */
#include "database/SessionSet.h"

namespace {
// The inner quotes belong to the SQL, as the column's name holds a space.
constexpr const char* kByDateUpdated = "\"Date Updated\"";
}

CSessionSet::CSessionSet(CSqlDatabase* database) : CComSet(database, "Session", "SessionRecID") {}

void CSessionSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("SessionRecID", SessionRecID);
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("ProtocolRecID", ProtocolRecID);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
}

BOOL CSessionSet::Requery(int client, int protocol, int session)
{
    return QueryByIds({{"ClientRecID", client}, {"ProtocolRecID", protocol}, {"SessionRecID", session}},
                      kByDateUpdated);
}

void CSessionSet::GetProtocolSessions(int protocol, std::vector<int>& clientIds, std::vector<int>& sessionIds)
{
    clientIds.clear();
    sessionIds.clear();
    // On success the first row is already loaded, so the loop reads before it moves; moving first
    // would skip that session.
    if (!Query("\"ProtocolRecID\" = ?", {static_cast<int64_t>(protocol)}, kByDateUpdated))
        return;
    do {
        sessionIds.push_back(SessionRecID);
        clientIds.push_back(ClientRecID);
    } while (MoveNextRecord());
}

void CSessionSet::GetSessionIds(std::vector<int>& out)
{
    out.clear();
    // No filter and no order: callers cannot count on the keys being sorted by date.
    if (!Query({}, {}, {}))
        return;
    do
        out.push_back(SessionRecID);
    while (MoveNextRecord());
}
