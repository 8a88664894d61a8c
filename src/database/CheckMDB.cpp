#include "database/CheckMDB.h"

#include "context/AskUser.h"
#include "context/Guarded.h"
#include "database/ClientRecord.h"
#include "database/DbText.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/PairFiles.h"
#include "database/PairMark.h"
#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr const char* kNotABlock = "Data not VT_ARRAY | VT_UI1";
constexpr const char* kBlockTooShort = "Data not SafeArrayAccessData";
// The tables the upgrade copies, in this order, one per step of its progress.
constexpr const char* kCopiedTables[] = { "Client", "Protocol", "Session", "Primary Data" };
constexpr const char* kCheckedTables[] = { "Client", "Primary Data", "Session", "Protocol", "Adjust" };
// Names of the older layouts' Client table.
constexpr const char* kOldFirstName = "First Name";
constexpr const char* kOldLastName = "Last Name";
constexpr const char* kOldClientBlock = "PreTestData";
// Offsets in the old client block.
constexpr size_t kBirthdayAt = 720, kCityAt = 745, kHomePhoneAt = 785, kChildrenAt = 805, kWorkPhoneAt = 825,
                 kReferredByAt = 845, kParentsAt = 945, kSpouseAt = 1025, kStreetAt = 1105, kMaritalAt = 1188;
constexpr size_t kOldBlockSize = kMaritalAt + 4;
constexpr size_t kOldTextChars = 19;

void Show(const std::string& text)
{
    AskUser::Tell(text);
}

// A file of an earlier version gets the indexes it lacks; its tables and rows stay as they
// are, so that version reads it as before. One that cannot take them now (a full disk, a
// lock) opens without them, and the next check tries again.
void AddMissingIndexes(CSqlDatabase& conn, const std::vector<std::string>& tables, const std::string& path)
{
    std::vector<const TableDesc*> present;
    for (const std::string& name : tables)
        if (const TableDesc* table = Schema::FindTable(name))
            present.push_back(table);
    std::string why;
    if (CFFDbase::AddMissingIndexes(conn, present, why))
        return;
    Trace::Text("The indexes of " + path + " could not be added now: " + why + "\n");
}

// The columns of a table, as the file names them; names from the file are only compared.
std::vector<std::string> ColumnsOf(CSqlDatabase& db, const char* table)
{
    std::vector<std::string> names;
    CSqlStatement s = db.Prepare("SELECT \"name\" FROM pragma_table_info(?1)");
    if (!s)
        return names;
    s.BindText(1, table);
    while (s.Step() == CSqlStatement::Row)
        names.push_back(s.Text(0));
    return names;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

bool Contains(const std::string& text, const char* part)
{
    return strcasestr(text.c_str(), part) != nullptr;
}

// The type affinity of a declared column type, by the engine's rules, named as the
// program declares its columns (NUMERIC for none of them).
std::string Affinity(const std::string& declared)
{
    if (Contains(declared, "INT"))
        return "INTEGER";
    if (Contains(declared, "CHAR") || Contains(declared, "CLOB") || Contains(declared, "TEXT"))
        return "TEXT";
    if (declared.empty() || Contains(declared, "BLOB"))
        return "BLOB";
    if (Contains(declared, "REAL") || Contains(declared, "FLOA") || Contains(declared, "DOUB"))
        return "REAL";
    return "NUMERIC";
}

// A declared type is told as far as this.
constexpr size_t kTypeChars = 40;

bool Has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The table of the program's that the check compares, by that name; null for others.
const TableDesc* Checked(const std::string& name)
{
    const auto known = std::find_if(
        std::begin(kCheckedTables), std::end(kCheckedTables), [&name](const char* t) { return name == t; });
    return known != std::end(kCheckedTables) ? Schema::FindTable(*known) : nullptr;
}

// A checked table of another layout than the program's.
bool IsOlderLayout(CSqlDatabase& conn, const std::vector<std::string>& tables)
{
    for (const std::string& name : tables)
        if (const TableDesc* table = Checked(name); table && !CCheckMDB::LayoutMismatch(conn, *table).empty())
            return true;
    return false;
}

// NUL-terminated text of the block from `offset`, never past its end, cut to 19 characters.
std::string BlockText(const Bytes& block, size_t offset, size_t maxChars = kOldTextChars)
{
    const size_t width = std::min(maxChars, block.size() - std::min(offset, block.size()));
    return BlockReader(block).Text(offset, width);
}

// The ten columns the old client block fills, by their names in the new table.
enum ConvertedColumn {
    Birthday,
    City,
    HomePhone,
    NoCnildren,
    ParentsName,
    ReferredBy,
    Street,
    SpouseName,
    WorkPhone,
    Marital,
    kConvertedColumns
};
constexpr const char* kConvertedNames[kConvertedColumns] = { "Birthday", "City", "HomePhone", "NoCnildren",
    "ParentsName", "ReferredBy", "Street", "SpouseName", "WorkPhone", "Marital" };

struct Converted {
    std::string texts[Marital];
    int marital = 0;
};

// The old block of one Client row, its message shown when it cannot be read.
std::optional<Converted> ConvertOldClient(const CSqlStatement& row, int column)
{
    Trace::Checkpoint(50009);
    if (row.Kind(column) != CSqlStatement::KindBlob) {
        Show(kNotABlock);
        return std::nullopt;
    }
    CClientRecord record;
    if (!CCheckMDB::ReadOldClientBlock(row.Blob(column), record)) {
        Show(kBlockTooShort);
        return std::nullopt;
    }
    Trace::Checkpoint(50010);
    Converted c;
    c.texts[City] = CutChars(record.City, kOldTextChars);
    c.texts[HomePhone] = CutChars(record.HomePhone, kOldTextChars);
    c.texts[NoCnildren] = CutChars(record.NoCnildren, kOldTextChars);
    c.texts[WorkPhone] = CutChars(record.WorkPhone, kOldTextChars);
    c.texts[ReferredBy] = CutChars(record.ReferredBy, kOldTextChars);
    c.texts[ParentsName] = CutChars(record.ParentsName, kOldTextChars);
    c.texts[SpouseName] = CutChars(record.SpouseName, kOldTextChars);
    c.texts[Street] = CutChars(record.Street, kOldTextChars);
    Trace::Checkpoint(50011);
    c.texts[Birthday] = CutChars(BirthdayToText(record.Birthday), kOldTextChars);
    c.marital = record.Marital;
    Trace::Checkpoint(50012);
    return c;
}

} // namespace

