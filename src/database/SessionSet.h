#pragma once
// The Session table without its questionnaire columns (those are CQuest2Set's).
#include "database/ComSet.h"

#include <vector>

class CSessionSet : public CComSet {
public:
    explicit CSessionSet(CSqlDatabase* database);

    // The sessions of that client, protocol and key (0: any), by Date Updated.
    BOOL Requery(int client, int protocol, int session);
    // Both lists emptied, then for every session of the protocol, by Date Updated, its
    // client and its key at the same index.
    void GetProtocolSessions(int protocol, std::vector<int>& clientIds, std::vector<int>& sessionIds);
    // Emptied, then the key of every session of the table.
    void GetSessionIds(std::vector<int>& out);

    LongField SessionRecID;
    LongField ClientRecID;
    LongField ProtocolRecID;
    DateField DateCreated;
    DateField DateUpdated;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
