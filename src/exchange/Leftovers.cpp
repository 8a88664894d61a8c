#include "exchange/Leftovers.h"

#include "database/Journals.h"
#include "exchange/DbBackup.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "platform/StaleFiles.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Stems of the files of a unique name (Files::TempFile and the swap's old files).
constexpr const char* kWorkFiles[] = { "zel-export-", "zel-import-", "zelarc-", "zelecgarc-", "zel.mdb.restore-",
    "zelecg.mdb.restore-", "zel.mdb.upgrade-", "zel.mdb.old-", "zelecg.mdb.old-" };
// Files written whole beside their temporary (".tmp-"): the settings files by name...
constexpr const char* kWrittenWhole[]
    = { "ZEL.CFG", "ZEL.ADJ", "ZEL.ADP", "vsr.dat", "device.ini", "zelbackup.plan", "zelrestore.plan",
          "zelexport.plan" };
// ...and the files of the exchange by their ending.
constexpr const char* kWrittenWholeEndings[] = { ".exp", "ecg.ex_", ".zel", ".eeg", ".mdb", ".eml" };
// The old file of a backup the swap keeps aside.
constexpr const char* kBackupAsides[] = { ".zel.old-", ".eeg.old-" };
// The exchange file's temporary, and a workbook's.
constexpr const char* kExchangeFile = "exp.$$$.";
constexpr const char* kWorkbookEnding = ".xlsx.";
constexpr const char* kWrittenWholeMark = ".tmp-";

bool EndsWith(const std::string& text, const char* ending, bool anyCase = false)
{
    const std::string e(ending);
    if (text.size() < e.size())
        return false;
    const std::string tail = text.substr(text.size() - e.size());
    return anyCase ? strcasecmp(tail.c_str(), e.c_str()) == 0 : tail == e;
}

bool IsWorkFile(const std::string& stem)
{
    for (const char* w : kWorkFiles)
        if (stem == w)
            return true;
    return false;
}

} // namespace

namespace Leftovers {

bool IsTemporaryStem(const std::string& stem)
{
    if (IsWorkFile(stem) || stem == kExchangeFile || (EndsWith(stem, kWorkbookEnding) && stem.size() > 6))
        return true;
    for (const char* aside : kBackupAsides)
        if (EndsWith(stem, aside) && stem.size() > std::string(aside).size())
            return true;
    if (!EndsWith(stem, kWrittenWholeMark))
        return false;
    const std::string file = stem.substr(0, stem.size() - std::string(kWrittenWholeMark).size());
    for (const char* name : kWrittenWhole)
        if (strcasecmp(file.c_str(), name) == 0)
            return true;
    for (const char* ending : kWrittenWholeEndings)
        if (EndsWith(file, ending, true) && file.size() > std::string(ending).size())
            return true;
    // A work file unpacked or packed into through a temporary of its own.
    std::string inner;
    return StaleFiles::SplitUniqueName(file, inner) && IsWorkFile(inner);
}

bool IsTemporaryName(const std::string& name)
{
    constexpr const char* kJournal = "-journal";
    const std::string file = EndsWith(name, kJournal) ? name.substr(0, name.size() - std::strlen(kJournal)) : name;
    std::string stem;
    return StaleFiles::SplitUniqueName(file, stem) && IsTemporaryStem(stem);
}

std::string Tidy(const std::string& folder, const std::string& mainDb, const std::string& ecgDb)
{
    const std::string told = CDbBackup::RecoverCutOff(folder);
    Journals::Tidy({ mainDb, ecgDb });
    // A plan still there belongs to a run at work (or could not be carried out): the
    // files it names stay.
    struct stat st;
    if (lstat(CDbBackup::BackupPlan(folder).c_str(), &st) == 0
        || lstat(CDbBackup::RestorePlan(folder).c_str(), &st) == 0
        || lstat(CExportFile::PutPlan(folder).c_str(), &st) == 0)
        return told;
    StaleFiles::Remove(folder, IsTemporaryName);
    StaleFiles::Remove(folder + "/Archive", IsTemporaryName);
    return told;
}

} // namespace Leftovers
