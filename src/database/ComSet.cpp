/*
 * Runs the queries, walks and writes of a recordset over one table, with the column list taken
 * from the derived class's DoFieldExchange. That one method is replayed in different modes to
 * collect names, load a row, and find, bind or clean the changed fields, so its order of fields
 * must stay the same from call to call. Query loads the first row and leaves the statement on the
 * second; MoveNextRecord goes on from there, or from a list of keys once a write has detached the
 * statement. EditRecord or AddNewRecord must come before UpdateRecord, which writes just the
 * changed columns.
 */
#include "database/ComSet.h"

#include "database/DbText.h"
#include "database/Schema.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sqlite3.h>
#include <type_traits>

// ---- The exchange of one column

namespace {

// False, the field NULL, for a value the field cannot hold: cut, it would name another row.
bool LoadValue(const CSqlStatement& row, int column, LongField& f)
{
    int32_t value = 0;
    if (!CComSet::Fits(row, column, value)) {
        f.Clear();
        return false;
    }
    f.Loaded(value, row.IsNull(column));
    return true;
}
void LoadValue(const CSqlStatement& row, int column, ShortField& f)
{
    f.Loaded(static_cast<int16_t>(row.Int(column)), row.IsNull(column));
}
void LoadValue(const CSqlStatement& row, int column, SingleField& f)
{
    f.Loaded(static_cast<float>(row.Double(column)), row.IsNull(column));
}
void LoadValue(const CSqlStatement& row, int column, DateField& f)
{
    f.Loaded(COleDateTime(row.Double(column)), row.IsNull(column));
}
void LoadValue(const CSqlStatement& row, int column, TextField& f) { f.Loaded(row.Text(column), row.IsNull(column)); }
void LoadValue(const CSqlStatement& row, int column, BinaryField& f)
{
    f.Loaded(row.Blob(column), row.IsNull(column));
}

void BindValue(CSqlStatement& s, int index, const LongField& f, int) { s.BindInt(index, f.Get()); }
void BindValue(CSqlStatement& s, int index, const ShortField& f, int) { s.BindInt(index, f.Get()); }
void BindValue(CSqlStatement& s, int index, const SingleField& f, int) { s.BindDouble(index, f.Get()); }
void BindValue(CSqlStatement& s, int index, const DateField& f, int)
{
    // A date that is not valid has no number to store, so the column becomes NULL.
    if (f.Get().IsValid())
        s.BindDouble(index, f.Get().m_dt);
    else
        s.BindNull(index);
}
void BindValue(CSqlStatement& s, int index, const TextField& f, int width)
{
    // Text is cut to the column's size in the layout; a width of 0 means no limit is known and the
    // text goes in whole.
    s.BindText(index, width > 0 ? CutChars(f.Get(), static_cast<size_t>(width)) : f.Get());
}
void BindValue(CSqlStatement& s, int index, const BinaryField& f, int) { s.BindBlob(index, f.Get()); }

} // namespace

template <typename T> void CFieldExchange::Exchange(const char* name, CField<T>& f)
{
    // Counted in every mode, also for fields that are skipped, because it indexes both the
    // selected columns and the widths.
    const int ordinal = nOrdinal++;
    switch (mode) {
    case Names: names.push_back(name); break;
    case Load:
        // Only the 32-bit loader can refuse a value. The first refused column is remembered and
        // the remaining fields are still loaded; LoadRow deals with the failure afterwards.
        if constexpr (std::is_same_v<T, int32_t>) {
            if (!LoadValue(*row, firstColumn + ordinal, f) && !beyond)
                beyond = name;
        } else {
            LoadValue(*row, firstColumn + ordinal, f);
        }
        break;
    case Reset: f.Clear(); break;
    case DirtyNames:
        if (f.IsDirty())
            names.push_back(name);
        break;
    case BindDirty:
        // Parameters are numbered by changed fields, not by position: if only the 2nd and 5th
        // fields are dirty, they bind as 1 and 2, matching the order DirtyNames collected them in.
        if (f.IsDirty()) {
            ++nBound;
            if (f.IsNull())
                statement->BindNull(nBound);
            else
                BindValue(*statement, nBound, f, widths ? (*widths)[static_cast<size_t>(ordinal)] : 0);
        }
        break;
    case Clean: f.Clean(); break;
    }
}

