#pragma once
// Backup and restore of the two databases as a pair of packed files the user names:
// name.zel (the main database) and name.eeg (the ECG database), normally in the folder
// "Archive" of the working folder. Both files are copied as of one moment, under the
// engine's read lock on both (never a live file as another connection changes it), and
// both files of a backup carry one mark. A pair goes in place only when both files are
// complete, and a restore puts a pair back only once it has been checked (the engine's
// check, the layout, the two marks alike); in both
// the two files are swapped in together (exchange/FileSwap), so that after a kill at
// any moment the next start finds, or makes, both old or both new.
#include "database/CheckMDB.h"
#include "exchange/FormatError.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Files {
class TempFile;
}

class CDatabaseJob;
class CECGDatabase;
class CFFDbase;
class CPairAlone;
class IProgress;

class CDbBackup : public CFormatError {
public:
    // What the commands ask before a backup and a restore, and what both pickers show.
    static constexpr const char* kBackupQuestion = "Are you sure you want to backup database?";
    static constexpr const char* kRestoreQuestion = "Are you sure you want to restore database from backup file?";
    static constexpr const char* kFilter = "Archive Files (*.zel)";
    static constexpr const char* kProposedName = "*.zel";

    CDbBackup(CFFDbase& database, CECGDatabase& ecgDatabase);

    // NeedsUpgrade: the backup's database is of an older layout; nothing was replaced or
    // said, and the restore can run again once the user has agreed to the upgrade.
    enum class Outcome { Done, Failed, Cancelled, NeedsUpgrade };
    // Makes the folder ArchiveFolder() when it is not there, before the backup's picker
    // opens in it; Failed with Message() and Error() set.
    Outcome MakeArchiveFolder();
    // Within `job`, a job of the database's facade (Failed, saying why, when it does not
    // cover it), writes the pair of the name `chosen` (BackupPair). Cancelled through
    // `progress`: no new file, no copy left, an older pair untouched.
    Outcome Backup(const CDatabaseJob& job, const std::string& chosen, IProgress& progress);
    // Within `job`, a job of the database's facade with the pair alone
    // (CDatabaseJob::Pair::Alone; when it was refused, its cause is said first, then the
    // error), puts the backup `chosen` in place of both databases, once checked, with a
    // pair mark of their own; when it is not Done, both databases are as they were, and
    // open, also when the memory ran out ("Unable to allocate memory!"). A backup of an
    // older layout is upgraded only with CCheckMDB::Older::Upgrade, else NeedsUpgrade. A
    // backup without its ECG file keeps the raw records of the ECG database in use that
    // belong to the restored sessions (those both main databases hold alike, where the ECG
    // database carries the mark of the one in use); the others are kept under a dated name
    // beside it (Message() says where and how many). Of a backup with its ECG file, the raw
    // records whose trial the backup's database does not hold are kept so, and said so.
    Outcome Restore(const CDatabaseJob& job, const std::string& chosen, IProgress& progress,
        CCheckMDB::Older older = CCheckMDB::Older::Leave);
    // What the user is told of the last outcome: "Database backup complete." or
    // "Database restore complete.", or the error with its reason (Error()); empty after
    // a cancel. Memory that runs out for it leaves the bare text of the outcome.
    const std::string& Message() const { return pBare ? *pBare : strMessage; }