CCheckMDB::CCheckMDB(CFFDbase& database, IProgress* progress)
    : db(database)
    , pProgress(progress)
{
}

BOOL CCheckMDB::Verify(Older older)
{
    BOOL result = FALSE;
    // Inside a job (a restore's check of its backup) memory that runs out is the job's.
    if (!NoMemory::Guarded([&] { result = Check(older); }))
        return FALSE;
    return result;
}

BOOL CCheckMDB::Check(Older older)
{
    Trace::Checkpoint(50001);
    Tables.clear();
    bFileRefused = FALSE;
    bNeedsUpgrade = FALSE;
    if (!db.FileExists())
        return TRUE;
    const std::string& path = db.GetPath();
    // Never under another instance's compaction or restore; from here on the facade shares
    // the pair.
    std::string refused;
    if (!db.SharePair(&refused)) {
        Show(refused);
        bFileRefused = TRUE;
        return FALSE;
    }
    CSqlDatabase conn;
    if (!conn.Open(path, false)) {
        Show(CFFDbase::CannotOpenText(path, conn));
        bFileRefused = TRUE;
        return FALSE;
    }
    {
        // The engine's own tables ("sqlite_...") are not the program's.
        CSqlStatement s = conn.Prepare("SELECT \"name\" FROM sqlite_master WHERE \"type\" = 'table' ORDER BY rowid");
        CSqlStatement::StepResult step = CSqlStatement::Error;
        while (s && (step = s.Step()) == CSqlStatement::Row) {
            const std::string name = s.Text(0);
            if (name.rfind("sqlite_", 0) != 0)
                Tables.push_back(name);
        }
        if (step == CSqlStatement::Error) {
            Show(conn.LastError());
            bFileRefused = TRUE;
            return FALSE;
        }
    }
    Trace::Checkpoint(50002);
    // Keys the program's fields cannot hold would be cut and name other rows: such a file
    // is not used, whatever its layout, and nothing of it is changed.
    for (const std::string& name : Tables) {
        const TableDesc* table = Checked(name);
        if (const std::string keys = table ? KeysBeyondRange(conn, *table) : std::string(); !keys.empty()) {
            Show("Cannot open the database " + path + ": its table " + name + " " + keys
                + ". The file has been left as it is.");
            bFileRefused = TRUE;
            return FALSE;
        }
    }
    const bool old = IsOlderLayout(conn, Tables);
    // The one change made without asking: a table Adjust of its own for a current file
    // that lacks only it. It takes no part in the comparison.
    if (!Has(Tables, "Adjust")) {
        CSqlSavepoint transaction(conn);
        if (!transaction.Started() || !CFFDbase::CreateTable(&conn, *Schema::FindTable("Adjust"))
            || !transaction.Commit()) {
            if (!transaction.Started())
                conn.ReportLastError();
            transaction.RollBack();
            bFileRefused = TRUE;
            return FALSE;
        }
    }
    Trace::Checkpoint(50003);
    if (!old) {
        AddMissingIndexes(conn, Tables, path);
        return TRUE;
    }
    conn.Close();
    if (older == Older::Leave) {
        bNeedsUpgrade = TRUE;
        return FALSE;
    }
    return Upgrade();
}