// The template's body is seen only in this source file, so a field type used by a derived
// recordset needs its instantiation here to link.
template void CFieldExchange::Exchange(const char*, LongField&);
template void CFieldExchange::Exchange(const char*, ShortField&);
template void CFieldExchange::Exchange(const char*, SingleField&);
template void CFieldExchange::Exchange(const char*, DateField&);
template void CFieldExchange::Exchange(const char*, TextField&);
template void CFieldExchange::Exchange(const char*, BinaryField&);

// ---- CComSet

CComSet::CComSet(CSqlDatabase* database, const char* table, const char* key)
    : db(database), strTable(table), strKey(key)
{
}

CComSet::~CComSet() = default;

void CComSet::EnsureColumns()
{
    // Done once, on first use and not in the constructor, where the derived class's
    // DoFieldExchange cannot be called yet. The name pointers are kept, not copied, so they must
    // live as long as the recordset, as string literals do.
    if (!columns.empty())
        return;
    CFieldExchange fx(CFieldExchange::Names);
    DoFieldExchange(fx);
    // Both made before either is kept: a column never goes without its width.
    std::vector<int> sizes;
    const TableDesc* table = Schema::FindTable(strTable);
    for (const char* name : fx.names) {
        const FieldDesc* f = table ? Schema::FindField(*table, name) : nullptr;
        // Only text columns found in the layout get a width; a column or table unknown to it gets
        // 0 and is written uncut.
        sizes.push_back(f && f->type == FieldType::Text ? f->size : 0);
    }
    widths.swap(sizes);
    columns.swap(fx.names);
}

std::string CComSet::SelectList()
{
    EnsureColumns();
    // The key is selected in front of the fields, so it is column 0 of every row and the fields
    // start at 1, as LoadRow and DetachCursor expect. A derived class may list the key again as a
    // field of its own.
    std::string list = Schema::Quote(strKey);
    for (const char* c : columns)
        list += ", " + Schema::Quote(c);
    return list;
}

void CComSet::Fields(CFieldExchange::Mode mode)
{
    CFieldExchange fx(mode);
    DoFieldExchange(fx);
}

bool CComSet::LoadRow(const CSqlStatement& row)
{
    CFieldExchange fx(CFieldExchange::Load);
    fx.row = &row;
    fx.firstColumn = 1;
    DoFieldExchange(fx);
    if (fx.beyond) {
        // The field's position is found by name to quote the offending value: position 2 in the
        // list is column 3 of the row, after the key.
        const auto at = std::find_if(columns.begin(), columns.end(), [&fx](const char* c) {
            return std::strcmp(c, fx.beyond) == 0;
        }) - columns.begin();
        db->SetError(0,
            BeyondText("The row " + row.Text(0) + " of the table " + strTable, row.Text(1 + static_cast<int>(at)),
                std::string("in its column ") + fx.beyond));
        // The buffer may be partly filled by now; without a current row, EditRecord and
        // DeleteRecord refuse to work on it.
        current.reset();
        return false;
    }
    current = row.Int(0);
    bBOF = bEOF = FALSE;
    return true;
}

bool CComSet::LoadByKey(int64_t key, bool& failed)
{
    failed = false;
    CSqlStatement s = db->Prepare("SELECT " + SelectList() + " FROM " + TableRef() + " WHERE " +
                                  Schema::Quote(strKey) + " = ?");
    if (!s) {
        failed = true;
        return false;
    }
    s.BindInt(1, key);
    switch (s.Step()) {
    // A row that is there but cannot be loaded counts as a failure, unlike Done, which leaves
    // `failed` false so that a walk can step over a deleted row.
    case CSqlStatement::Row:
        if (LoadRow(s))
            return true;
        failed = true;
        return false;
    case CSqlStatement::Done: return false;
    case CSqlStatement::Error: failed = true; return false;
    }
    return false;
}

