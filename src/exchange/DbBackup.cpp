#include "exchange/DbBackup.h"

#include "database/CheckMDB.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kBackupQuestion = "Are you sure you want to backup database?";
constexpr const char* kBackupDone = "Database backup complete.";
constexpr const char* kBackupError = "Database backup error!";
constexpr const char* kRestoreQuestion = "Are you sure you want to restore database from backup file?";
constexpr const char* kRestoreDone = "Database restore complete.";
constexpr const char* kRestoreError = "Database restore error!";
constexpr const char* kFilter = "Archive Files (*.zel)";
constexpr const char* kJetMark = "Standard Jet DB";
constexpr size_t kJetMarkAt = 4;

std::string WithReason(const char* text, const std::string& why)
{
    return why.empty() ? std::string(text) : std::string(text) + "\n\n" + why;
}

std::string FolderPart(const std::string& path)
{
    return path.substr(0, path.size() - Files::FileNameOf(path).size());
}

// A Jet database carries its engine's mark near its start.
bool IsJetFile(const std::string& path)
{
    Bytes head;
    return Files::Read(path, head, kJetMarkAt + std::strlen(kJetMark))
        && head.size() == kJetMarkAt + std::strlen(kJetMark)
        && std::memcmp(head.data() + kJetMarkAt, kJetMark, std::strlen(kJetMark)) == 0;
}

// The engine's own check of the whole file: "ok", or what it found.
std::string Integrity(CSqlDatabase& db)
{
    CSqlStatement s = db.Prepare("PRAGMA integrity_check");
    if (!s)
        return db.LastError();
    return s.Step() == CSqlStatement::Row ? s.Text(0) : db.LastError();
}

// What the check of an unpacked file says of it.
struct CopyTexts {
    const char* jet;        // a Jet file
    const char* unreadable; // before the engine's message
    const char* name;       // before " is damaged: " and " holds no table "
};
constexpr CopyTexts kMainTexts = { "The backup holds a Jet database, which this program cannot read.",
    "The backup holds no database this program can read: ", "The backup's database" };
constexpr CopyTexts kEcgTexts = { "The backup's ECG database is a Jet database, which this program cannot read.",
    "The backup's ECG database cannot be read: ", "The backup's ECG database" };

// An unpacked file is an SQLite file that passes the engine's check and holds the tables;
// else false with the reason in `why`.
bool CheckCopy(
    const std::string& candidate, const CopyTexts& texts, std::initializer_list<const char*> tables, std::string& why)
{
    if (IsJetFile(candidate)) {
        why = texts.jet;
        return false;
    }
    CSqlDatabase file;
    if (!file.Open(candidate, false)) {
        why = texts.unreadable + file.LastError() + ".";
        return false;
    }
    const std::string result = Integrity(file);
    if (result != "ok") {
        why = std::string(texts.name) + " is damaged: " + result;
        return false;
    }
    for (const char* table : tables) {
        if (!file.HasTable(table)) {
            why = std::string(texts.name) + " holds no table " + table + ".";
            return false;
        }
    }
    return true;
}

// One database file replaced by another: the current file stays reachable under a name
// of its own (a second link) while the new one is renamed over it, so that the path
// always names the old file or the new one.
class Replacement {
public:
    explicit Replacement(std::string file)
        : path(std::move(file))
    {
    }

    bool Put(const std::string& candidate, std::string& why)
    {
        struct stat old;
        bHadOld = stat(path.c_str(), &old) == 0;
        if (bHadOld) {
            // A unique name for the second link: made as a file, then taken by the link.
            std::string name = path + ".old-XXXXXX";
            const int fd = mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) {
                close(fd);
                unlink(name.c_str());
            }
            if (fd < 0 || link(path.c_str(), name.c_str()) != 0) {
                why = "Cannot keep " + path + " aside: " + std::strerror(errno);
                return false;
            }
            aside = name;
            chmod(candidate.c_str(), old.st_mode & 07777);
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            chmod(candidate.c_str(), 0666 & ~mask);
        }
        if (!Files::Rename(candidate, path, &why)) {
            why = "Cannot put the restored file in place of " + path + ": " + why;
            Forget();
            return false;
        }
        bReplaced = true;
        return true;
    }
    // The old file back in its place.
    void Undo()
    {
        if (!bReplaced)
            return;
        if (bHadOld)
            Files::Rename(aside, path);
        else
            unlink(path.c_str());
        aside.clear();
        bReplaced = false;
    }
    // The old file is no longer needed.
    void Forget()
    {
        if (!aside.empty())
            unlink(aside.c_str());
        aside.clear();
    }

private:
    std::string path;
    std::string aside;
    bool bHadOld = false;
    bool bReplaced = false;
};

} // namespace