std::string CCheckMDB::LayoutMismatch(CSqlDatabase& conn, const TableDesc& table, const std::string& schema)
{
    // Names from the file are only compared and told.
    CSqlStatement info
        = conn.Prepare("SELECT \"name\", \"pk\", \"type\", \"dflt_value\" FROM pragma_table_info(?1, ?2)");
    CSqlStatement keys = conn.Prepare("SELECT 1 FROM pragma_index_list(?1, ?2) WHERE \"origin\" = 'pk'");
    if (!info || !keys)
        return "cannot be read: " + conn.LastError();
    info.BindText(1, table.name);
    info.BindText(2, schema);
    keys.BindText(1, table.name);
    keys.BindText(2, schema);
    std::vector<std::string> columns, types;
    std::vector<int64_t> inKey;
    std::vector<bool> defaults;
    CSqlStatement::StepResult step;
    while ((step = info.Step()) == CSqlStatement::Row) {
        columns.push_back(info.Text(0));
        inKey.push_back(info.Int(1));
        types.push_back(info.Text(2));
        defaults.push_back(!info.IsNull(3) && !EqualNoCase(info.Text(3), "NULL"));
    }
    if (step == CSqlStatement::Error)
        return "cannot be read: " + conn.LastError();
    for (const std::string& c : columns)
        if (!Schema::FindField(table, c))
            return "has a column \"" + c + "\" this program does not know";
    for (int i = 0; i < table.nFields; ++i)
        if (!Has(columns, table.fields[i].name))
            return std::string("lacks the column \"") + table.fields[i].name + "\"";
    if (static_cast<int>(columns.size()) != table.nFields)
        return "has " + std::to_string(columns.size()) + " columns, not " + std::to_string(table.nFields);
    // The key alone in the primary key, and the row key itself: one that is not (INT
    // PRIMARY KEY, a table WITHOUT ROWID) has an index of its own, and a row added
    // without a key value gets none.
    for (int i = 0; i < table.nFields; ++i) {
        const FieldDesc& f = table.fields[i];
        const auto at = std::find(columns.begin(), columns.end(), f.name) - columns.begin();
        const bool keyed = inKey[static_cast<size_t>(at)] != 0;
        if (keyed != f.autoIncrement)
            return f.autoIncrement ? std::string("has no key \"") + f.name + "\""
                                   : std::string("has the column \"") + f.name + "\" in its key";
    }
    switch (keys.Step()) {
    case CSqlStatement::Done:
        break;
    case CSqlStatement::Row:
        return "has a key that is not the row key (INTEGER PRIMARY KEY)";
    case CSqlStatement::Error:
        return "cannot be read: " + conn.LastError();
    }
    // A key never given twice (AUTOINCREMENT): a row removed meanwhile, by another instance
    // say, is never taken for a row added under its key since.
    for (int i = 0; i < table.nFields; ++i) {
        const FieldDesc& f = table.fields[i];
        int increments = 0;
        if (!f.autoIncrement)
            continue;
        if (sqlite3_table_column_metadata(conn.Handle(), schema.c_str(), table.name, f.name, nullptr, nullptr, nullptr,
                nullptr, &increments)
            != SQLITE_OK)
            return std::string("cannot be read: ") + sqlite3_errmsg(conn.Handle());
        if (!increments)
            return std::string("gives the keys of removed rows again (its key \"") + f.name + "\" is not AUTOINCREMENT)";
    }
    // What a column stores is its declared type's (its affinity's), and what a row added
    // without a value gets is its default: neither may be other than the program's.
    for (size_t i = 0; i < columns.size(); ++i) {
        const FieldDesc& f = *Schema::FindField(table, columns[i]);
        if (Affinity(types[i]) != Schema::SqlType(f.type))
            return "has the column \"" + columns[i] + "\" of the type " + CutChars(types[i], kTypeChars) + ", not "
                + Schema::SqlType(f.type);
        if (defaults[i])
            return "has a default value of its own for the column \"" + columns[i] + "\"";
    }
    return {};
}