std::string CComSet::WhereOfIds(std::initializer_list<IdCondition> ids)
{
    std::string where;
    // Ids {A, 5} and {B, 0} give "A" = ? AND "B" <> ?. The list must not be empty, since the
    // callers put the result straight after WHERE.
    for (const IdCondition& c : ids) {
        if (!where.empty())
            where += " AND ";
        where += Schema::Quote(c.column) + (c.id != 0 ? " = ?" : " <> ?");
    }
    return where;
}

BOOL CComSet::QueryByIds(std::initializer_list<IdCondition> ids, const std::string& order)
{
    std::vector<SqlParam> params;
    // A 0 is bound as well, as the value the column must differ from. A NULL column meets neither
    // form of the condition, so its row is not selected even for "any".
    for (const IdCondition& c : ids)
        params.emplace_back(static_cast<int64_t>(c.id));
    return Query(WhereOfIds(ids), params, order);
}

int CComSet::CountByIds(std::initializer_list<IdCondition> ids)
{
    CSqlStatement s = db->Prepare("SELECT count(*) FROM " + TableRef() + " WHERE " + WhereOfIds(ids));
    if (!s) {
        ReportError();
        return 0;
    }
    int index = 0;
    // Bound in the order WhereOfIds wrote the question marks, zeros included.
    for (const IdCondition& c : ids)
        s.BindInt(++index, c.id);
    switch (s.Step()) {
    case CSqlStatement::Row:
        // The count goes through the same 32-bit check as a key, so a larger one is reported and
        // not cut.
        if (int32_t n = 0; Fits(s, 0, n))
            return n;
        db->SetError(0, BeyondText("The table " + std::string(strTable), s.Text(0), "matching rows"));
        ReportError();
        return 0;
    case CSqlStatement::Done: return 0;
    case CSqlStatement::Error: ReportError(); return 0;
    }
    return 0;
}

std::string CComSet::TableRef() const
{
    return Qualified(strTable);
}

void CComSet::ReportError() const
{
    db->ReportLastError();
}

