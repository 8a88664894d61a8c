#include "exchange/Leftovers.h"

#include "database/Journals.h"
#include "database/PairLock.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "platform/StaleFiles.h"
#include "platform/WorkNames.h"

#include <cstring>
#include <sys/stat.h>

namespace Leftovers {

bool IsTemporaryName(const std::string& name)
{
    constexpr const char* kJournal = "-journal";
    const size_t n = std::strlen(kJournal);
    const bool journal = name.size() > n && name.compare(name.size() - n, n, kJournal) == 0;
    return WorkNames::IsWorkName(journal ? name.substr(0, name.size() - n) : name);
}

std::string Tidy(const std::string& folder, const std::string& mainDb, const std::string& ecgDb)
{
    // A restore cut off is carried out only while no other instance has the pair open.
    struct stat st;
    CPairLock pair(mainDb);
    const bool alone = lstat(CDbBackup::RestorePlan(folder).c_str(), &st) != 0 || pair.TakeAlone();
    const std::string told = CDbBackup::RecoverCutOff(folder, { mainDb, ecgDb }, alone);
    pair.Release();
    Journals::Tidy({ mainDb, ecgDb });
    // A plan still there belongs to a run at work (or could not be carried out): the
    // files it names stay.
    if (lstat(CDbBackup::BackupPlan(folder).c_str(), &st) == 0
        || lstat(CDbBackup::RestorePlan(folder).c_str(), &st) == 0
        || lstat(CExportFile::PutPlan(folder).c_str(), &st) == 0)
        return told;
    StaleFiles::Remove(folder, IsTemporaryName);
    StaleFiles::Remove(folder + "/Archive", IsTemporaryName);
    return told;
}

} // namespace Leftovers
