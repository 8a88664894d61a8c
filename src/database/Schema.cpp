/*
 * Describes the tables, keys, relations and extra indexes as constant data and turns them into SQL
 * text; running the statements is left to the callers. The field arrays are reached through the
 * table descriptions, and the builders look up relations and extra indexes by table name. One
 * relation entry feeds both the foreign key clause of the many side and the delete statements of
 * the one side, so the two stay in step. The functions keep no state and need no order of calls.
 */
#include "database/Schema.h"

#include <cstring>

namespace {

using T = FieldType;

// The names are the column names in the file, odd spellings included; changing one here would no
// longer match existing files. The size of a Text field does not reach the SQL, where Text and
// Memo both become TEXT.
constexpr FieldDesc kClientFields[] = {
    {"ClientRecID", T::Long, 0, true},  {"ClientId", T::Text, 20, false},   {"FirstName", T::Text, 20, false},
    {"LastName", T::Text, 20, false},   {"Birthday", T::Text, 20, false},   {"City", T::Text, 20, false},
    {"HomePhone", T::Text, 20, false},  {"NoCnildren", T::Text, 20, false}, {"ParentsName", T::Memo, 0, false},
    {"ReferredBy", T::Memo, 0, false},  {"SpouseName", T::Memo, 0, false},  {"State", T::Text, 20, false},
    {"Street", T::Text, 20, false},     {"WorkPhone", T::Text, 20, false},  {"Zip", T::Text, 20, false},
    {"Marital", T::Integer, 0, false},  {"Sex", T::Integer, 0, false},      {"DOB", T::Text, 8, false},
    {"Settings", T::LongBinary, 0, false}, {"Date Created", T::Date, 0, false}, {"Date Updated", T::Date, 0, false},
};

// Client and protocol ids are repeated in each trial row, but only SessionRecID is backed by a
// relation. Moving a session to another client or protocol therefore has to update these rows too.
constexpr FieldDesc kPrimaryDataFields[] = {
    {"TestRecID", T::Long, 0, true},      {"ClientRecID", T::Long, 0, false},   {"SessionRecID", T::Long, 0, false},
    {"ProtocolRecID", T::Long, 0, false}, {"TrialNmb", T::Long, 0, false},      {"HRT", T::LongBinary, 0, false},
    {"GSR", T::LongBinary, 0, false},     {"TMP", T::LongBinary, 0, false},     {"ZEL", T::LongBinary, 0, false},
    {"Time", T::Single, 0, false},        {"HRTUpdate", T::Single, 0, false},   {"GSRUpdate", T::Single, 0, false},
    {"TMPUpdate", T::Single, 0, false},   {"Date Created", T::Date, 0, false},  {"Date Updated", T::Date, 0, false},
};

// The widths 80 and 20 of the answer texts match kAnswerWidth and kShortAnswerWidth of the
// questionnaire block.
constexpr FieldDesc kSessionFields[] = {
    {"SessionRecID", T::Long, 0, true},    {"ClientRecID", T::Long, 0, false},   {"ProtocolRecID", T::Long, 0, false},
    {"Date Created", T::Date, 0, false},   {"Date Updated", T::Date, 0, false},  {"PreTestData", T::LongBinary, 0, false},
    {"PostTestData", T::LongBinary, 0, false}, {"Ans1", T::Text, 80, false}, {"Ans2", T::Text, 20, false},
    {"Ans3", T::Text, 80, false},          {"Ans4", T::Text, 80, false},         {"Ans5", T::Text, 80, false},
    {"Step1", T::Text, 80, false},         {"Step2", T::Text, 80, false},        {"Step3", T::Text, 80, false},
    {"Step4", T::Text, 80, false},         {"Step5", T::Text, 80, false},
};

constexpr FieldDesc kProtocolFields[] = {
    {"ProtocolRecID", T::Long, 0, true}, {"Name", T::Memo, 0, false},         {"Descriptor", T::Memo, 0, false},
    {"Trial", T::LongBinary, 0, false},  {"Questionary", T::Long, 0, false},  {"Free", T::LongBinary, 0, false},
    {"Date Created", T::Date, 0, false}, {"Date Updated", T::Date, 0, false},
};

constexpr FieldDesc kAdjustFields[] = {
    {"AdjustRecID", T::Long, 0, true},   {"ClientRecID", T::Long, 0, false},  {"Graph", T::Long, 0, false},
    {"FreeMemo", T::Memo, 0, false},     {"Data1", T::LongBinary, 0, false},  {"Data2", T::LongBinary, 0, false},
    {"Date Created", T::Date, 0, false}, {"Date Updated", T::Date, 0, false},
};

// No relation names this table, so no cascade reaches its rows; they have to be deleted and moved
// by calls of their own.
constexpr FieldDesc kEcgFields[] = {
    {"ECGID", T::Long, 0, true},           {"ClientRecID", T::Long, 0, false},  {"SessionRecID", T::Long, 0, false},
    {"ProtocolRecID", T::Long, 0, false},  {"TrialNmb", T::Long, 0, false},     {"ECG", T::LongBinary, 0, false},
    {"Free", T::LongBinary, 0, false},     {"Date Created", T::Date, 0, false}, {"Date Updated", T::Date, 0, false},
};

constexpr IndexDesc kClientIndex[] = {{"Client Index", "ClientRecID"}};
constexpr IndexDesc kTestIndex[] = {{"Test Index", "TestRecID"}};
constexpr IndexDesc kSessionIndex[] = {{"Session Index", "SessionRecID"}};
constexpr IndexDesc kProtocolIndex[] = {{"Protocol Index", "ProtocolRecID"}};
constexpr IndexDesc kAdjustIndex[] = {{"Adjust Index", "AdjustRecID"}};
// The name also serves Primary Data. It becomes a constraint name, not that of a CREATE INDEX, so
// the two do not clash.
constexpr IndexDesc kEcgIndex[] = {{"Test Index", "ECGID"}};

// Takes the array by reference, so the count follows the initializer and a plain pointer does not
// compile.
template <size_t N> constexpr int Count(const FieldDesc (&)[N]) { return static_cast<int>(N); }

// The deletions of the rows that go with the rows of `table` that meet `rows`, deepest
// first.
void AddDependentDeletes(const char* table, const std::string& rows, std::vector<std::string>& out)
{
    // For Client this yields the deletes of Primary Data, Session and Adjust, in that order. The
    // recursion ends because the relations form no cycle; one that led back to its own table would
    // never finish.
    for (const RelationDesc& r : Schema::kRelations) {
        if (std::strcmp(r.table, table) != 0)
            continue;
        const std::string field = Schema::Quote(r.field);
        // The children are found through their parent rows, so the statements have to run while
        // the parent row still exists. Once it is gone the subselect is empty and nothing is
        // deleted.
        const std::string children
            = field + " IN (SELECT " + field + " FROM " + Schema::Quote(table) + " WHERE " + rows + ")";
        // Rows further down go first, because their condition reads the child rows that the next
        // statement deletes.
        AddDependentDeletes(r.foreignTable, children, out);
        out.push_back("DELETE FROM " + Schema::Quote(r.foreignTable) + " WHERE " + children);
    }
}

} // namespace