bool CComSet::Fits(const CSqlStatement& row, int column, int32_t& value)
{
    // Asked before the value is read: SQLite leaves a column's type undefined once a read has
    // converted it.
    const int kind = row.Kind(column);
    const int64_t v = row.Int(column);
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    // Read whole, a value held as something else (1.5, '1x') would name another row too:
    // it fits only where it reads as 0, which names none.
    if (v != 0 && kind != CSqlStatement::KindInteger
        && !(kind == CSqlStatement::KindReal && row.Double(column) == static_cast<double>(v)))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string CComSet::BeyondText(const std::string& what, const std::string& value, const std::string& where)
{
    return what + " holds " + value + " " + where + ", which does not fit this program's 32-bit numbers.";
}

bool CComSet::Fits(const CSqlStatement& row, int column, const char* name, const std::string& key, int32_t& value) const
{
    if (Fits(row, column, value))
        return true;
    db->SetError(0,
        BeyondText(
            "The row " + key + " of the table " + strTable, row.Text(column), std::string("in its column ") + name));
    return false;
}

void CComSet::EndWalk()
{
    // Letting the statement go ends the read on the file. The recordset stays open and the field
    // buffer keeps its last values; only the current row and the rest of the walk are gone.
    cursor = CSqlStatement();
    bAheadFailed = FALSE;
    pending.clear();
    current.reset();
    bEOF = TRUE;
}

void CComSet::Close()
{
    EndWalk();
    editMode = NoEdit;
    bOpen = FALSE;
    bBOF = TRUE;
}

BOOL CComSet::Query(const std::string& where, const std::vector<SqlParam>& params, const std::string& order)
{
    // Ends the former walk and drops an edit in progress before anything of the new query is set.
    Close();
    strSort = order;
    // Set before the statement runs, so a query that fails or finds nothing still leaves the
    // recordset open at its end, and MoveNextRecord returns FALSE instead of selecting the whole
    // table.
    bOpen = TRUE;
    bQueryFailed = FALSE;
    std::string sql = "SELECT " + SelectList() + " FROM " + TableRef();
    if (!where.empty())
        sql += " WHERE " + where;
    // Rows that tie on the sort come in key order.
    sql += " ORDER BY " + (order.empty() ? std::string() : order + ", ") + Schema::Quote(strKey);
    CSqlStatement s = db->Prepare(sql);
    if (!s) {
        bQueryFailed = TRUE;
        ReportError();
        return FALSE;
    }
    int index = 0;
    // Parameters count from 1, in the order of the question marks in `where`.
    for (const SqlParam& p : params) {
        ++index;
        if (const auto* i = std::get_if<int64_t>(&p))
            s.BindInt(index, *i);
        else if (const auto* d = std::get_if<double>(&p))
            s.BindDouble(index, *d);
        else
            s.BindText(index, std::get<std::string>(p));
    }
    switch (s.Step()) {
    case CSqlStatement::Row:
        // The row must be loaded before StepAhead, which moves the statement off it.
        if (!LoadRow(s)) {
            bQueryFailed = TRUE;
            ReportError();
            return FALSE;
        }
        cursor = std::move(s);
        StepAhead();
        return TRUE;
    case CSqlStatement::Done: return FALSE;
    case CSqlStatement::Error:
        bQueryFailed = TRUE;
        ReportError();
        return FALSE;
    }
    return FALSE;
}

void CComSet::StepAhead()
{
    switch (cursor.Step()) {
    case CSqlStatement::Row: return;
    case CSqlStatement::Done: break;
    case CSqlStatement::Error:
        // Said when the walk reaches it.
        bAheadFailed = TRUE;
        // Kept aside because other calls on the same connection may replace its last error before
        // the walk gets here.
        nAheadError = db->LastErrorCode();
        strAheadError = db->LastError();
        break;
    }
    // Reached after the last row or an error; an empty cursor tells MoveNextRecord to look at
    // bAheadFailed and then at the pending keys.
    cursor = CSqlStatement();
}

void CComSet::DetachCursor()
{
    // With no cursor the keys are already taken or no row is left, so a second call changes
    // nothing.
    if (!cursor)
        return;
    // The row the cursor stands on is the next of the walk.
    do
        pending.push_back(cursor.Int(0));
    while (cursor.Step() == CSqlStatement::Row);
    cursor = CSqlStatement();
}

void CComSet::DropCursor() noexcept
{
    cursor = CSqlStatement();
}

BOOL CComSet::MoveNextRecord()
{
    if (!bOpen && !Query({}, {}, {}))
        return FALSE;
    if (bEOF)
        return FALSE;
    // Moving on abandons an unfinished edit or addition; its values are overwritten by the next
    // row loaded.
    editMode = NoEdit;
    if (cursor) {
        if (!LoadRow(cursor)) {
            ReportError();
            EndWalk();
            return FALSE;
        }
        StepAhead();
        return TRUE;
    }
    // Looked at only when the cursor is gone: the row before the failure has been current and the
    // caller now asks for the one that could not be read.
    if (bAheadFailed) {
        db->SetError(nAheadError, strAheadError);
        ReportError();
        EndWalk();
        return FALSE;
    }
    while (!pending.empty()) {
        const int64_t key = pending.front();
        // Taken off the list before the load, so a key is tried once whatever comes of it.
        pending.pop_front();
        bool failed = false;
        if (LoadByKey(key, failed))
            return TRUE;
        if (failed) {
            ReportError();
            EndWalk();
            return FALSE;
        }
        // The row was deleted meanwhile: on to the next.
    }
    EndWalk();
    return FALSE;
}

BOOL CComSet::EditRecord()
{
    // The result is not needed: a failed or empty query leaves no current row, which the next test
    // catches.
    if (!bOpen)
        Query({}, {}, {});
    if (!current) {
        db->SetError(0, "No current record.");
        ReportError();
        return FALSE;
    }
    // The remaining keys are taken before the caller can write, while the walk still sees the rows
    // as the query selected them.
    DetachCursor();
    // From here on a dirty field is one the caller has set, and UpdateRecord writes no others.
    Fields(CFieldExchange::Clean);
    editMode = Editing;
    return TRUE;
}

BOOL CComSet::AddNewRecord()
{
    // Needed when no query has run yet: UpdateRecord binds texts by these widths.
    EnsureColumns();
    bOpen = TRUE;
    DetachCursor();
    // The row to return to if the insert is refused.
    beforeAdd = current;
    Fields(CFieldExchange::Reset);
    editMode = Adding;
    return TRUE;
}

BOOL CComSet::UpdateRecord()
{
    if (editMode == NoEdit) {
        db->SetError(0, "Update or CancelUpdate without AddNew or Edit.");
        ReportError();
        return FALSE;
    }
    const EditMode mode = editMode;
    // Cleared before the write, so whatever the outcome, another UpdateRecord needs a new
    // EditRecord or AddNewRecord.
    editMode = NoEdit;
    CFieldExchange dirty(CFieldExchange::DirtyNames);
    DoFieldExchange(dirty);
    // An edit that set nothing succeeds without a statement, and the last modified key stays as it
    // was.
    if (mode == Editing && dirty.names.empty())
        return TRUE;
    // The values are bound in the order of the names, ?1 on; a condition below names its
    // value again by number.
    const auto param = [](size_t i) { return "?" + std::to_string(i + 1); };
    // A row that names a row of another table (the many side of a relation) is written only
    // while that row is there, as the layout's relations ask: the file's own foreign keys
    // never run.
    std::string parents;
    for (size_t i = 0; i < dirty.names.size(); ++i) {
        // For the second changed column this yields (?2 IS NULL OR EXISTS (... = ?2)). The value
        // is bound once and used three times, and a NULL reference passes. An edit checks only the
        // references it changes.
        const RelationDesc* r = ParentOf(dirty.names[i]);
        if (!r)
            continue;
        parents += (parents.empty() ? "" : " AND ") + std::string("(") + param(i) + " IS NULL OR EXISTS (SELECT 1 FROM "
            + Qualified(r->table) + " WHERE " + Schema::Quote(r->field) + " = " + param(i) + "))";
    }
    // A new row is added only while the key the engine gives it, one past both the largest
    // key and the key the table's sequence has reached, fits the program's keys: the
    // sequence, which every insert elsewhere moves, is looked at by the insert itself, the
    // largest key just before (the insert reads no row of its own table, which would have
    // it copy the new row once more).
    bool ok = true;
    int64_t reached = 0;
    // A failed look leaves `reached` below the limit, so the engine's own error is kept for
    // ReportError; only a full table sets the text about keys.
    if (mode == Adding && (!LargestKey(reached) || reached >= kLargestKey)) {
        if (reached >= kLargestKey)
            db->SetError(0, NoKeyLeftText(reached));
        ok = false;
    }
    // Every write names its own conflict resolution, over any a table's constraints name:
    // a clash fails the write, never drops its row (IGNORE) or deletes others (REPLACE).
    std::string sql;
    if (mode == Adding) {
        // The table's name is the parameter after the values: with three changed columns it is ?4,
        // which the binding below fills as nBound + 1.
        const std::string where = SequenceLeft(param(dirty.names.size())) + (parents.empty() ? "" : " AND " + parents);
        if (dirty.names.empty()) {
            // With no column set there is still a row to add: a NULL key makes SQLite choose one
            // for an integer primary key.
            sql = "INSERT OR ABORT INTO " + TableRef() + " (" + Schema::Quote(strKey) + ") SELECT NULL WHERE " + where;
        } else {
            std::string names, values;
            for (size_t i = 0; i < dirty.names.size(); ++i) {
                names += (i ? ", " : "") + Schema::Quote(dirty.names[i]);
                // Bare question marks are numbered from left to right, so the values, which come
                // first, are ?1 onwards and the numbered conditions after WHERE refer back to
                // them.
                values += i ? ", ?" : "?";
            }
            sql = "INSERT OR ABORT INTO " + TableRef() + " (" + names + ") SELECT " + values + " WHERE " + where;
        }
    } else {
        std::string set;
        for (size_t i = 0; i < dirty.names.size(); ++i)
            set += (i ? ", " : "") + Schema::Quote(dirty.names[i]) + " = ?";
        // This last bare question mark gets the number after the values, where the key of the
        // current row is bound.
        sql = "UPDATE OR ABORT " + TableRef() + " SET " + set + " WHERE " + Schema::Quote(strKey) + " = ?"
            + (parents.empty() ? "" : " AND " + parents);
    }

    // A refused addition prepares nothing and goes straight to the error handling below.
    CSqlStatement s = ok ? db->Prepare(sql) : CSqlStatement();
    ok = ok && s;
    if (ok) {
        CFieldExchange bind(CFieldExchange::BindDirty);
        bind.statement = &s;
        bind.widths = &widths;
        DoFieldExchange(bind);
        if (mode == Editing)
            s.BindInt(bind.nBound + 1, *current);
        else
            s.BindText(bind.nBound + 1, strTable);
        ok = s.Run();
    }
    // The one row it meant, and no other.
    if (ok && db->Changes() != 1) {
        const int changed = db->Changes();
        ok = false;
        // The conditions sit in the statement itself, so a write they refuse runs without an error
        // and changes 0 rows. The cause is then looked for in turn: the edited row is gone, the
        // keys are used up, or a referenced row is missing.
        if (changed == 0 && mode == Editing && !HasRow(*current))
            db->SetError(0, "Record is deleted.");
        else if (changed == 0 && mode == Adding && KeysReached(reached) && reached >= kLargestKey)
            db->SetError(0, NoKeyLeftText(reached));
        else if (changed == 0 && !parents.empty())
            db->SetError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed");
        else
            db->SetError(0, "The row was not written: the table took " + std::to_string(changed) + " rows for it.");
    }
    bool failed = false;
    if (ok && mode == Adding) {
        // A key the engine does not give (one that is no row key) would leave the row
        // unnamed.
        const int64_t added = db->LastInsertRowId();
        // If the insert was given 2147483648, the row is deleted again and the message names
        // 2147483647 as the key reached.
        if (added > kLargestKey) {
            // Another program moved a key past the program's since the look: the row goes
            // again, and is never read under a key cut short.
            CSqlStatement undo = db->Prepare("DELETE FROM " + TableRef() + " WHERE " + Schema::Quote(strKey) + " = ?1");
            if (undo) {
                undo.BindInt(1, added);
                undo.Run();
            }
            db->SetError(0, NoKeyLeftText(added - 1));
            ok = false;
        } else if (LoadByKey(added, failed)) {
            nLastModified = added;
        } else {
            if (!failed)
                db->SetError(0, "The new row cannot be found under the key it was given.");
            ok = false;
        }
    }
    if (!ok) {
        ReportError();
        // The buffer goes back to the row as it is stored.
        const std::optional<int64_t> back = mode == Adding ? beforeAdd : current;
        // Reset first, so that if the old row cannot be read either, no row is current. The
        // pending keys stay, and the walk can go on.
        current.reset();
        if (back)
            LoadByKey(*back, failed);
        return FALSE;
    }
    // An edited row is not read again; its fields are only marked as written.
    if (mode == Editing) {
        nLastModified = *current;
        Fields(CFieldExchange::Clean);
    }
    return TRUE;
}

const RelationDesc* CComSet::ParentOf(const char* column) const
{
    // The column is found under the same name on both sides of a relation: r.field is compared
    // with this table's column here and names the other table's column in the EXISTS test.
    for (const RelationDesc& r : Schema::kRelations)
        if (std::strcmp(r.foreignTable, strTable) == 0 && std::strcmp(r.field, column) == 0)
            return &r;
    return nullptr;
}

std::string CComSet::Qualified(const char* table) const
{
    const std::string name = Schema::Quote(table);
    return strSchema.empty() ? name : Schema::Quote(strSchema.c_str()) + "." + name;
}

std::string CComSet::SequenceLeft(const std::string& tableName) const
{
    // A table with no entry in sqlite_sequence counts as 0. The comparison is strict because the
    // next key is one higher: 2147483646 still leaves room for one row, 2147483647 for none.
    return "ifnull((SELECT max(CAST(\"seq\" AS INTEGER)) FROM " + Qualified("sqlite_sequence")
        + " WHERE \"name\" = " + tableName + "), 0) < " + std::to_string(kLargestKey);
}

bool CComSet::LargestKey(int64_t& largest)
{
    // max() over an empty table is NULL, read here as 0.
    CSqlStatement s = db->Prepare("SELECT ifnull(max(" + Schema::Quote(strKey) + "), 0) FROM " + TableRef());
    if (!s || s.Step() != CSqlStatement::Row)
        return false;
    largest = s.Int(0);
    return true;
}

std::string CComSet::NoKeyLeftText(int64_t reached) const
{
    return "No row can be added to the table " + std::string(strTable) + ": its keys have reached "
        + std::to_string(reached) + ", and this program's keys go up to " + std::to_string(kLargestKey) + ".";
}

bool CComSet::KeysReached(int64_t& reached)
{
    // The outer max takes two arguments and so picks the larger one; it would give NULL if either
    // were NULL, hence an ifnull around each.
    CSqlStatement s = db->Prepare("SELECT max(ifnull((SELECT max(" + Schema::Quote(strKey) + ") FROM " + TableRef()
        + "), 0), ifnull((SELECT max(CAST(\"seq\" AS INTEGER)) FROM " + Qualified("sqlite_sequence")
        + " WHERE \"name\" = ?1), 0))");
    if (!s)
        return false;
    s.BindText(1, strTable);
    if (s.Step() != CSqlStatement::Row)
        return false;
    reached = s.Int(0);
    return true;
}

bool CComSet::HasRow(int64_t key)
{
    CSqlStatement s = db->Prepare("SELECT 1 FROM " + TableRef() + " WHERE " + Schema::Quote(strKey) + " = ?1");
    if (!s)
        return true;
    s.BindInt(1, key);
    // Only a clean end of the query proves the row missing; an error counts as there, so that
    // "Record is deleted." is not said without proof.
    return s.Step() != CSqlStatement::Done;
}

BOOL CComSet::DeleteRecord()
{
    if (!current) {
        db->SetError(0, "No current record.");
        ReportError();
        return FALSE;
    }
    // The keys of the rows still to come are taken first, so MoveNextRecord after the deletion
    // goes on to the next of them.
    DetachCursor();
    editMode = NoEdit;
    CSqlStatement s = db->Prepare("DELETE FROM " + TableRef() + " WHERE " + Schema::Quote(strKey) +
                                  " = ?");
    bool ok = static_cast<bool>(s);
    if (ok) {
        s.BindInt(1, *current);
        ok = s.Run();
    }
    if (!ok) {
        ReportError();
        return FALSE;
    }
    // The field buffer still holds the deleted row's values, but they can no longer be edited as a
    // current row.
    current.reset();
    return TRUE;
}

// ---- Blobs

BOOL CComSet::SetFloatBlob(const CCheckedArray<float>& series, BinaryField& column)
{
    Bytes& bytes = column.Edit();
    bytes.assign(static_cast<size_t>(series.GetSize()) * 4, 0);
    size_t offset = 0;
    for (float v : series) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        // Lowest byte first, by shifting, so the layout does not depend on the machine: 1.0 is
        // 0x3F800000 and is stored as 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[offset++] = static_cast<uint8_t>(u >> (8 * b));
    }
    return TRUE;
}

