/*
 * Ties the Adjust table's columns to the record's fields and looks up rows by client and graph.
 */
#include "database/AdjSet.h"

CAdjSet::CAdjSet(CSqlDatabase* database) : CComSet(database, "Adjust", "AdjustRecID") {}

void CAdjSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("AdjustRecID", AdjustRecID);
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("FreeMemo", FreeMemo);
    fx.Field("Data1", Data1);
    fx.Field("Data2", Data2);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
    fx.Field("Graph", Graph);
}

BOOL CAdjSet::Find(int client, int graph)
{
    // The values fill the question marks in order, so the client must come first.
    return Query("\"ClientRecID\" = ? AND \"Graph\" = ?", {static_cast<int64_t>(client), static_cast<int64_t>(graph)},
                 {});
}