std::string CCheckMDB::KeysBeyondRange(CSqlDatabase& conn, const TableDesc& table, const std::string& schema)
{
    const FieldDesc* key
        = std::find_if(table.fields, table.fields + table.nFields, [](const FieldDesc& f) { return f.autoIncrement; });
    if (key == table.fields + table.nFields)
        return {};
    const std::string in = Schema::Quote(schema.c_str()) + ".";
    // Both ends by the key's order, each found at once for the row key, and the key the
    // sequence has reached, which the engine reads as a whole number whatever it holds.
    const std::string k = Schema::Quote(key->name), from = " FROM " + in + Schema::Quote(table.name);
    const std::string ends = "SELECT (SELECT max(" + k + ")" + from + "), (SELECT min(" + k + ")" + from + ")";
    const std::string sequence
        = ", (SELECT max(CAST(\"seq\" AS INTEGER)) FROM " + in + "\"sqlite_sequence\" WHERE \"name\" = ?1)";
    CSqlStatement range = conn.Prepare(ends + sequence);
    bool hasSequences = true;
    if (!range) {
        // A table without a column of the key's name, or a file without sequences (no
        // table of it has AUTOINCREMENT).
        const std::string sequences
            = "SELECT 1 FROM " + in + "sqlite_master WHERE \"type\" = 'table' AND \"name\" = 'sqlite_sequence'";
        CSqlStatement present = conn.Prepare(
            "SELECT EXISTS (SELECT 1 FROM pragma_table_info(?1, ?2) WHERE \"name\" = ?3), EXISTS (" + sequences + ")");
        if (!present)
            return "cannot be read: " + conn.LastError();
        present.BindText(1, table.name);
        present.BindText(2, schema);
        present.BindText(3, key->name);
        if (present.Step() != CSqlStatement::Row)
            return "cannot be read: " + conn.LastError();
        if (present.Int(0) == 0)
            return {};
        hasSequences = present.Int(1) != 0;
        range = conn.Prepare(hasSequences ? ends + sequence : ends);
        if (!range)
            return "cannot be read: " + conn.LastError();
    }
    if (hasSequences)
        range.BindText(1, table.name);
    if (range.Step() != CSqlStatement::Row)
        return "cannot be read: " + conn.LastError();
    const std::string fits = ", which does not fit this program's 32-bit keys (";
    const std::string largest = "up to " + std::to_string(INT32_MAX) + ")";
    for (int end = 0; end < 2; ++end) {
        const int kind = range.Kind(end);
        if (kind != CSqlStatement::KindInteger && kind != CSqlStatement::KindReal)
            continue;
        const double value = range.Double(end);
        if (value > INT32_MAX)
            return "holds the key " + range.Text(end) + fits + largest;
        if (value < INT32_MIN)
            return "holds the key " + range.Text(end) + fits + "down to " + std::to_string(INT32_MIN) + ")";
    }
    if (hasSequences && !range.IsNull(2) && range.Int(2) > INT32_MAX)
        return "has given keys up to " + std::to_string(range.Int(2)) + " (its sequence in sqlite_sequence)" + fits
            + largest;
    return {};
}

std::string CCheckMDB::BackupPath(const std::string& folder)
{
    std::string path = folder + "/zelold.mdb";
    for (int i = 1; Files::Size(path) >= 0 && i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "zelold%02d.mdb", i);
        path = folder + "/" + name;
    }
    return path;
}

