#include "database/Journals.h"

#include "database/SqlDatabase.h"
#include "platform/Files.h"
#include "platform/StaleFiles.h"

#include <cctype>
#include <dirent.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Journals {

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The engine names a super-journal "-mj", six hex digits, "9" and two hex digits.
bool IsSuperJournalName(const std::string& name, const std::string& database)
{
    const std::string head = database + "-mj";
    if (name.size() != head.size() + 9 || name.compare(0, head.size(), head) != 0)
        return false;
    for (size_t i = head.size(); i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

} // namespace

std::vector<std::string> SuperJournalsOf(const std::string& database)
{
    std::vector<std::string> found;
    const std::string folder = Files::FolderOf(database);
    const std::string name = Files::FileNameOf(database);
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (IsSuperJournalName(e->d_name, name))
                found.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

void Tidy(const std::vector<std::string>& databases)
{
    // Each file's write lock, held until the super-journals are dealt with.
    std::vector<std::unique_ptr<CSqlDatabase>> locked;
    bool quiet = true;
    for (const std::string& path : databases) {
        const std::string journal = path + "-journal";
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            quiet = quiet && !Exists(journal);
            continue;
        }
        auto db = std::make_unique<CSqlDatabase>();
        // Opening reads the file, which rolls a hot journal back.
        if (!db->Open(path, false)) {
            quiet = false;
            continue;
        }
        sqlite3_busy_timeout(db->Handle(), 0);
        if (!db->Exec("BEGIN IMMEDIATE")) {
            quiet = false; // another connection is writing
            continue;
        }
        // With the write lock held and nothing written, a journal still there is not one
        // the engine would roll back: an empty one, or one whose header was never written.
        if (Exists(journal) && unlink(journal.c_str()) != 0)
            quiet = false;
        locked.push_back(std::move(db));
    }
    if (quiet) {
        for (const std::string& path : databases)
            for (const std::string& super : SuperJournalsOf(path))
                if (!StaleFiles::HeldOpen(super))
                    unlink(super.c_str());
    }
    for (const auto& db : locked)
        db->Exec("ROLLBACK");
}

} // namespace Journals
