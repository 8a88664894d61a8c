/*
 * Ties the rows of the Client table to typed fields and offers three ready-made searches on it.
 * Each search passes a condition to the base's Query, with the searched values as parameters;
 * Query then loads the first match through DoFieldExchange.
 */
#include "database/ClientSet.h"

namespace {

// A LIKE pattern that finds the text anywhere, with the pattern characters of the
// text taken literally (escape character '\').
std::string ContainsPattern(const std::string& text)
{
    std::string p = "%";
    for (char c : text) {
        // With the escape, "50%" becomes "%50\%%": the middle percent sign is literal, the outer
        // two are wildcards.
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return p + "%";
}

} // namespace

CCSet::CCSet(CSqlDatabase* database) : CComSet(database, "Client", "ClientRecID") {}

void CCSet::DoFieldExchange(CFieldExchange& fx)
{
    fx.Field("ClientRecID", ClientRecID);
    fx.Field("DOB", DOB);
    fx.Field("Settings", Settings);
    fx.Field("Date Created", DateCreated);
    fx.Field("Date Updated", DateUpdated);
    fx.Field("Birthday", Birthday);
    fx.Field("City", City);
    fx.Field("ClientId", ClientId);
    fx.Field("FirstName", FirstName);
    fx.Field("HomePhone", HomePhone);
    fx.Field("LastName", LastName);
    fx.Field("Marital", Marital);
    fx.Field("NoCnildren", NoCnildren);
    fx.Field("ParentsName", ParentsName);
    fx.Field("ReferredBy", ReferredBy);
    fx.Field("Sex", Sex);
    fx.Field("SpouseName", SpouseName);
    fx.Field("State", State);
    fx.Field("Street", Street);
    fx.Field("WorkPhone", WorkPhone);
    fx.Field("Zip", Zip);
}

BOOL CCSet::FindByClientRecID(int client)
{
    // An empty condition leaves out the WHERE, so the first client by key becomes current.
    if (client == 0)
        return Query({}, {}, {});
    return Query("\"ClientRecID\" = ?", {static_cast<int64_t>(client)}, {});
}

BOOL CCSet::FindByNameParts(const std::string& firstPart, const std::string& lastPart)
{
    // LIKE on NULL is never true, so a missing name is compared as ''. An empty search text gives
    // "%%", which then matches it too.
    return Query("IFNULL(\"FirstName\", '') LIKE ? ESCAPE '\\' AND IFNULL(\"LastName\", '') LIKE ? ESCAPE '\\'",
                 {ContainsPattern(firstPart), ContainsPattern(lastPart)}, {});
}

BOOL CCSet::FindByAlias(const std::string& alias)
{
    return Query("\"ClientId\" = ? COLLATE NOCASE", {alias}, {});
}
