#include "app/DatabaseBackup.h"

#include "app/dialogs/JobScope.h"
#include "exchange/DbBackup.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

namespace {

constexpr const char* kRestoreError = "Database restore error!";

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

// The work in the scope of its job, under the progress titled `title`; the scope is gone
// before the outcome is told. Not begun (Cancelled, nothing said) when the scope is
// refused: `refusal` then says why the pair is not alone, or nothing while another job is
// in hand (told once it has ended).
template <typename Work>
CDbBackup::Outcome InScope(
    const JobNeeds& needs, const ProgressMaker& progress, const std::string& title, std::string& refusal, Work&& work)
{
    CJobScope scope(needs, title, progress);
    if (!scope) {
        refusal = scope.Refusal();
        return CDbBackup::Outcome::Cancelled;
    }
    const CDbBackup::Outcome outcome = work(scope);
    scope.End();
    return outcome;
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
    std::string refusal;
    const CDbBackup::Outcome outcome = InScope({ "the backup", &database }, progress, "Database backup", refusal,
        [&](CJobScope& scope) { return backup.Backup(scope.Database(), chosen, scope); });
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
    // Nothing is touched while another instance has the pair open: its cause is said first,
    // then the error.
    const JobNeeds needs { "the restore", &database, CDatabaseJob::Pair::Alone };
    std::string refusal;
    CDbBackup::Outcome outcome = InScope(needs, progress, "Database restore", refusal,
        [&](CJobScope& scope) { return restore.Restore(scope.Database(), chosen, scope); });
    // A backup of an older layout: asked once its progress has gone, then restored anew.
    if (outcome == CDbBackup::Outcome::NeedsUpgrade) {
        if (Prompt::Show(CCheckMDB::kUpgradeQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
            return FALSE;
        outcome = InScope(needs, progress, "Database restore", refusal, [&](CJobScope& scope) {
            return restore.Restore(scope.Database(), chosen, scope, CCheckMDB::Older::Upgrade);
        });
    }
    if (!refusal.empty()) {
        Prompt::Show(refusal + "\n\n" + kRestoreError, "", Prompt::Ok, Prompt::Stop);
        return FALSE;
    }
    TellOutcome(outcome, restore, Prompt::Stop);
    return outcome == CDbBackup::Outcome::Done;
}
