#include "exchange/Leftovers.h"

#include "database/FFDbase.h"
#include "database/Journals.h"
#include "database/PairFiles.h"
#include "database/PairLock.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "platform/StaleFiles.h"
#include "platform/WorkNames.h"

#include <cstring>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace Leftovers {

bool IsTemporaryName(const std::string& name)
{
    constexpr const char* kJournal = "-journal";
    const size_t n = std::strlen(kJournal);
    const bool journal = name.size() > n && name.compare(name.size() - n, n, kJournal) == 0;
    return WorkNames::IsWorkName(journal ? name.substr(0, name.size() - n) : name);
}

std::set<std::string> CompactionLeftovers(const std::string& folder)
{
    std::set<std::string> names;
    struct stat st;
    for (const char* copy : { PairFiles::kCompactedMain, PairFiles::kCompactedEcg }) {
        const std::string mark = PairFiles::CompactingMark(copy);
        if (lstat((folder + "/" + mark).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.insert({ copy, std::string(copy) + "-journal", mark });
    }
    return names;
}

std::string Tidy(const std::string& folder, const std::string& mainDb, const std::string& ecgDb)
{
    // A restore cut off is carried out, and the compactions' copies go, only while no other
    // instance has the pair open: one of them may be compacting.
    struct stat st;
    const bool restorePlan = lstat(CDbBackup::RestorePlan(folder).c_str(), &st) == 0;
    const std::set<std::string> leftovers = CompactionLeftovers(folder);
    const bool copies = !leftovers.empty();
    CPairLock lock(mainDb);
    std::optional<CPairAlone> alone;
    if (restorePlan || copies)
        alone.emplace(lock);
    const bool pairAlone = alone && *alone;
    const std::string told = CDbBackup::RecoverCutOff(folder, { mainDb, ecgDb }, pairAlone ? &*alone : nullptr);
    // What a compaction cut off left beside the databases (no process has it open: the
    // pair is alone).
    if (pairAlone && copies)
        StaleFiles::Remove(folder, [&](const std::string& name) { return leftovers.count(name) > 0; }, 0);
    alone.reset();
    lock.Release();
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
