/*
 * Builds the database files for the check and upgrade tests and reads single values back from
 * them. MakeCurrent and MakeOld send their table definitions through Exec, which may be given a
 * path where no file exists yet; MakeOld then fills in rows over a connection of its own. Each
 * helper opens the file and lets go of it before returning, so the code under test finds no
 * connection left open. The keys and odd values planted here are the ones the tests look for after
 * an upgrade.
 */
#include "CheckFixtures.h"

#include "database/Schema.h"
#include "database/SqlDatabase.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace CheckFixtures {

namespace {

// The old client block: texts NUL-terminated at their offsets, the marital code at 1188.
Bytes OldBlock(int n, size_t size)
{
    Bytes block(size, 0);
    BlockWriter w(block);
    // The strict comparison leaves at least one zero byte after the text as its terminator; a text
    // that does not fit is left out whole. In a block of 1000 bytes the texts at 1025 and 1105 are
    // missing.
    auto text = [&w, &block](size_t at, const std::string& t) {
        if (at + t.size() < block.size())
            w.PutBytes(at, t.data(), t.size());
    };
    text(720, "5 Mar 1962");
    text(745, "City" + std::to_string(n));
    text(785, "555-010" + std::to_string(n));
    text(805, std::to_string(n));
    text(825, "555-020" + std::to_string(n));
    text(845, "Referrer");
    // The third client's name has 24 characters; the upgrade test expects it cut to the first 19,
    // "Parents with a long".
    text(945, n == 3 ? "Parents with a long name" : "Parents");
    text(1025, "Spouse");
    text(1105, "Street" + std::to_string(n));
    // The code takes bytes 1188 to 1191, so the block must hold 1192. The upgrade keeps a 2 but
    // turns the 7 into 0.
    if (block.size() >= 1192)
        w.PutI32(1188, n == 3 ? 7 : 2);
    return block;
}

} // namespace

// A failed ASSERT leaves only this helper, not the test that called it, so the test runs on with
// the failure recorded.
void Exec(const std::string& path, const std::string& sql)
{
    CSqlDatabase db;
    ASSERT_TRUE(db.Open(path, true)) << db.LastError();
    ASSERT_TRUE(db.Exec(sql)) << db.LastError() << " in " << sql;
}

std::string Query(const std::string& path, const std::string& sql)
{
    CSqlDatabase db;
    if (!db.Open(path, false))
        return db.LastError();
    CSqlStatement s = db.Prepare(sql);
    if (!s)
        return db.LastError();
    // A statement without a row also ends in LastError(), so ask for something that yields one,
    // such as a count.
    return s.Step() == CSqlStatement::Row ? s.Text(0) : db.LastError();
}

int ColumnCount(const std::string& path, const std::string& table)
{
    // A table that does not exist counts as 0 columns, but when the query itself fails, stoi
    // throws on the error text.
    return std::stoi(Query(path, "SELECT count(*) FROM pragma_table_info('" + table + "')"));
}

Bytes FileOf(const std::string& path)
{
    Bytes data;
    EXPECT_TRUE(Files::Read(path, data)) << path;
    return data;
}

void MakeCurrent(const std::string& path)
{
    std::string sql = "BEGIN;";
    // Nothing is added after the index text, so CreateIndexSql has to end its own statements or be
    // empty.
    for (const TableDesc& t : Schema::kTables)
        sql += Schema::CreateTableSql(t) + ";" + Schema::CreateIndexSql(t);
    Exec(path, sql + "COMMIT;");
}

void MakeOld(const std::string& path, int clients, BlockKind block, int trialRows)
{
    std::string sql = "BEGIN; CREATE TABLE \"Client\" (\"ClientRecID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "\"First Name\" TEXT, \"Last Name\" TEXT, \"ClientId\" TEXT, \"PreTestData\" BLOB, \"Sex\" "
                      "INTEGER, \"Date Created\" REAL, \"Date Updated\" REAL);";
    for (const char* name : { "Protocol", "Session", "Primary Data", "Adjust" })
        sql += Schema::CreateTableSql(*Schema::FindTable(name)) + ";";
    sql += "INSERT INTO \"Protocol\" (\"ProtocolRecID\", \"Name\") VALUES (21, 'Old protocol'); COMMIT;";
    Exec(path, sql);
    CSqlDatabase db;
    ASSERT_TRUE(db.Open(path, false));
    // One transaction spans all the inserts up to the COMMIT at the end, which saves a disk sync
    // per row when a test asks for thousands. If an ASSERT returns early, closing the connection
    // rolls the rows back.
    ASSERT_TRUE(db.Exec("BEGIN"));
    int trialKey = 31;
    for (int n = 1; n <= clients; ++n) {
        // Gives 4, 7, 9, 12, 15 and so on. The gaps matter: an upgrade that numbered the clients
        // afresh would show.
        const int key = n == 1 ? 4 : n == 2 ? 7 : 9 + 3 * (n - 3);
        CSqlStatement c = db.Prepare("INSERT INTO \"Client\" (\"ClientRecID\", \"First Name\", \"Last Name\", "
                                     "\"ClientId\", \"PreTestData\", \"Sex\") VALUES (?, ?, ?, ?, ?, 1)");
        c.BindInt(1, key);
        c.BindText(2, "First" + std::to_string(n));
        c.BindText(3, "Last" + std::to_string(n));
        c.BindText(4, "alias" + std::to_string(n));
        switch (block) {
        case BlockKind::Full:
            c.BindBlob(5, OldBlock(n, 1200));
            break;
        case BlockKind::Null:
            c.BindNull(5);
            break;
        case BlockKind::Text:
            c.BindText(5, "5 Mar 1962");
            break;
        case BlockKind::Short:
            c.BindBlob(5, OldBlock(n, 1000));
            break;
        case BlockKind::OneShort:
            // 1191 bytes is one less than the marital code at 1188 needs.
            c.BindBlob(5, OldBlock(n, 1191));
            break;
        }
        ASSERT_TRUE(c.Run()) << db.LastError();
        const int session = 10 + n;
        CSqlStatement s = db.Prepare("INSERT INTO \"Session\" (\"SessionRecID\", \"ClientRecID\", "
                                     "\"ProtocolRecID\", \"Date Created\", \"Date Updated\") VALUES (?, ?, 21, "
                                     "45000.5, 45000.5)");
        s.BindInt(1, session);
        s.BindInt(2, key);
        ASSERT_TRUE(s.Run()) << db.LastError();
        for (int t = 0; t < trialRows; ++t) {
            CSqlStatement p = db.Prepare("INSERT INTO \"Primary Data\" (\"TestRecID\", \"ClientRecID\", "
                                         "\"SessionRecID\", \"ProtocolRecID\", \"TrialNmb\", \"HRT\", \"Time\") "
                                         "VALUES (?, ?, ?, 21, ?, ?, -120.0)");
            // The key runs on across clients: with two rows each, the first client has 31 and 32,
            // the second 33 and 34.
            p.BindInt(1, trialKey++);
            p.BindInt(2, key);
            p.BindInt(3, session);
            p.BindInt(4, t);
            // Twelve bytes of the same value, t + 1, which wraps to 0 at row 255.
            p.BindBlob(5, Bytes(12, static_cast<uint8_t>(t + 1)));
            ASSERT_TRUE(p.Run()) << db.LastError();
        }
    }
    // The settings row belongs to key 4, the first client, so it has an owner only if at least one
    // client was asked for.
    ASSERT_TRUE(db.Exec("INSERT INTO \"Adjust\" (\"ClientRecID\", \"Graph\") VALUES (4, 1); COMMIT;"));
}

} // namespace CheckFixtures
