// The Database menu's Backup and Restore as the user meets them: the question first, the
// pickers in Archive (made before the backup's picker opens, or said when it cannot be),
// the work under its progress, which is gone before the outcome is said, and nothing
// said after No, a cancelled picker or a cancelled job.
#include "../database/CheckFixtures.h"
#include "../database/DbFixture.h"
#include "app/DatabaseBackup.h"
#include "database/ECGDatabase.h"
#include "exchange/ZelZip.h"
#include "platform/Files.h"
#include "platform/Progress.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kBackupQuestion = "Are you sure you want to backup database?";
constexpr const char* kBackupDone = "Database backup complete.";
constexpr const char* kRestoreQuestion = "Are you sure you want to restore database from backup file?";
constexpr const char* kNoFile = nullptr;

// A job's progress that stops the job at its first question when `cancel`, and says
// when it is gone.
class WatchedProgress final : public IProgress {
public:
    WatchedProgress(bool cancel, bool& gone)
        : bCancel(cancel)
        , bGone(gone)
    {
        bGone = false;
    }
    ~WatchedProgress() override { bGone = true; }
    void SetRange(int) override { }
    void SetPos(int) override { }
    int GetPos() const override { return 0; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return bCancel; }

private:
    bool bCancel;
    bool& bGone;
};

// What the user does, and what is shown then.
struct Case {
    const char* what;
    int answer;         // to the question
    const char* chosen; // the picker's answer in the working folder ("" cancelled), kNoFile: no picker
    bool cancel;        // the job's progress is cancelled
    const char* told;   // the outcome said, nullptr: nothing
    Prompt::Icon icon;
};

} // namespace

class BackupCommandsTest : public DbTest {
protected:
    BackupCommandsTest() { ecg.SetPath(dir.File("zelecg.mdb")); }

    ProgressMaker Watched(bool cancel)
    {
        return [this, cancel](const std::string& title) {
            titles.push_back(title);
            return std::make_unique<WatchedProgress>(cancel, progressGone);
        };
    }

    // Scripts the case's question, picker and outcome; returns the job's outcome.
    template <typename Command> BOOL Run(const Case& c, const char* question, Command&& command)
    {
        SCOPED_TRACE(c.what);
        titles.clear();
        prompt.Expect(question, c.answer, Prompt::Question);
        if (c.chosen)
            prompt.ExpectFile(*c.chosen ? dir.File(c.chosen) : std::string());
        if (c.told)
            prompt.Expect(c.told, Prompt::IdOk, c.icon, [this] { EXPECT_TRUE(progressGone) << "the progress is gone"; });
        const size_t pickers = prompt.FileRequests().size();
        const BOOL done = command(*db, ecg, Watched(c.cancel));
        EXPECT_TRUE(prompt.Done());
        const bool worked = c.chosen && *c.chosen;
        EXPECT_EQ(titles.size(), worked ? 1u : 0u) << "a progress only for the work";
        if (c.chosen) {
            EXPECT_EQ(prompt.FileRequests().size(), pickers + 1);
            const Prompt::FileRequest& picker = prompt.FileRequests().back();
            EXPECT_EQ(picker.folder, dir.File("Archive"));
            EXPECT_EQ(picker.fileName, "*.zel");
            EXPECT_EQ(picker.filter, "Archive Files (*.zel)");
            EXPECT_EQ(picker.save, question == std::string(kBackupQuestion));
        }
        return done;
    }

    CECGDatabase ecg;
    std::vector<std::string> titles;
    bool progressGone = true;
};

