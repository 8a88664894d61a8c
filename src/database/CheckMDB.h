#pragma once
// The check of the main database before it is opened: a file of an older layout is told
// apart by its tables' columns and, when the user agrees, upgraded. The upgrade builds
// the new file beside the old one, copies every row in one transaction, keeps the old
// file under a backup name ("zelold.mdb", "zelold01.mdb", ...) and only then puts the new
// file in its place: the database is the old file or the new one, never a part.
#include "context/Records.h"
#include "platform/BinaryIO.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

class CFFDbase;
class CPairAlone;
class CSqlDatabase;
class IProgress;
struct TableDesc;

class CCheckMDB {
public:
    // What the windows ask when a check found a file of an older layout (NeedsUpgrade).
    static constexpr const char* kUpgradeQuestion
        = "An older version of the database is detected.\nDatabase upgrade is required. "
          "All previous data will be safe.\nWould you like to upgrade?";

    // Checks the file at the facade's path; the upgrade shows its progress there.
    explicit CCheckMDB(CFFDbase& database, IProgress* progress = nullptr);

    // What a check does with a file of an older layout: leave it (FALSE, NeedsUpgrade())
    // or, once the user has agreed, upgrade it.
    enum class Older { Leave, Upgrade };
    // Check under the fatal-error guard: FALSE also when the check faulted.
    BOOL Verify(Older older = Older::Leave);
    // TRUE when there is no file, it has the current layout, or it was upgraded; FALSE
    // when it cannot be opened (the engine's message shown; also while another instance
    // compacts or restores the pair: the facade's share, SharePair), it is of an older layout
    // that is left (NeedsUpgrade(); nothing changed), or the upgrade failed. Tables,
    // views and indexes of other names, and triggers (which never run), are left as they
    // are.
    BOOL Check(Older older = Older::Leave);
    // The last check found a file of an older layout and left it as it is.
    BOOL NeedsUpgrade() const { return bNeedsUpgrade; }
    // The last check could not read the file, or not add its table Adjust: the engine's
    // reason has been shown, and the file is not known to be of an older layout.
    BOOL FileRefused() const { return bFileRefused; }
    // Converts the file, with the pair alone (CPairAlone: refused, and said, while another
    // instance has it open); TRUE when every table was copied and the new file is in place.
    BOOL Upgrade();
    // The pair alone its caller took for an upgrade (taken before it asked the user); an
    // upgrade then takes none of its own.
    void UsePairAlone(const CPairAlone* alone) { pAlone = alone; }

    // How the table in the file (in its schema `schema`) differs from the program's layout
    // of it, what follows "its table <name> " in a message: by its columns (their number
    // and names) and by its key, which must be the table's row key (INTEGER PRIMARY KEY)
    // where the layout has one. Empty when it does not differ.
    static std::string LayoutMismatch(CSqlDatabase& conn, const TableDesc& table, const std::string& schema = "main");

    // How the keys of the table in the file lie beyond the program's 32-bit keys: a row's
    // key, or the key its sequence (sqlite_sequence) has reached, which the next row would
    // pass. What follows "its table <name> " in a message; empty when they fit, or when the
    // table has no column of its key's name (its layout tells that).
    static std::string KeysBeyondRange(CSqlDatabase& conn, const TableDesc& table, const std::string& schema = "main");

    // The old client block's ten values; FALSE when the block is too short to hold them.
    static BOOL ReadOldClientBlock(const Bytes& block, CClientRecord& record);
    // The backup name the upgrade keeps the old file under, in the database's folder.
    static std::string BackupPath(const std::string& folder);

    // The user tables the last check found, in the engine's order.
    std::vector<std::string> Tables;


private:
    BOOL CopyTables(CSqlDatabase& old, CSqlDatabase& target);
    BOOL CopyTable(CSqlDatabase& old, CSqlDatabase& target, const std::string& table);

    CFFDbase& db;
    IProgress* pProgress;
    const CPairAlone* pAlone = nullptr;
    BOOL bFileRefused = FALSE;
    BOOL bNeedsUpgrade = FALSE;
};