BOOL CCheckMDB::Upgrade()
{
    Trace::Checkpoint(50005);
    // The new file takes the old one's place only while no other instance has it open: with
    // the pair alone its caller took, else one of its own.
    std::optional<CPairAlone> own;
    if (!pAlone)
        own.emplace(db, "the upgrade of the database");
    const CPairAlone& alone = pAlone ? *pAlone : *own;
    if (!alone) {
        Show(alone.Refusal());
        return FALSE;
    }
    const std::string path = db.GetPath();
    const std::string folder = Files::FolderOf(path);
    // The new file is built beside the old one and takes its place only when complete; a
    // database reached through a link is replaced in its own file's place.
    const std::string file = Files::LinkTarget(path);
    Files::TempFile temp(Files::FolderOf(file), Files::FileNameOf(file) + ".upgrade");
    if (!temp) {
        Show("Cannot make the new database in " + Files::FolderOf(file) + ": " + temp.Error());
        return FALSE;
    }
    Trace::Checkpoint(50006);
    CSqlDatabase old, target;
    if (!old.Open(path, false)) {
        Show(CFFDbase::CannotOpenText(path, old));
        return FALSE;
    }
    if (!target.Open(temp.Path(), true)) {
        Show(target.LastError());
        return FALSE;
    }
    // Rows are copied as they are, also those whose client or protocol has gone (the
    // connection runs no foreign key); the new file keeps the old one's pair mark, so that
    // its ECG database still goes with it.
    if (!PairMark::Set(target, PairMark::Of(old))) {
        Show(target.LastError());
        return FALSE;
    }
    if (pProgress)
        pProgress->SetRange(static_cast<int>(Tables.size()));
    {
        CSqlSavepoint transaction(target);
        if (!transaction.Started()) {
            target.ReportLastError();
            return FALSE;
        }
        // The failure reported is told once the rollback has ended the transaction.
        const auto failed = [&] {
            transaction.RollBack();
            return FALSE;
        };
        for (const TableDesc& t : Schema::kTables)
            if (!CFFDbase::CreateTable(&target, t))
                return failed();
        Trace::Checkpoint(50007);
        if (!CopyTables(old, target))
            return failed();
        // Keys the old file held otherwise than as numbers are whole numbers now.
        for (const TableDesc& t : Schema::kTables) {
            if (const std::string keys = KeysBeyondRange(target, t); !keys.empty()) {
                Show("Cannot upgrade the database " + path + ": its table " + t.name + " " + keys
                    + ". The file has been left as it is.");
                return failed();
            }
        }
        if (!transaction.Commit()) {
            target.ReportLastError();
            return failed();
        }
    }
    target.Close();
    old.Close();
    Trace::Checkpoint(50008);

    // The old file under its backup name, on disk, before the new one replaces it.
    const std::string backup = BackupPath(folder);
    std::string why;
    if (!Files::Copy(path, backup, &why)) {
        Show("Cannot keep the older database as " + backup + ": " + why);
        return FALSE;
    }
    // The new file takes the old one's permissions.
    struct stat current;
    if (stat(path.c_str(), &current) == 0 && S_ISREG(current.st_mode))
        Files::TakeOwnModeOf(temp.Path(), current.st_mode);
    if (!PairFiles::Rename(alone, temp.Path(), file, &why)) {
        std::remove(backup.c_str());
        Show("Cannot put the new database in place of " + path + ": " + why);
        return FALSE;
    }
    return TRUE;
}

BOOL CCheckMDB::CopyTables(CSqlDatabase& old, CSqlDatabase& target)
{
    const int steps = static_cast<int>(Tables.size());
    for (int i = 1; i <= steps; ++i) {
        if (pProgress)
            pProgress->SetPos(i);
        if (i > static_cast<int>(std::size(kCopiedTables)))
            continue;
        const char* table = kCopiedTables[i - 1];
        if (pProgress)
            pProgress->SetText(table);
        if (!CopyTable(old, target, table))
            return FALSE;
    }
    return TRUE;
}