namespace Schema {

// Primary Data comes before Session, which its foreign key names. SQLite accepts this, since it
// does not look for the parent table when the child table is created.
const TableDesc kTables[kTableCount] = {
    {"Client", kClientFields, Count(kClientFields), 0, kClientIndex, 1},
    {"Primary Data", kPrimaryDataFields, Count(kPrimaryDataFields), 0, kTestIndex, 1},
    {"Session", kSessionFields, Count(kSessionFields), 0, kSessionIndex, 1},
    {"Protocol", kProtocolFields, Count(kProtocolFields), 0, kProtocolIndex, 1},
    {"Adjust", kAdjustFields, Count(kAdjustFields), 0, kAdjustIndex, 1},
};

// The field has to be the key of the one side: SQLite requires a referenced column to be a primary
// key or unique.
const RelationDesc kRelations[4] = {
    {"ProtocolToSession", "Protocol", "Session", "ProtocolRecID"},
    {"ClientToSession", "Client", "Session", "ClientRecID"},
    {"SessionToPrimaryData", "Session", "Primary Data", "SessionRecID"},
    {"ClientToAdjust", "Client", "Adjust", "ClientRecID"},
};

// Being outside kTables, this table is not found by FindTable; callers pass the description
// itself.
const TableDesc kEcgTable = {"ECG", kEcgFields, Count(kEcgFields), 0, kEcgIndex, 1};

const ExtraIndexDesc kExtraIndexes[kExtraIndexCount] = {
    // The session lists read their rows from these alone, without the wide table rows.
    {"Session Client", "Session", "\"ClientRecID\", \"ProtocolRecID\", \"Date Updated\", \"Date Created\""},
    {"Session Protocol", "Session", "\"ProtocolRecID\", \"Date Updated\", \"ClientRecID\", \"Date Created\""},
    {"Primary Data Session", "Primary Data", "\"SessionRecID\", \"TrialNmb\""},
    // The trial rows of a client and protocol (the progress summary), and those of one
    // trial, found without reading the others.
    {"Primary Data Client", "Primary Data", "\"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", \"TrialNmb\""},
    {"Adjust Client", "Adjust", "\"ClientRecID\", \"Graph\""},
    // The raw records of the ECG database, found by their trial's keys.
    {"ECG Trial", "ECG", "\"ClientRecID\", \"ProtocolRecID\", \"SessionRecID\", \"TrialNmb\""},
    // Whether a session has raw records, and their removal with it.
    {"ECG Session", "ECG", "\"SessionRecID\""},
};

// The comparison is exact, including case. The result points into the constant table and is not to
// be freed; an unknown name gives nullptr.
const TableDesc* FindTable(const std::string& name)
{
    for (const TableDesc& t : kTables)
        if (name == t.name)
            return &t;
    return nullptr;
}

const FieldDesc* FindField(const TableDesc& table, const std::string& field)
{
    for (int i = 0; i < table.nFields; ++i)
        if (field == table.fields[i].name)
            return &table.fields[i];
    return nullptr;
}

const char* SqlType(FieldType type)
{
    switch (type) {
    // The key fields are Long, and SQLite allows AUTOINCREMENT only on a column declared exactly
    // INTEGER PRIMARY KEY.
    case T::Long:
    case T::Integer: return "INTEGER";
    case T::Single:
    case T::Date: return "REAL";
    case T::Text:
    case T::Memo: return "TEXT";
    case T::LongBinary: return "BLOB";
    }
    return "";
}

std::string Quote(const char* name)
{
    std::string q = "\"";
    for (const char* p = name; *p; ++p) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
        // early.
        if (*p == '"')
            q += '"';
        q += *p;
    }
    return q + "\"";
}