BOOL CComSet::GetFloatBlob(CCheckedArray<float>& series, const BinaryField& column)
{
    series.SetSize(0, 10);
    const Bytes& bytes = column.Get();
    // A block of 10 bytes gives 2 values and its last 2 bytes are left out. The limit keeps the
    // count within the int that SetSize takes.
    const size_t count = std::min<size_t>(bytes.size() / 4, INT_MAX);
    // Sized once from the column: a long series is never grown value by value.
    series.SetSize(static_cast<int>(count));
    float* out = series.GetData();
    BlockReader r(bytes);
    for (size_t i = 0; i < count; ++i)
        out[i] = r.F32(4 * i);
    return TRUE;
}

BOOL CComSet::SetByteBlob(const void* source, BinaryField& column, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(source);
    // The source must hold at least `count` bytes; whatever the column held before is replaced.
    column.Edit().assign(p, p + count);
    return TRUE;
}

BOOL CComSet::GetByteBlob(void* destination, const BinaryField& column, size_t count)
{
    const Bytes& bytes = column.Get();
    const size_t n = std::min(bytes.size(), count);
    // An empty block may have a null data pointer, which memcpy must not be given even for 0
    // bytes. The result is TRUE however few bytes were copied, so a caller that needs the length
    // must ask the column.
    if (n)
        std::memcpy(destination, bytes.data(), n);
    return TRUE;
}