CDbBackup::CDbBackup(CFFDbase& database, CECGDatabase& ecgDatabase, ProgressMaker progress)
    : db(database)
    , ecg(ecgDatabase)
    , makeProgress(std::move(progress))
{
}

std::string CDbBackup::ArchiveFolder()
{
    return Files::WorkingFolder() + "/Archive";
}

CDbBackup::Pair CDbBackup::BackupPair(const std::string& chosen)
{
    const std::string folder = FolderPart(chosen);
    const std::string name = Files::FileNameOf(chosen);
    const size_t zel = name.find(".zel");
    if (zel != std::string::npos)
        return { chosen, folder + name.substr(0, zel) + ".eeg" };
    const std::string stem = name.substr(0, name.find(".*"));
    return { folder + stem + ".zel", folder + stem + ".eeg" };
}

std::string CDbBackup::RestoreEcgPath(const std::string& chosen)
{
    const std::string name = Files::FileNameOf(chosen);
    return FolderPart(chosen) + name.substr(0, name.find(".zel")) + ".eeg";
}

CDbBackup::Outcome CDbBackup::Fail(const std::string& why)
{
    strError = why;
    return Outcome::Failed;
}

// ---- Backup

void CDbBackup::Backup()
{
    strError.clear();
    if (Prompt::Show(kBackupQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    const std::string archive = ArchiveFolder();
    if (mkdir(archive.c_str(), 0777) != 0 && errno != EEXIST) {
        Prompt::Error(WithReason(kBackupError, "Cannot make " + archive + ": " + std::strerror(errno)));
        return;
    }
    Prompt::FileRequest request;
    request.save = true;
    request.folder = archive;
    request.fileName = "*.zel";
    request.filter = kFilter;
    const std::string chosen = Prompt::File(request);
    if (chosen.empty())
        return;
    Outcome outcome;
    {
        std::unique_ptr<IProgress> progress = makeProgress ? makeProgress("Database backup") : nullptr;
        CNoProgress none;
        outcome = WriteBackup(BackupPair(chosen), progress ? *progress : none);
    }
    if (outcome == Outcome::Done)
        Prompt::Show(kBackupDone, "", Prompt::Ok);
    else if (outcome == Outcome::Failed)
        Prompt::Error(WithReason(kBackupError, strError));
}

CDbBackup::Outcome CDbBackup::WriteBackup(const Pair& pair, IProgress& progress)
{
    if (!db.IsOpen() || !db.dbDVX)
        return Fail("The database is not open.");
    const std::string archive = ArchiveFolder();
    Files::TempFile mainCopy(archive, "zelarc"), ecgCopy(archive, "zelecgarc");
    if (!mainCopy || !ecgCopy)
        return Fail("Cannot make a copy in " + archive + ": " + (mainCopy ? ecgCopy : mainCopy).Error());
    std::string why;
    bool cancelled = false;
    progress.SetText("Copying the database");
    if (!CSqlDatabase::BackupTo(*db.dbDVX, mainCopy.Path(), &progress, &why, &cancelled))
        return cancelled ? Outcome::Cancelled : Fail("Cannot copy " + db.GetPath() + ": " + why);
    const bool hasEcg = !ecg.GetPath().empty() && ecg.Exists() && !ecg.IsAttached();
    if (hasEcg) {
        progress.SetText("Copying the ECG database");
        ecg.CloseDb();
        CSqlDatabase source;
        if (!source.Open(ecg.GetPath(), false))
            return Fail(CFFDbase::CannotOpenText(ecg.GetPath(), source));
        if (!CSqlDatabase::BackupTo(source, ecgCopy.Path(), &progress, &why, &cancelled))
            return cancelled ? Outcome::Cancelled : Fail("Cannot copy " + ecg.GetPath() + ": " + why);
    }

    // Both packed completely before either goes in place.
    CZelZip zip;
    Files::AtomicFile mainOut(pair.main), ecgOut(pair.ecg);
    if (!mainOut.Open(&why))
        return Fail("Cannot create " + pair.main + ": " + why);
    progress.SetText("Packing the database");
    int rc = zip.Pack(mainCopy.Path(), mainOut, &progress);
    if (rc == CZelZip::kCancelled)
        return Outcome::Cancelled;
    if (rc != 0)
        return Fail(zip.Error());
    if (hasEcg) {
        if (!ecgOut.Open(&why))
            return Fail("Cannot create " + pair.ecg + ": " + why);
        progress.SetText("Packing the ECG database");
        rc = zip.Pack(ecgCopy.Path(), ecgOut, &progress);
        if (rc == CZelZip::kCancelled)
            return Outcome::Cancelled;
        if (rc != 0)
            return Fail(zip.Error());
        if (!ecgOut.Commit(&why))
            return Fail("Cannot write " + pair.ecg + ": " + why);
    } else if (unlink(pair.ecg.c_str()) != 0 && errno != ENOENT) {
        // An older name.eeg would be restored with this name.zel.
        return Fail("Cannot remove the older " + pair.ecg + ": " + std::strerror(errno));
    }
    if (!mainOut.Commit(&why)) {
        if (hasEcg)
            unlink(pair.ecg.c_str());
        return Fail("Cannot write " + pair.main + ": " + why);
    }
    return Outcome::Done;
}

// ---- Restore

BOOL CDbBackup::Restore()
{
    strError.clear();
    if (Prompt::Show(kRestoreQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return FALSE;
    Prompt::FileRequest request;
    request.folder = ArchiveFolder();
    request.fileName = "*.zel";
    request.filter = kFilter;
    const std::string chosen = Prompt::File(request);
    if (chosen.empty())
        return FALSE;
    Outcome outcome;
    {
        std::unique_ptr<IProgress> progress = makeProgress ? makeProgress("Database restore") : nullptr;
        CNoProgress none;
        outcome = PutBack(chosen, progress ? *progress : none);
    }
    if (outcome == Outcome::Done)
        Prompt::Show(kRestoreDone, "", Prompt::Ok);
    else if (outcome == Outcome::Failed)
        Prompt::Error(WithReason(kRestoreError, strError));
    return outcome == Outcome::Done;
}

BOOL CDbBackup::CheckMain(const std::string& candidate, IProgress& progress)
{
    if (!CheckCopy(candidate, kMainTexts, { "Client", "Protocol", "Session", "Primary Data" }, strError))
        return FALSE;
    CFFDbase restored;
    restored.SetPath(candidate);
    CCheckMDB check(restored, &progress);
    if (!check.Verify()) {
        strError = "The backup's database cannot be used by this program.";
        return FALSE;
    }
    return TRUE;
}

BOOL CDbBackup::CheckEcg(const std::string& candidate)
{
    return CheckCopy(candidate, kEcgTexts, { "ECG" }, strError) ? TRUE : FALSE;
}

CDbBackup::Outcome CDbBackup::PutBack(const std::string& chosen, IProgress& progress)
{
    const std::string mainPath = db.GetPath();
    const std::string ecgPath = ecg.GetPath();
    const std::string ecgChosen = RestoreEcgPath(chosen);
    const bool hasEcg = !ecgPath.empty() && Files::Size(ecgChosen) >= 0;
    if (ecg.IsAttached())
        return Fail("The ECG database is in use.");

    // Unpacked beside the databases, so that the files can be renamed into place.
    CZelZip zip;
    Files::TempFile newMain(Files::FolderOf(mainPath), Files::FileNameOf(mainPath) + ".restore");
    if (!newMain)
        return Fail(newMain.Error());
    progress.SetText("Unpacking the database");
    int rc = zip.UnpackSafely(chosen, newMain.Path(), &progress);
    if (rc == CZelZip::kCancelled)
        return Outcome::Cancelled;
    if (rc != 0)
        return Fail(zip.Error());
    progress.SetText("Checking the database");
    if (!CheckMain(newMain.Path(), progress))
        return Outcome::Failed;
    std::unique_ptr<Files::TempFile> newEcg;
    if (hasEcg) {
        newEcg = std::make_unique<Files::TempFile>(Files::FolderOf(ecgPath), Files::FileNameOf(ecgPath) + ".restore");
        if (!*newEcg)
            return Fail(newEcg->Error());
        progress.SetText("Unpacking the ECG database");
        rc = zip.UnpackSafely(ecgChosen, newEcg->Path(), &progress);
        if (rc == CZelZip::kCancelled)
            return Outcome::Cancelled;
        if (rc != 0)
            return Fail(zip.Error());
        progress.SetText("Checking the ECG database");
        if (!CheckEcg(newEcg->Path()))
            return Outcome::Failed;
    }
    if (progress.Cancelled())
        return Outcome::Cancelled;

    // From here on the work runs to its end: both files are replaced, or neither.
    progress.SetText("Replacing the databases");
    db.Close();
    ecg.CloseDb();
    Replacement mainFile(mainPath), ecgFile(ecgPath);
    std::string why;
    bool ok = mainFile.Put(newMain.Path(), why);
    if (ok && hasEcg)
        ok = ecgFile.Put(newEcg->Path(), why);
    if (ok) {
        db.Open();
        ok = db.IsOpen();
        if (!ok)
            why = "The restored database does not open.";
    }
    if (ok && hasEcg) {
        std::string reason;
        ok = ecg.Open(&reason);
        ecg.CloseDb();
        if (!ok)
            why = "The restored ECG database does not open: " + reason;
    }
    if (!ok) {
        db.Close();
        ecgFile.Undo();
        mainFile.Undo();
        db.Open();
        return Fail(why);
    }
    mainFile.Forget();
    ecgFile.Forget();
    return Outcome::Done;
}
