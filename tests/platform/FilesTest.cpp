/*
 * Runs the file helpers on real files in a temporary folder that is also the working folder, so
 * plain names and dir.File() paths reach the same file. The tests go from finding names, through
 * atomic writes and the names of work files, to bounded reads, refused file types and permission
 * bits. Failures are checked along with what they leave on disk: the old contents stay and nothing
 * is made through a link.
 */
#include "platform/Files.h"
#include "platform/WorkNames.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Files, FindsNamesRegardlessOfCase)
{
    TempFolder dir;
    WriteText("klf.ppg", "x");
    EXPECT_EQ(Files::Find("KLF.PPG"), dir.File("klf.ppg"));
    EXPECT_EQ(Files::Find("klf.ppg"), dir.File("klf.ppg"));
    // A name that matches nothing gives an empty path, not an error.
    EXPECT_EQ(Files::Find("nf"), "");
    // No such file exists yet: unlike Find, Resolve still gives the path the file would have in
    // the folder.
    EXPECT_EQ(Files::Resolve("ZEL.CFG"), dir.File("ZEL.CFG"));
    // A name that climbs out of the folder is not looked up.
    EXPECT_EQ(Files::Find("../klf.ppg"), "");
    // Two files whose names differ only in case need a file system that tells them apart. Either
    // would match without regard to case, so the result shows which is preferred.
    WriteText("ZEL.CFG", "a");
    WriteText("zel.cfg", "b");
    EXPECT_EQ(Files::Find("ZEL.CFG"), dir.File("ZEL.CFG"));   // the exact name first
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary)
{
    TempFolder dir;
    WriteText("a.bin", "old contents");
    // Far longer than the old text, so a partial write or leftover old bytes would show in the
    // comparison.
    const Bytes data(100000, 7);
    ASSERT_TRUE(Files::WriteAtomic(dir.File("a.bin"), data));
    Bytes back;
    ASSERT_TRUE(Files::Read(dir.File("a.bin"), back));
    EXPECT_EQ(back, data);
    int entries = 0;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedAtomicWriteKeepsTheOldFile)
{
    TempFolder dir;
    // The target is a folder, so the rename fails after the data was written.
    ASSERT_EQ(mkdir("target", 0755), 0);
    // The file inside shows that the folder in the target's place is left untouched.
    WriteText("target/keep", "x");
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(dir.File("target"), Bytes(10, 1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText("target/keep"), "x");
    // Here the parent folder is missing, and the call also shows that the error text may be left
    // out.
    EXPECT_FALSE(Files::WriteAtomic(dir.File("missing/x"), Bytes(10, 1)));
    int entries = 0;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 1);   // no temporary left beside it
}

// The files the program makes for its work carry its mark and six unique characters, beside
// their file or in the folder given; the user's names never pass for them.
TEST(Files, WorkFilesCarryTheProgramsMark)
{
    TempFolder dir;
    // Never committed: only the name of its temporary matters here.
    Files::AtomicFile out(dir.File("Report.xlsx"));
    ASSERT_TRUE(out.Open());
    Files::TempFile work(dir.Path(), "zel-export");
    ASSERT_TRUE(work);
    for (const std::string& path : { out.TempPath(), work.Path() }) {
        EXPECT_EQ(Files::FolderOf(path), dir.Path()) << path;
        EXPECT_TRUE(WorkNames::IsWorkName(Files::FileNameOf(path))) << path;
    }
    EXPECT_TRUE(WorkNames::IsBeside(Files::FileNameOf(out.TempPath()), "Report.xlsx", "tmp")) << out.TempPath();
    EXPECT_FALSE(WorkNames::IsBeside(Files::FileNameOf(out.TempPath()), "Report.xlsx", "old"));
    // "Report.xls" is the beginning of "Report.xlsx", so comparing only the start of the name
    // would wrongly accept it.
    EXPECT_FALSE(WorkNames::IsBeside(Files::FileNameOf(out.TempPath()), "Report.xls"));
    EXPECT_EQ(Files::FileNameOf(work.Path()).rfind(".zel~zel-export-", 0), 0u) << work.Path();
    // Near misses of the mark: ".zel~-abcdef" has nothing between the tilde and the dash,
    // ".zel~x-abcde" ends in five characters instead of six, ".zel~x-abc-ef" has a dash among the
    // six, and the last two lack the tilde or the leading dot.
    for (const char* user : { "Report.xlsx.backup", "Smith.xlsx.2024v1", "visit.exp.tmp-backup", "spring.zel.old-backup",
             "clinic.mdb.tmp-backup", "Results.xlsx.final2", ".zel~", ".zel~-abcdef", ".zel~x-abcde", ".zel~x-abc-ef",
             ".zelx-abcdef", "zel~x-abcdef" })
        EXPECT_FALSE(WorkNames::IsWorkName(user)) << user;
}