    // The two files of a backup named `chosen`: with ".zel" in the file name, the name as
    // it stands and the part before that ".zel" followed by ".eeg"; else the name up to
    // its first ".*" followed by ".zel" and ".eeg". Only the file name is looked at.
    struct Pair {
        std::string main;
        std::string ecg;
    };
    static Pair BackupPair(const std::string& chosen);
    // The ECG file of a chosen backup: the file name up to its first ".zel" (all of it
    // when there is none) followed by ".eeg".
    static std::string RestoreEcgPath(const std::string& chosen);
    // "Archive" in the working folder, where both pickers start.
    static std::string ArchiveFolder();
    // The plans of a backup's and a restore's swap, beside the databases.
    static std::string BackupPlan(const std::string& workingFolder);
    static std::string RestorePlan(const std::string& databaseFolder);
    // At the start: a backup, a restore or a Put to File (CExportFile::PutPlan) that a
    // kill cut off in `folder` (the working folder, where `databases` are) is finished or
    // undone from its plan. A plan is taken only as this program writes it (this user's
    // own file in a folder no one else may write, each step over the file it recorded): a
    // restore's for those databases (or the files their links lead to), a backup's for one
    // pair name.zel and name.eeg, the new files of one pair mark, a Put's for one export
    // file and its companion; any other is refused, naming what it names, and nothing is
    // renamed or removed. A restore's is carried out only with `pairAlone` (the pair of the
    // databases alone, CPairAlone: no other instance has them open), through which its
    // files are replaced; without (null), it waits for a later start, unsaid. Answers what
    // the user is told of it.
    static std::string RecoverCutOff(
        const std::string& folder, const std::vector<std::string>& databases, const CPairAlone* pairAlone);

    // Error(): why the last backup or restore failed; empty after a success or a cancel.

private:
    // The copies of the databases the backup packs are removed in its last step.
    Outcome WriteBackup(const Pair& pair, IProgress& progress);
    Outcome WriteBackupVia(const Pair& pair, IProgress& progress, Files::TempFile& mainCopy, Files::TempFile& ecgCopy);
    Outcome PutBack(const CPairAlone& alone, const std::string& chosen, IProgress& progress, CCheckMDB::Older older);
    // An unpacked candidate that passed the engine's check has the current layout (the
    // main database, upgraded when `older` says so); else Failed with Error() set, or
    // NeedsUpgrade.
    Outcome CheckMain(const std::string& candidate, IProgress& progress, CCheckMDB::Older older);
    // The ECG database's raw records kept under a dated name while a restore without the
    // backup's ECG file replaces it: a second name of the file when none stay with the
    // restored sessions, else a copy of the file without those that stay.
    // The kept file goes again unless Keep() is called once the restore has happened, also
    // when an exception ends it.
    struct KeptEcg {
        std::string path;    // empty: nothing kept
        std::string held;    // "3 raw records", as the user is told
        int64_t staying = 0; // the raw records that stay, in the new ECG database
        KeptEcg() = default;
        KeptEcg(const KeptEcg&) = delete;
        KeptEcg& operator=(const KeptEcg&) = delete;
        ~KeptEcg()
        {
            if (!bKept)
                Drop();
        }
        void Drop() noexcept; // the kept file goes again (the restore did not happen)
        void Keep() { bKept = true; }

    private:
        bool bKept = false;
    };
    // The new ECG database `newEcg` becomes a copy of `ecgPath` (all it holds) that keeps of
    // its raw records those of the sessions of the database `restored`; the others are
    // kept aside. Done, Failed (Error() says why) or Cancelled.
    Outcome KeepEcgAside(const std::string& ecgPath, const std::string& restored, const std::string& newEcg,
        IProgress& progress, KeptEcg& kept);
    // The raw records of the backup's ECG database `newEcg` (unpacked from `backupEcg`)
    // whose trial the backup's database `restored` does not hold move into a file kept
    // under a dated name beside the ECG database `ecgPath`. Done, Failed (Error() says why)
    // or Cancelled.
    Outcome KeepWithoutTrialAside(const std::string& backupEcg, const std::string& restored,
        const std::string& newEcg, const std::string& ecgPath, IProgress& progress, KeptEcg& kept);
    // Message() after the outcome of a backup or a restore; nothing it allocates can
    // change the outcome.
    Outcome Tell(Outcome outcome, const char* done, const char* failed);

    CFFDbase& db;
    CECGDatabase& ecg;
    std::string strMessage;
    const std::string* pBare = nullptr; // the outcome's bare text, when its message could not be made
    std::string strDone;                // a restore's message, made before the files are replaced
};
