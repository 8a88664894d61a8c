#pragma once
// The Adjust table: one row of graph settings per client and graph.
#include "database/ComSet.h"

class CAdjSet : public CComSet {
public:
    explicit CAdjSet(CSqlDatabase* database);

    // The row of that client and graph (every graph id, 0 included, names one graph).
    BOOL Find(int client, int graph);

    LongField AdjustRecID;
    LongField ClientRecID;
    TextField FreeMemo;
    BinaryField Data1;
    BinaryField Data2;
    DateField DateCreated;
    DateField DateUpdated;
    LongField Graph;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