TEST_F(BackupCommandsTest, TheQuestionThePickerInArchiveAndTheOutcomeSaid)
{
    const Case backups[] = {
        { "No", Prompt::IdNo, kNoFile, false, nullptr, Prompt::NoIcon },
        { "no name", Prompt::IdYes, "", false, nullptr, Prompt::NoIcon },
        { "cancelled", Prompt::IdYes, "Archive/monday", true, nullptr, Prompt::NoIcon },
        { "a folder that is not there", Prompt::IdYes, "Archive/none/monday", false,
            "Database backup error!\n\nCannot create", Prompt::NoIcon },
        { "written", Prompt::IdYes, "Archive/monday", false, kBackupDone, Prompt::NoIcon },
    };
    const auto backup = [](CFFDbase& d, CECGDatabase& e, const ProgressMaker& p) {
        AskBackup(d, e, p);
        return TRUE;
    };
    // From a working folder where no Archive can be made: said before any picker opens.
    ASSERT_EQ(chdir("/proc"), 0);
    Run({ "no Archive", Prompt::IdYes, kNoFile, false, "Database backup error!\n\nCannot make /proc/Archive: ",
            Prompt::NoIcon },
        kBackupQuestion, backup);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    EXPECT_TRUE(titles.empty());

    struct stat archive { };
    ASSERT_NE(stat(dir.File("Archive").c_str(), &archive), 0);
    for (const Case& c : backups) {
        Run(c, kBackupQuestion, backup);
        EXPECT_EQ(stat(dir.File("Archive").c_str(), &archive) == 0 && S_ISDIR(archive.st_mode), c.chosen != kNoFile)
            << c.what << ": the Archive is made once the question is answered";
        EXPECT_EQ(Files::Size(dir.File("Archive/monday.zel")) > 0, c.told && std::string(c.told) == kBackupDone)
            << c.what;
    }
    EXPECT_EQ(titles, std::vector<std::string> { "Database backup" });
    const std::string written = ReadText(dir.File("Archive/monday.zel"));

    const Case restores[] = {
        { "No", Prompt::IdNo, kNoFile, false, nullptr, Prompt::NoIcon },
        { "no backup", Prompt::IdYes, "", false, nullptr, Prompt::NoIcon },
        { "cancelled", Prompt::IdYes, "Archive/monday.zel", true, nullptr, Prompt::NoIcon },
        { "a backup that is not there", Prompt::IdYes, "Archive/tuesday.zel", false,
            "Database restore error!\n\nCannot open", Prompt::Stop },
        { "restored", Prompt::IdYes, "Archive/monday.zel", false, "Database restore complete.", Prompt::NoIcon },
    };
    for (const Case& c : restores) {
        const BOOL restored = Run(c, kRestoreQuestion, AskRestore);
        EXPECT_EQ(restored == TRUE, c.told && c.icon == Prompt::NoIcon) << c.what;
        EXPECT_TRUE(db->IsOpen()) << c.what;
    }
    EXPECT_EQ(titles, std::vector<std::string> { "Database restore" });
    EXPECT_EQ(ReadText(dir.File("Archive/monday.zel")), written) << "a restore leaves its backup as it is";
}

// A backup of an older layout: the upgrade question comes once the first progress has
// gone and before the work's second one opens; No leaves both databases and says nothing,
// Yes restores the upgraded backup.
TEST_F(BackupCommandsTest, TheUpgradeOfAnOlderBackupIsAskedWithNoProgressShown)
{
    CheckFixtures::MakeOld(dir.File("old.mdb"), 3);
    ASSERT_EQ(mkdir(dir.File("Archive").c_str(), 0700), 0);
    CZelZip zip;
    ASSERT_EQ(zip.Pack(dir.File("old.mdb"), dir.File("Archive/old.zel")), 0);
    std::remove(dir.File("old.mdb").c_str());
    const std::string before = ReadText(dir.File("zel.mdb"));
    for (const int answer : { Prompt::IdNo, Prompt::IdYes }) {
        SCOPED_TRACE(answer == Prompt::IdYes ? "Yes" : "No");
        titles.clear();
        prompt.Expect(kRestoreQuestion, Prompt::IdYes)
            .ExpectFile(dir.File("Archive/old.zel"))
            .Expect("An older version of the database is detected.", answer, Prompt::Question,
                [this] { EXPECT_TRUE(progressGone) << "no progress under the question"; });
        if (answer == Prompt::IdYes)
            prompt.Expect("Database restore complete.", Prompt::IdOk, Prompt::NoIcon);
        const BOOL restored = AskRestore(*db, ecg, Watched(false));
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(restored == TRUE, answer == Prompt::IdYes);
        EXPECT_EQ(titles.size(), answer == Prompt::IdYes ? 2u : 1u);
        EXPECT_TRUE(db->IsOpen());
        if (answer == Prompt::IdNo) {
            EXPECT_EQ(ReadText(dir.File("zel.mdb")), before) << "the database as it was";
        }
    }
    std::vector<IdTextItem> clients;
    db->GetClientList(clients, theApp.nListClientsBy == 1);
    EXPECT_EQ(clients.size(), 3u) << "the upgraded backup's clients";
}