std::string CreateTableSql(const TableDesc& table)
{
    std::string sql = "CREATE TABLE " + Quote(table.name) + " (";
    for (int i = 0; i < table.nFields; ++i) {
        const FieldDesc& f = table.fields[i];
        sql += i ? ",\n  " : "\n  ";
        sql += Quote(f.name) + " " + SqlType(f.type);
        // The key column reads "ClientRecID" INTEGER CONSTRAINT "Client Index" PRIMARY KEY
        // AUTOINCREMENT. With AUTOINCREMENT SQLite does not hand out the id of a deleted row
        // again, so a leftover reference cannot meet a new row.
        if (f.autoIncrement) {
            const char* index = table.nIndexes > 0 ? table.index[0].name : nullptr;
            if (index)
                sql += " CONSTRAINT " + Quote(index);
            sql += " PRIMARY KEY AUTOINCREMENT";
        }
    }
    // SQLite wants table constraints after all columns, hence a second loop. Session gets two
    // clauses, Client none. The cascade works only on a connection with foreign keys switched on.
    for (const RelationDesc& r : kRelations) {
        if (std::strcmp(r.foreignTable, table.name) != 0)
            continue;
        sql += ",\n  CONSTRAINT " + Quote(r.name) + " FOREIGN KEY (" + Quote(r.field) + ") REFERENCES " +
               Quote(r.table) + " (" + Quote(r.field) + ") ON DELETE CASCADE";
    }
    return sql + "\n)";
}

// For Protocol the list is Primary Data, then Session. It is empty for a table that is the one
// side of no relation, such as Adjust.
std::vector<std::string> DeleteDependentsSql(const TableDesc& table)
{
    std::vector<std::string> out;
    for (int i = 0; i < table.nFields; ++i)
        if (table.fields[i].autoIncrement)
            AddDependentDeletes(table.name, Quote(table.fields[i].name) + " = ?1", out);
    return out;
}

// Several statements may come back in one string, each ended by a semicolon; Client and Protocol
// have no extra index and give an empty string.
std::string CreateIndexSql(const TableDesc& table)
{
    std::string sql;
    for (const ExtraIndexDesc& x : kExtraIndexes)
        if (std::strcmp(x.table, table.name) == 0)
            sql += CreateIndexSql(x);
    return sql;
}

std::string CreateIndexSql(const ExtraIndexDesc& index)
{
    // The columns go in as they are: the list is already quoted, and Quote would turn it into a
    // single name.
    return "CREATE INDEX " + Quote(index.name) + " ON " + Quote(index.table) + " (" + index.columns + ");\n";
}

} // namespace Schema
