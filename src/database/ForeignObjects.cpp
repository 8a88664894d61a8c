#include "database/ForeignObjects.h"

#include "database/Schema.h"
#include "database/SqlDatabase.h"

#include <cstring>
#include <strings.h>

namespace {

// The tables the engine keeps for itself: the counters of AUTOINCREMENT and the
// statistics of ANALYZE.
constexpr const char* kEngineTables[]
    = { "sqlite_sequence", "sqlite_stat1", "sqlite_stat2", "sqlite_stat3", "sqlite_stat4" };

const TableDesc* OurTable(const std::string& name)
{
    if (const TableDesc* t = Schema::FindTable(name))
        return t;
    return name == Schema::kEcgTable.name ? &Schema::kEcgTable : nullptr;
}

bool IsEngineTable(const std::string& name)
{
    for (const char* t : kEngineTables)
        if (name == t)
            return true;
    return false;
}

// An index the schema makes on one of its tables, or the engine's own index of a key or
// a unique column of such a table ("sqlite_autoindex_Client_1").
bool IsOurIndex(const std::string& name, const std::string& table)
{
    if (!OurTable(table))
        return false;
    for (const ExtraIndexDesc& x : Schema::kExtraIndexes)
        if (name == x.name && table == x.table)
            return true;
    const std::string automatic = "sqlite_autoindex_" + table + "_";
    return name.size() > automatic.size() && name.compare(0, automatic.size(), automatic) == 0
        && name.find_first_not_of("0123456789", automatic.size()) == std::string::npos;
}

std::string Named(const char* kind, const std::string& name)
{
    return std::string(kind) + " \"" + name + "\"";
}

} // namespace

std::string FindForeignObject(CSqlDatabase& db)
{
    CSqlStatement s = db.Prepare("SELECT \"type\", \"name\", \"tbl_name\", \"sql\" FROM sqlite_master ORDER BY rowid");
    if (!s)
        return "objects that cannot be listed (" + db.LastError() + ")";
    CSqlStatement::StepResult step;
    while ((step = s.Step()) == CSqlStatement::Row) {
        const std::string type = s.Text(0);
        const std::string name = s.Text(1);
        const std::string table = s.Text(2);
        const std::string sql = s.Text(3);
        if (type == "table") {
            if (strncasecmp(sql.c_str(), "CREATE VIRTUAL", std::strlen("CREATE VIRTUAL")) == 0)
                return Named("a virtual table", name);
            if (!OurTable(name) && !IsEngineTable(name))
                return Named("a table", name);
        } else if (type == "index") {
            if (!IsOurIndex(name, table))
                return Named("an index", name);
        } else if (type == "trigger") {
            return Named("a trigger", name);
        } else if (type == "view") {
            return Named("a view", name);
        } else {
            return Named(("an object of the kind " + type).c_str(), name);
        }
    }
    if (step == CSqlStatement::Error)
        return "objects that cannot be listed (" + db.LastError() + ")";
    return {};
}

std::string ForeignObjectText(const std::string& what, const std::string& object)
{
    return what + " holds " + object + ", which is not part of this program's databases.";
}
