#pragma once
// The database side of a job's one scope: what a job (a compaction, a restore, a backup, a
// Put or Get) takes of the database facade once, for its whole length, in this order:
//   1. that no other job is in hand (CJobInHand, the one answer): a job asked from inside
//      another is refused before it touches anything, with the name of the one in hand
//      ("The database ... is in use by the compaction. Try again once it has finished.");
//      the job is marked in hand from then on, by its scope's mark (CJobScope) or its own;
//   2. for a job that replaces a file of the pair or deletes rows of it, the pair alone
//      (CPairAlone: refused while another instance has the pair open);
//   3. the connection claimed for the job (CSqlDatabase::Claim): a call from a handler that
//      the job's turns of the event loop run is refused with the job's name, never nested
//      in its transactions, and what such a caller reports is told once the job's
//      transaction has ended (its own failures are kept until then by each transaction).
// Each part is taken before its effect; when the object goes they are given back in the
// reverse order, whatever way the job ended, and nothing is allocated or thrown then. The
// job's library calls take it as their argument (CFFDbase::Compact, CECGDatabase::Compact,
// CDbBackup::Backup and Restore, CExportMDB::Export and Import, StoreFileSessions) and take
// no part of it by hand; a job of the windows takes the one its scope holds
// (CJobScope::Database), a caller without windows (a test, a benchmark) makes its own.
#include <optional>
#include <string>

#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "platform/JobInHand.h"

class CDatabaseJob {
public:
    // What the job needs of the pair: its share, as the open facade has it, or the pair alone.
    enum class Pair { Shared, Alone };

    // A job of its own, marked in hand for its length: refused while any job is in hand.
    // `job`: the job as the refusals name it ("the compaction", "the restore", "the Get from
    // File"), a text of the program's that lives on.
    CDatabaseJob(CFFDbase& database, const char* job, Pair pair = Pair::Shared);
    // The database part of a job whose scope has just marked it in hand with `mark` (which
    // outlives it, and names it): refused while any other job is in hand.
    CDatabaseJob(CFFDbase& database, const CJobInHand& mark, Pair pair);
    ~CDatabaseJob();
    CDatabaseJob(const CDatabaseJob&) = delete;
    CDatabaseJob& operator=(const CDatabaseJob&) = delete;

    // Taken: no other job was in hand, and the pair is alone when that was asked.
    explicit operator bool() const { return bTaken; }
    // Why it was not taken.
    const std::string& Refusal() const { return strRefusal; }
    CFFDbase& Database() const { return db; }
    const char* Name() const { return pName; }
    // This job is taken on `database`: true; else false, `why` saying why (it was refused,
    // or is another facade's).
    bool Covers(const CFFDbase& database, std::string& why) const;
    // The pair alone of this job on `database`, what a replacement of a file of the pair
    // takes (database/PairFiles.h); null, `why` saying why, when the job does not cover
    // `database` or was not taken with Pair::Alone.
    const CPairAlone* PairAloneOf(const CFFDbase& database, std::string& why) const;

    // The job over before the object goes: everything given back, and what a refused call
    // reported meanwhile told (CSqlDatabase::TellUntold).
    void End();

private:
    // Takes the parts after the mark, `inHand` saying whether another job is in hand.
    void Take(bool inHand, Pair pair);
    // Given back in the reverse order; allocates nothing.
    void GiveBack() noexcept;

    CFFDbase& db;
    const char* pName;
    bool bTaken = false;
    std::string strRefusal;
    std::optional<CJobInHand> ownMark;
    std::optional<CPairAlone> alone;
    std::optional<CSqlDatabase::Claim> claim;
};
