#include "platform/Files.h"
#include "support/TestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Files, FindsNamesRegardlessOfCase)
{
    TempFolder dir;
    WriteText("klf.ppg", "x");
    EXPECT_EQ(Files::Find("KLF.PPG"), dir.File("klf.ppg"));
    EXPECT_EQ(Files::Find("klf.ppg"), dir.File("klf.ppg"));
    EXPECT_EQ(Files::Find("nf"), "");
    EXPECT_EQ(Files::Resolve("ZEL.CFG"), dir.File("ZEL.CFG"));
    EXPECT_EQ(Files::Find("../klf.ppg"), "");
    WriteText("ZEL.CFG", "a");
    WriteText("zel.cfg", "b");
    EXPECT_EQ(Files::Find("ZEL.CFG"), dir.File("ZEL.CFG"));   // the exact name first
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary)
{
    TempFolder dir;
    WriteText("a.bin", "old contents");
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
    WriteText("target/keep", "x");
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(dir.File("target"), Bytes(10, 1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText("target/keep"), "x");
    EXPECT_FALSE(Files::WriteAtomic(dir.File("missing/x"), Bytes(10, 1)));
    int entries = 0;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 1);   // no temporary left beside it
}

TEST(Files, ReadStopsAtTheLimit)
{
    TempFolder dir;
    WriteText("f", std::string(1000, 'x'));
    Bytes out;
    ASSERT_TRUE(Files::Read("f", out, 716));
    EXPECT_EQ(out.size(), 716u);
    EXPECT_FALSE(Files::Read("nope", out));
    EXPECT_EQ(Files::Size("f"), 1000);
    EXPECT_EQ(Files::Size("nope"), -1);
}
