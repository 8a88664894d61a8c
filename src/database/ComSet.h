#pragma once
// The common base of the recordsets: a query over one table with a current row, an edit
// buffer (the derived class's columns), and the wrappers that turn an engine failure
// into one message box and FALSE.
//
// A query streams its rows, its statement one row ahead of the current one, so that the
// statement is reset as soon as the last row is read: after a query of one row, or at the
// end of a walk, no read stays open on the file (another process may then write it). When
// a row is edited, added or deleted while rows are still to come, or a walk is left
// unfinished (DetachCursor), the keys of the remaining rows are taken first and the walk
// goes on by key, so that a write never disturbs the rows the walk has yet to visit.
#include "database/DbField.h"
#include "database/SqlDatabase.h"
#include "platform/CheckedArray.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct RelationDesc;

using SqlParam = std::variant<int64_t, double, std::string>;

class CComSet {
public:
    // The largest key the program's 32-bit key fields hold.
    static constexpr int64_t kLargestKey = INT32_MAX;
    // The integer in `column` of `row` as one of the program's 32-bit numbers (NULL as 0);
    // false, `value` untouched, for one beyond them or one that is not a whole number (a
    // text or block that reads as 0 excepted): cut, it would name another row.
    static bool Fits(const CSqlStatement& row, int column, int32_t& value);
    // What a read of such a value says: "<what> holds <value> <where>, which does not fit ...".
    static std::string BeyondText(const std::string& what, const std::string& value, const std::string& where);
    CComSet(CSqlDatabase* database, const char* table, const char* key);
    virtual ~CComSet();
    CComSet(const CComSet&) = delete;
    CComSet& operator=(const CComSet&) = delete;

    // Starts editing the current row (a closed recordset first selects every row).
    BOOL EditRecord();
    // Starts a new row: every column NULL until set.
    BOOL AddNewRecord();
    // Writes the columns set since EditRecord / AddNewRecord, the one row and no other
    // whatever the table's own constraints say: a clash with them fails the write, and so
    // does a row that names a row of another table (the many side of a relation) that is
    // not there. After an insert the new row is current and is the last modified row; a
    // refused insert leaves neither.
    BOOL UpdateRecord();
    // TRUE while the new current row is not past the end.
    BOOL MoveNextRecord();
    // Deletes the current row; there is no current row afterwards.
    BOOL DeleteRecord();

    // The series as little-endian 32-bit floats, no header; an empty series gives an
    // empty block that is not NULL.
    static BOOL SetFloatBlob(const CCheckedArray<float>& series, BinaryField& column);
    // Empties the series, then one float per whole 4 bytes; trailing bytes are ignored.
    static BOOL GetFloatBlob(CCheckedArray<float>& series, const BinaryField& column);
    // The first `count` bytes of the source.
    static BOOL SetByteBlob(const void* source, BinaryField& column, size_t count);
    // Copies min(column size, count) bytes; the rest of the destination stays.
    static BOOL GetByteBlob(void* destination, const BinaryField& column, size_t count);

    BOOL IsOpen() const { return bOpen; }
    BOOL IsBOF() const { return bBOF; }
    BOOL IsEOF() const { return bEOF; }
    BOOL HasCurrentRow() const { return current.has_value(); }
    // Key of the row the last successful update wrote, 0 before any.
    int64_t GetLastModifiedKey() const { return nLastModified; }
    // Ends the query; the recordset is closed.
    void Close();
    // The rest of a walk is taken by key, so that no statement of the recordset stays
    // open (a file attached to the connection is detached only when none is).
    void DetachCursor();
    // The statement of a walk let go without taking the rest of it (the walk ends with the
    // rows taken by key so far); allocates nothing.
    void DropCursor() noexcept;

    // The last query found no row because the engine failed (its message reported), not
    // because there is none.
    BOOL QueryFailed() const { return bQueryFailed; }

    CSqlDatabase* GetDatabase() const { return db; }
    // The table of that name in an attached database (empty: the connection's own).
    void SetSchemaName(const std::string& name) { strSchema = name; }
    // The table as statements name it, quoted and qualified by its schema.
    std::string TableRef() const;

protected:
    virtual void DoFieldExchange(CFieldExchange& fx) = 0;

    // Selects the rows that meet `where` (the program's own text, one ? per value in
    // `params`), sorted by `order`; the first becomes current. TRUE when a row matches.
    BOOL Query(const std::string& where, const std::vector<SqlParam>& params, const std::string& order);
    struct IdCondition {
        const char* column;
        int id;   // 0: any row (no row has key 0)
    };
    // Query() on "column = ?" for each id, "column <> ?" for each 0.
    BOOL QueryByIds(std::initializer_list<IdCondition> ids, const std::string& order);
    // The number of rows QueryByIds would select (0 after an engine error, which is shown).
    int CountByIds(std::initializer_list<IdCondition> ids);
    // "column = ?" for each id, "column <> ?" for each 0 (no row has key 0), joined by AND.
    static std::string WhereOfIds(std::initializer_list<IdCondition> ids);
    // Shows the engine's message of the last failing call.
    void ReportError() const;
    // Fits(), and for a value beyond the program's numbers the engine's error set to say
    // so of the column `name` of the row `key`.
    bool Fits(const CSqlStatement& row, int column, const char* name, const std::string& key, int32_t& value) const;
    const std::string& GetSort() const { return strSort; }

private:
    // The relation in which this table's column names the row of another table.
    const RelationDesc* ParentOf(const char* column) const;
    // A table of the recordset's schema, as statements name it.
    std::string Qualified(const char* table) const;
    // The row of that key is there (also when the engine could not tell).
    bool HasRow(int64_t key);
    // The condition that the key the table's sequence has reached leaves a key that fits
    // the program's keys (`tableName`: the parameter that names the table).
    std::string SequenceLeft(const std::string& tableName) const;
    // The largest key of the table (0 for none), and the larger of it and the key the
    // sequence has reached; false when the engine could not tell.
    bool LargestKey(int64_t& largest);
    bool KeysReached(int64_t& reached);
    // What a new row that would take a key past the program's is told.
    std::string NoKeyLeftText(int64_t reached) const;
    void EnsureColumns();
    std::string SelectList();
    // False, the engine's error set and no row current, when a column holds a value its
    // field cannot hold.
    bool LoadRow(const CSqlStatement& row);
    // Loads the row of `key` into the buffer; false when it no longer exists or on an
    // engine error (`failed` tells which).
    bool LoadByKey(int64_t key, bool& failed);
    // The cursor steps on past the row just loaded; with no row left it is reset.
    void StepAhead();
    void EndWalk();
    void Fields(CFieldExchange::Mode mode);

    CSqlDatabase* db;
    const char* strTable;
    const char* strKey;
    std::string strSchema;
    std::vector<const char*> columns;
    std::vector<int> widths;

    CSqlStatement cursor;          // the streaming walk, on the next row while one is to come
    BOOL bAheadFailed = FALSE;     // the step to the next row failed: said when the walk gets there
    int nAheadError = 0;
    std::string strAheadError;
    std::deque<int64_t> pending;   // the rest of the walk by key, after a write
    std::optional<int64_t> current;
    std::optional<int64_t> beforeAdd;
    int64_t nLastModified = 0;
    enum EditMode { NoEdit, Editing, Adding } editMode = NoEdit;
    BOOL bOpen = FALSE;
    BOOL bBOF = TRUE;
    BOOL bEOF = TRUE;
    BOOL bQueryFailed = FALSE;
    std::string strSort;
};
