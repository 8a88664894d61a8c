#include "app/DatabaseBackup.h"

#include "exchange/DbBackup.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

namespace {

// The picker of a backup's name (`save`) or of the backup to restore, in Archive.
std::string ChooseBackup(bool save)
{
    Prompt::FileRequest request;
    request.save = save;
    request.folder = CDbBackup::ArchiveFolder();
    request.fileName = CDbBackup::kProposedName;
    request.filter = CDbBackup::kFilter;
    return Prompt::File(request);
}

// A failed backup is told in a plain box, a failed restore with the stop icon.
void TellOutcome(CDbBackup::Outcome outcome, const CDbBackup& job, Prompt::Icon failed)
{
    if (outcome == CDbBackup::Outcome::Done)
        Prompt::Show(job.Message(), "", Prompt::Ok);
    else if (outcome == CDbBackup::Outcome::Failed)
        Prompt::Show(job.Message(), "", Prompt::Ok, failed);
}

// The work under the progress titled `title`, which is gone before the outcome is told.
template <typename Work>
CDbBackup::Outcome UnderProgress(const ProgressMaker& progress, const std::string& title, Work&& work)
{
    std::unique_ptr<IProgress> shown = progress ? progress(title) : nullptr;
    CNoProgress none;
    return work(shown ? *shown : none);
}

} // namespace

void AskBackup(CFFDbase& database, CECGDatabase& ecg, const ProgressMaker& progress)
{
    if (Prompt::Show(CDbBackup::kBackupQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    CDbBackup backup(database, ecg);
    if (backup.MakeArchiveFolder() != CDbBackup::Outcome::Done) {
        Prompt::Show(backup.Message(), "", Prompt::Ok);
        return;
    }
    const std::string chosen = ChooseBackup(true);
    if (chosen.empty())
        return;
    const CDbBackup::Outcome outcome = UnderProgress(
        progress, "Database backup", [&](IProgress& shown) { return backup.Backup(chosen, shown); });
    TellOutcome(outcome, backup, Prompt::NoIcon);
}

BOOL AskRestore(CFFDbase& database, CECGDatabase& ecg, const ProgressMaker& progress)
{
    if (Prompt::Show(CDbBackup::kRestoreQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return FALSE;
    const std::string chosen = ChooseBackup(false);
    if (chosen.empty())
        return FALSE;
    CDbBackup restore(database, ecg);
    CDbBackup::Outcome outcome = UnderProgress(
        progress, "Database restore", [&](IProgress& shown) { return restore.Restore(chosen, shown); });
    // A backup of an older layout: asked once its progress has gone, then restored anew.
    if (outcome == CDbBackup::Outcome::NeedsUpgrade) {
        if (Prompt::Show(CCheckMDB::kUpgradeQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
            return FALSE;
        outcome = UnderProgress(progress, "Database restore",
            [&](IProgress& shown) { return restore.Restore(chosen, shown, CCheckMDB::Older::Upgrade); });
    }
    TellOutcome(outcome, restore, Prompt::Stop);
    return outcome == CDbBackup::Outcome::Done;
}