TEST(Files, ReadStopsAtTheLimit)
{
    TempFolder dir;
    WriteText("f", std::string(1000, 'x'));
    Bytes out;
    // Reaching the limit is a success: the first 716 of the 1000 bytes are delivered.
    ASSERT_TRUE(Files::Read("f", out, 716));
    EXPECT_EQ(out.size(), 716u);
    EXPECT_FALSE(Files::Read("nope", out));
    EXPECT_EQ(Files::Size("f"), 1000);
    // Minus one tells a missing file from an empty one, whose size is 0.
    EXPECT_EQ(Files::Size("nope"), -1);
}

TEST(Files, OnlyARegularFileIsOpenedForReadingAndNothingBlocks)
{
    TempFolder dir;
    WriteText("plain", "x");
    ASSERT_EQ(symlink(dir.File("plain").c_str(), "link"), 0);
    // This device never runs out of bytes, and the reads below set no limit, so opening it would
    // never end.
    ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    // Opening a FIFO for reading normally waits for a writer; Blocked() tells at the end whether
    // that happened.
    UnblockingFifo fifo(dir.File("fifo"));
    const struct {
        const char* path;
        Files::Links links;
        const char* refused; // empty: opened
    } cases[] = {
        { "plain", Files::Links::Refuse, "" },
        { "link", Files::Links::Follow, "" },
        { "link", Files::Links::Refuse, "it is a symbolic link, not a file" },
        { "zero", Files::Links::Follow, "it is a device, not a file" },
        { "/dev/null", Files::Links::Follow, "it is a device, not a file" },
        { "folder", Files::Links::Follow, "it is a folder, not a file" },
        { "fifo", Files::Links::Follow, "it is a FIFO (named pipe), not a file" },
        { "missing", Files::Links::Follow, "No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.links == Files::Links::Refuse ? ", links refused" : ""));
        std::string why;
        Bytes data;
        const bool read = Files::Read(c.path, data, SIZE_MAX, &why, c.links);
        // An empty reason in the table means the read must succeed, and the reason must then stay
        // empty too.
        EXPECT_EQ(read, *c.refused == 0);
        EXPECT_EQ(why, c.refused);
        if (read) {
            EXPECT_EQ(data, Bytes { 'x' });
        }
    }
    EXPECT_FALSE(fifo.Blocked());
}

TEST(Files, NewFilesAreTheOwnersAloneUnlessSharedAndAReplacedOneKeepsItsMode)
{
    TempFolder dir;
    // The mask belongs to the whole process, so it is fixed here and put back at the end. With 022
    // a shared file gets 0666 less 022, which is 0644.
    const mode_t mask = umask(022);
    auto modeOf = [](const char* name) {
        struct stat st { };
        // A missing file gives 0, which matches none of the modes expected below.
        return stat(name, &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ASSERT_TRUE(Files::WriteAtomic("client.bin", Bytes(10, 1)));
    EXPECT_EQ(modeOf("client.bin"), 0600u);
    ASSERT_TRUE(Files::WriteAtomic("settings.bin", Bytes(10, 1), nullptr, Files::Access::Shared));
    EXPECT_EQ(modeOf("settings.bin"), 0644u);
    ASSERT_EQ(chmod("client.bin", 0640), 0);
    // An atomic write puts a new file in the old one's place, so the mode survives only if it is
    // carried over.
    ASSERT_TRUE(Files::WriteAtomic("client.bin", Bytes(10, 2)));
    EXPECT_EQ(modeOf("client.bin"), 0640u) << "a mode the user gave stays";
    // The source is 0644, yet the copy is 0600: a copy counts as a new file and does not take over
    // the source's mode.
    ASSERT_TRUE(Files::Copy("settings.bin", "copy.bin"));
    EXPECT_EQ(modeOf("copy.bin"), 0600u);

    // While it is written, the temporary is the owner's alone.
    Files::AtomicFile out(dir.File("new.bin"));
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(out.Write("secret", 6));
    EXPECT_EQ(modeOf(out.TempPath().c_str()), 0600u) << out.TempPath();
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(modeOf("new.bin"), 0600u);

    ASSERT_TRUE(Files::CreateOwnerOnly("empty.db"));
    EXPECT_EQ(modeOf("empty.db"), 0600u);
    EXPECT_FALSE(Files::CreateOwnerOnly("empty.db")) << "only a new one";
    // A plain create would follow this link and make the file it points to.
    ASSERT_EQ(symlink(dir.File("nowhere").c_str(), "dangling"), 0);
    EXPECT_FALSE(Files::CreateOwnerOnly("dangling"));
    EXPECT_FALSE(Files::Exists("nowhere")) << "never made through a link";
    umask(mask);
}
