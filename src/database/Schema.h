#pragma once
// The tables of the main database as static descriptions: table creation reads them,
// and so does the schema check that compares an existing file with them.
#include <cstddef>
#include <string>
#include <vector>

enum class FieldType { Long, Integer, Single, Date, Text, Memo, LongBinary };

struct FieldDesc {
    const char* name;
    FieldType type;
    int size;             // characters of a Text field, else 0
    bool autoIncrement;   // the table's key
};

struct IndexDesc {
    const char* name;     // kept as the name of the PRIMARY KEY constraint
    const char* field;
};

// A table on the many side of a relation, with the cascading delete of its rows.
struct RelationDesc {
    const char* name;
    const char* table;          // one side
    const char* foreignTable;   // many side
    const char* field;          // the same name in both tables
};

// More indexes than the key's, so that the lists stay fast with many sessions.
struct ExtraIndexDesc {
    const char* name;
    const char* table;
    const char* columns;        // quoted column list
};

struct TableDesc {
    const char* name;
    const FieldDesc* fields;
    int nFields;
    int reserved;               // always 0, not read
    const IndexDesc* index;
    int nIndexes;               // always 1
};

namespace Schema {

// The five tables in the order of their creation: Client, Primary Data, Session,
// Protocol, Adjust.
constexpr int kTableCount = 5;
extern const TableDesc kTables[kTableCount];
extern const RelationDesc kRelations[4];
// The one table of the ECG database, a file of its own.
extern const TableDesc kEcgTable;
constexpr int kExtraIndexCount = 7;
extern const ExtraIndexDesc kExtraIndexes[kExtraIndexCount];

const TableDesc* FindTable(const std::string& name);
const FieldDesc* FindField(const TableDesc& table, const std::string& field);

// "CREATE TABLE ..." of one table, with the foreign keys of the relations in which it is
// the many side.
std::string CreateTableSql(const TableDesc& table);
// The statements that delete the rows going with the row of `table` whose key is ?1 (the
// rows of the relations in which it is the one side, and theirs), the deepest first; the
// row itself is not among them.
std::vector<std::string> DeleteDependentsSql(const TableDesc& table);
// The extra indexes of one table.
std::string CreateIndexSql(const TableDesc& table);
// One extra index.
std::string CreateIndexSql(const ExtraIndexDesc& index);

// The type a column of that field is declared with.
const char* SqlType(FieldType type);

// A name quoted for SQL ("Primary Data").
std::string Quote(const char* name);

} // namespace Schema