BOOL CCheckMDB::CopyTable(CSqlDatabase& old, CSqlDatabase& target, const std::string& name)
{
    const TableDesc& table = *Schema::FindTable(name);
    const std::vector<std::string> columns = ColumnsOf(old, table.name);
    if (columns.empty()) {
        Show(old.LastError().empty() ? "no such table: " + name : old.LastError());
        return FALSE;
    }
    const bool client = name == "Client";
    const bool convertBlock = client && Has(columns, kOldFirstName);

    // What each old column becomes, in the old table's column order. Only the program's
    // own names reach the statements.
    struct Source {
        const char* column;
        int target; // field of the new table, -1 for the old client block
    };
    std::vector<Source> sources;
    std::vector<int> targets;
    auto useTarget = [&targets](int field) {
        if (std::find(targets.begin(), targets.end(), field) == targets.end())
            targets.push_back(field);
    };
    auto fieldIndex
        = [&table](const char* field) { return static_cast<int>(Schema::FindField(table, field) - table.fields); };
    for (const std::string& c : columns) {
        if (client && c == kOldFirstName) {
            sources.push_back({ kOldFirstName, fieldIndex("FirstName") });
        } else if (client && c == kOldLastName) {
            sources.push_back({ kOldLastName, fieldIndex("LastName") });
        } else if (client && c == kOldClientBlock) {
            if (!convertBlock)
                continue;
            sources.push_back({ kOldClientBlock, -1 });
            for (const char* converted : kConvertedNames)
                useTarget(fieldIndex(converted));
            continue;
        } else if (const FieldDesc* f = Schema::FindField(table, c)) {
            sources.push_back({ f->name, static_cast<int>(f - table.fields) });
        } else {
            continue;
        }
        useTarget(sources.back().target);
    }

    std::string select = "SELECT ", insert = "INSERT OR ABORT INTO " + Schema::Quote(table.name) + " (", values;
    for (size_t i = 0; i < sources.size(); ++i)
        select += (i ? ", " : "") + Schema::Quote(sources[i].column);
    select += " FROM " + Schema::Quote(table.name);
    for (size_t i = 0; i < targets.size(); ++i) {
        insert += (i ? ", " : "") + Schema::Quote(table.fields[targets[i]].name);
        values += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + values + ")";
    // An old table of none of the new columns gives no rows.
    if (sources.empty())
        return TRUE;

    CSqlStatement read = old.Prepare(select);
    if (!read) {
        old.ReportLastError();
        return FALSE;
    }
    CSqlStatement write = target.Prepare(insert);
    if (!write) {
        target.ReportLastError();
        return FALSE;
    }
    // Per new column: the old column it comes from, or a converted value of the block.
    struct Slot {
        int column = -1;
        int converted = -1;
    };
    CSqlStatement::StepResult step;
    while ((step = read.Step()) == CSqlStatement::Row) {
        std::vector<Slot> slots(static_cast<size_t>(table.nFields));
        std::optional<Converted> block;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].target >= 0) {
                slots[static_cast<size_t>(sources[i].target)] = { static_cast<int>(i), -1 };
                continue;
            }
            block = ConvertOldClient(read, static_cast<int>(i));
            if (!block)
                continue;
            for (int k = 0; k < kConvertedColumns; ++k)
                slots[static_cast<size_t>(fieldIndex(kConvertedNames[k]))] = { -1, k };
        }
        for (size_t i = 0; i < targets.size(); ++i) {
            const Slot& slot = slots[static_cast<size_t>(targets[i])];
            const int param = static_cast<int>(i) + 1;
            if (slot.column >= 0)
                write.BindColumn(param, read, slot.column);
            else if (slot.converted == Marital)
                write.BindInt(param, block->marital);
            else if (slot.converted >= 0)
                write.BindText(param, block->texts[slot.converted]);
            else
                write.BindNull(param);
        }
        if (!write.Run()) {
            target.ReportLastError();
            return FALSE;
        }
        if (target.Changes() != 1) {
            target.SetError(0, "A row of the table " + name + " was not copied.");
            target.ReportLastError();
            return FALSE;
        }
        write.Reset();
    }
    if (step == CSqlStatement::Error) {
        old.ReportLastError();
        return FALSE;
    }
    return TRUE;
}

BOOL CCheckMDB::ReadOldClientBlock(const Bytes& block, CClientRecord& record)
{
    if (block.size() < kOldBlockSize)
        return FALSE;
    // The date text ends at its NUL or the block's end.
    record.Birthday = BirthdayFromText(BlockText(block, kBirthdayAt, block.size()));
    record.City = BlockText(block, kCityAt);
    record.HomePhone = BlockText(block, kHomePhoneAt);
    record.NoCnildren = BlockText(block, kChildrenAt);
    record.WorkPhone = BlockText(block, kWorkPhoneAt);
    record.ReferredBy = BlockText(block, kReferredByAt);
    record.ParentsName = BlockText(block, kParentsAt);
    record.SpouseName = BlockText(block, kSpouseAt);
    record.Street = BlockText(block, kStreetAt);
    const int32_t marital = BlockReader(block).I32(kMaritalAt);
    record.Marital = marital > 3 ? 0 : marital;
    return TRUE;
}
