/*
 * Checks how CConfig moves settings between theApp and the 716-byte block in ZEL.CFG. Load reads
 * the file, falls back to a new block when it is missing, short or damaged, and spreads the fields
 * over theApp and the device holder; Save gathers them again and writes the file, but only after a
 * Load. Several tests start from a hand-written golden block, change bytes at fixed offsets and
 * compare what comes back. The scripted prompt accounts for the damage notices.
 */
#include "context/ZelApp.h"
#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The expected new block, byte for byte. Fields lie back to back: six values at 0 to 23, fourteen
// at 24 to 79, ten at 80 to 119, then a 260-byte name at 120, two values at 380, nine at 388 and a
// second name at 424. Bytes not set here stay zero, which also ends both names.
Bytes NewBlockGolden()
{
    // Every field of a new block, written out by hand from the layout.
    Bytes b(716, 0);
    BlockWriter w(b);
    const uint32_t head[6] = { 0xFFFFFF, 0xFFFFFF, 0xBFBFBF, 0x7F7F7F, 1, 1 };
    for (size_t i = 0; i < 6; ++i)
        w.PutU32(4 * i, head[i]);
    const uint32_t params[14] = { 0x00007F, 0x007F00, 0x007F7F, 0x7FBF00, 0xBF7F00, 0xBFBF00, 0x00BF00, 0x00BF7F,
        0x007FBF, 0x0000BF, 0xBF00BF, 0x00BF7F, 0x00BF00, 0x7F0000 };
    for (size_t i = 0; i < 14; ++i)
        w.PutU32(24 + 4 * i, params[i]);
    const uint32_t trials[10]
        = { 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FFBF, 0x00FF00, 0x7FFF00, 0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF00FF };
    for (size_t i = 0; i < 10; ++i)
        w.PutU32(80 + 4 * i, trials[i]);
    b[120] = 'n';
    b[121] = 'f';
    w.PutU32(380, 1);
    w.PutU32(384, 1);
    const int32_t channels[9] = { 1, 2, 3, 0, 16, 5, 0, 16, 5 };
    for (size_t i = 0; i < 9; ++i)
        w.PutI32(388 + 4 * i, channels[i]);
    const char* ppg = "KLF.PPG";
    for (size_t i = 0; ppg[i]; ++i)
        b[424 + i] = static_cast<uint8_t>(ppg[i]);
    return b;
}

// A device-type holder standing in for the acquisition window.
struct FakeDevice : IDeviceTypeHolder {
    int GetDeviceType() const override { return type; }
    void SetDeviceType(int t) override { type = t; }
    int type = -1;
};

// theApp outlives each test, so SetUp clears the selection, the read flags and the current records
// and points pDeviceType at this fixture's device. TearDown takes the pointer back before the
// device is destroyed.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theApp.bClientSelected = theApp.bProtocolSelected = 0;
        theApp.nClientRecID = theApp.nProtocolRecID = 0;
        theApp.bClientReadTried = theApp.bProtocolReadTried = 0;
        theApp.curClient = {};
        theApp.curProtocol = {};
        theApp.pDeviceType = &device;
        config.SetFileName("ZEL.CFG");
    }
    void TearDown() override { theApp.pDeviceType = nullptr; }

    TempFolder dir;
    ScriptedPrompt prompt;
    FakeDevice device;
    CConfig config;
};

} // namespace

TEST_F(ConfigTest, NewBlockIsByteExact)
{
    config.Load(); // no file: the new block
    ASSERT_TRUE(config.Save());
    Bytes written;
    ASSERT_TRUE(Files::Read("ZEL.CFG", written));
    EXPECT_EQ(written, NewBlockGolden());
    EXPECT_EQ(theApp.strBeatSimFile, "nf");
    EXPECT_EQ(theApp.strPpgSimFile, "KLF.PPG");
    EXPECT_EQ(device.type, 0);
}

TEST_F(ConfigTest, ShortFileGivesTheNewBlock)
{
    Bytes b = NewBlockGolden();
    // The first colour is changed so that a short file read in part would show: 715 bytes is one
    // too few, and the whole file is to be ignored.
    BlockWriter(b).PutU32(0, 0x123456);
    b.resize(715);
    ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", b));
    theApp.clrPlot = 0;
    config.Load();
    EXPECT_EQ(theApp.clrPlot, 0xFFFFFFu);
    EXPECT_EQ(config.Block(), NewBlockGolden());
}

// A rate of 0 or -3 is loaded as 1, the ids 17 and 4 mark the client and the protocol as selected,
// and the two reserved fields survive a load and a save. The 84 bytes past the block are gone from
// the saved file.
TEST_F(ConfigTest, FieldsAreReadAndRatesOfZeroBecomeOne)
{
    Bytes b = NewBlockGolden();
    BlockWriter w(b);
    w.PutU32(0, 0x010203);
    w.PutI32(392, 0);  // HRT rate
    w.PutI32(404, 0);  // GSR rate
    w.PutI32(416, -3); // TMP rate
    w.PutI32(688, 17);
    w.PutI32(684, 4);
    w.PutI32(692, 5);
    w.PutI32(708, 99);
    w.PutI32(712, 1234);
    b.resize(800, 0xEE);                           // bytes after the block are ignored
    ASSERT_TRUE(Files::WriteAtomic("zel.cfg", b)); // found regardless of case
    config.Load();
    EXPECT_EQ(theApp.clrPlot, 0x010203u);
    EXPECT_EQ(theApp.nHrtRate, 1);
    EXPECT_EQ(theApp.nGsrRate, 1);
    EXPECT_EQ(theApp.nTmpRate, 1);
    EXPECT_EQ(theApp.nClientRecID, 17);
    EXPECT_EQ(theApp.bClientSelected, 1);
    EXPECT_EQ(theApp.nProtocolRecID, 4);
    EXPECT_EQ(theApp.bProtocolSelected, 1);
    EXPECT_EQ(device.type, 5);
    EXPECT_EQ(theApp.nConfigReserved, 99);
    ASSERT_TRUE(config.Save());
    Bytes back;
    ASSERT_TRUE(Files::Read(Files::Find("ZEL.CFG"), back));
    ASSERT_EQ(back.size(), 716u);
    EXPECT_EQ(BlockReader(back).I32(708), 99);
    EXPECT_EQ(BlockReader(back).I32(712), 1234); // the second reserved field as read
}

TEST_F(ConfigTest, ClientIdZeroKeepsNoSelection)
{
    config.Load();
    EXPECT_EQ(theApp.bClientSelected, 0);
    EXPECT_EQ(theApp.nClientRecID, 0);
}

// The ids saved depend on how far start-up got: until the reads were tried, Save keeps the id that
// Load found; after that it writes the id of the current record, or 0 when nothing is selected.
// Client and protocol follow the same rule, so one case sets both.
TEST_F(ConfigTest, SavedIdsFollowTheSelectionOnceTheRecordsWereRead)
{
    struct Case {
        int tried;
        int selected;
        int recordId;
        int fileId;
        int expected;
    };
    const Case cases[] = {
        { 1, 1, 42, 7, 42 }, // the record in hand
        { 1, 0, 42, 7, 0 },  // no client selected: 0 even though nClientRecID is set
        { 0, 0, 0, 7, 7 },   // start-up ended before the read: the loaded id stays
    };
    for (const Case& c : cases) {
        Bytes b = NewBlockGolden();
        BlockWriter(b).PutI32(688, c.fileId);
        BlockWriter(b).PutI32(684, c.fileId);
        ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", b));
        config.Load();
        // Set after Load, which sets the selection flags itself from the ids in the file.
        theApp.bClientReadTried = theApp.bProtocolReadTried = c.tried;
        theApp.bClientSelected = theApp.bProtocolSelected = c.selected;
        theApp.curClient.ClientRecID = c.recordId;
        theApp.curProtocol.ProtocolRecID = c.recordId;
        ASSERT_TRUE(config.Save());
        Bytes back;
        ASSERT_TRUE(Files::Read("ZEL.CFG", back));
        EXPECT_EQ(BlockReader(back).I32(688), c.expected);
        EXPECT_EQ(BlockReader(back).I32(684), c.expected);
    }
}

// Save answers false and leaves the file alone when Load has not run, so stored settings are not
// overwritten by a block that was never filled from them.
TEST_F(ConfigTest, NothingIsWrittenBeforeTheFileWasLoaded)
{
    WriteText("ZEL.CFG", "keep me");
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(ReadText("ZEL.CFG"), "keep me");
}

TEST_F(ConfigTest, LongNamesAreCutSoTheFieldStaysTerminated)
{
    config.Load();
    theApp.strBeatSimFile = std::string(300, 'a');
    ASSERT_TRUE(config.Save());
    Bytes back;
    ASSERT_TRUE(Files::Read("ZEL.CFG", back));
    // The field is 260 bytes, at 120 to 379: 259 characters fit and the last byte stays 0, so 300
    // letters come back as 259.
    EXPECT_EQ(back[120 + 258], 'a');
    EXPECT_EQ(back[120 + 259], 0);
    config.Load();
    EXPECT_EQ(theApp.strBeatSimFile, std::string(259, 'a'));
}

// A file of the right size with one impossible value counts as damaged as a whole: it is moved to
// ZEL.CFG.bad, the user is told, and the new block is loaded. ZEL.CFG itself is then missing until
// the next Save.
TEST_F(ConfigTest, ADamagedBlockIsKeptAsideAndTheNewBlockTakesItsPlace)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    std::vector<Case> cases;
    std::mt19937 random(17);
    Bytes noise(716);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    cases.push_back({ "random bytes", noise });
    for (size_t flag : { 20, 384, 388, 400, 412, 700, 704 }) {
        Bytes b = NewBlockGolden();
        BlockWriter(b).PutI32(flag, 2);
        cases.push_back({ "a flag of 2", b });
    }
    Bytes listBy = NewBlockGolden();
    BlockWriter(listBy).PutI32(696, -1);
    cases.push_back({ "clients listed by -1", listBy });
    // Filling all 260 bytes of a name removes the NUL that must end it.
    for (size_t name : { 120, 424 }) {
        Bytes b = NewBlockGolden();
        std::fill(b.begin() + static_cast<long>(name), b.begin() + static_cast<long>(name) + 260, 'x');
        cases.push_back({ "a file name without its NUL", b });
    }
    for (const Case& c : cases) {
        WriteText("ZEL.CFG.bad", "an older damaged file");
        ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", c.data));
        theApp.bAskPassword = 1;
        // The notice is given once until it is reset, so each case arms it again.
        config.ResetDamageNotice();
        prompt.Expect("The settings file ZEL.CFG was damaged.", Prompt::IdOk);
        config.Load();
        EXPECT_TRUE(prompt.Done()) << c.what;
        EXPECT_EQ(config.Block(), NewBlockGolden()) << c.what;
        EXPECT_EQ(theApp.bAskPassword, 0) << c.what;
        EXPECT_EQ(theApp.strBeatSimFile, "nf") << c.what;
        EXPECT_FALSE(Files::Exists("ZEL.CFG")) << c.what;
        Bytes kept;
        ASSERT_TRUE(Files::Read("ZEL.CFG.bad", kept));
        EXPECT_EQ(kept, c.data) << c.what << ": kept aside, replacing the older one";
        // Read again in the same run (start-up reads it twice): nothing more is said.
        config.Load();
        EXPECT_EQ(config.Block(), NewBlockGolden());
    }
}

// Odd values in these fields are carried, not judged: the block stays as read and the file stays
// in place.
TEST_F(ConfigTest, FieldsThatMayHoldAnyValueAreNotChecked)
{
    Bytes b = NewBlockGolden();
    BlockWriter w(b);
    w.PutI32(16, -7);     // not read
    w.PutI32(380, 12345); // not read
    w.PutI32(396, 99);    // a low-pass choice outside the list shows none
    w.PutI32(692, 40);    // a device type above 11 selects nothing
    w.PutI32(684, -5);    // an id that names no protocol
    w.PutI32(708, -1);
    w.PutI32(712, 0x7FFFFFFF);
    ASSERT_TRUE(Files::WriteAtomic("ZEL.CFG", b));
    config.Load(); // no notice: the scripted prompt fails on any
    EXPECT_EQ(config.Block(), b);
    EXPECT_EQ(theApp.nHrtFilter, 99);
    EXPECT_EQ(device.type, 40);
    EXPECT_TRUE(Files::Exists("ZEL.CFG"));
    EXPECT_FALSE(Files::Exists("ZEL.CFG.bad"));
}

// Load must not read through a name that is not a regular file. The link, FIFO or folder itself is
// moved to ZEL.CFG.bad, the new block is used, and the notice names the kind found. A later Save
// puts a regular file at the name and leaves the link's target untouched.
TEST_F(ConfigTest, ALinkAFifoADeviceOrAFolderAtTheNameIsKeptAsideAsDamaged)
{
    // A sound block elsewhere, which a link at the name must not bring in.
    Bytes asking = NewBlockGolden();
    // Differs from the new block in one flag, so a load that followed the link would fail the
    // comparison below.
    BlockWriter(asking).PutI32(704, 1);
    ASSERT_TRUE(Files::WriteAtomic("elsewhere.cfg", asking));
    struct Case {
        const char* what;
        std::function<void()> plant;
        Files::Kind kept;
        const char* says;
    };
    const Case cases[] = {
        { "a link to a sound block", [&] { ASSERT_EQ(symlink(dir.File("elsewhere.cfg").c_str(), "ZEL.CFG"), 0); },
            Files::Kind::Link, "it is a symbolic link" },
        { "a link to a device", [] { ASSERT_EQ(symlink("/dev/zero", "ZEL.CFG"), 0); }, Files::Kind::Link,
            "it is a symbolic link" },
        { "a FIFO", [] { ASSERT_EQ(mkfifo("ZEL.CFG", 0600), 0); }, Files::Kind::Fifo, "it is a FIFO (named pipe)" },
        { "a folder", [] { ASSERT_EQ(mkdir("ZEL.CFG", 0700), 0); }, Files::Kind::Folder, "it is a folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears what the previous case left, a folder included, and removes a link
        // without following it.
        std::filesystem::remove_all("ZEL.CFG.bad");
        c.plant();
        theApp.bAskPassword = 1;
        config.ResetDamageNotice();
        prompt.Expect(std::string("The settings file ZEL.CFG was damaged: ") + c.says + ", not a file.");
        // On a thread of its own, so that a read that blocks fails the test instead of
        // hanging it: a writer then lets it go.
        std::atomic<bool> loaded { false };
        std::thread load([&] {
            config.Load();
            loaded = true;
        });
        for (int i = 0; i < 300 && !loaded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Opening a FIFO to read waits for a writer, so opening and closing the other end lets the
        // thread finish; join would hang otherwise. O_NONBLOCK keeps this open from waiting too.
        if (!loaded && Files::KindOf("ZEL.CFG") == Files::Kind::Fifo)
            close(open("ZEL.CFG", O_WRONLY | O_NONBLOCK));
        load.join();
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(config.Block(), NewBlockGolden());
        EXPECT_EQ(theApp.bAskPassword, 0) << "nothing read through it";
        EXPECT_EQ(Files::KindOf("ZEL.CFG"), Files::Kind::Missing);
        EXPECT_EQ(Files::KindOf("ZEL.CFG.bad"), c.kept) << "kept aside as it was";
        // The block written at the end is a file in its place; the link's target is kept.
        ASSERT_TRUE(config.Save());
        EXPECT_EQ(Files::KindOf("ZEL.CFG"), Files::Kind::Regular);
        Bytes target;
        ASSERT_TRUE(Files::Read("elsewhere.cfg", target));
        EXPECT_EQ(target, asking);
        // The name must be free again, since symlink, mkfifo and mkdir fail on an existing one.
        ASSERT_EQ(unlink("ZEL.CFG"), 0);
    }
}

// Here the link appears between Load and Save. Save has to put a new file of 716 bytes in place of
// the link, not write through it, so the target keeps its text.
TEST_F(ConfigTest, ALinkPlantedBeforeTheSaveIsReplacedNeverFollowed)
{
    config.Load();
    WriteText("precious", "the user's own file\n");
    ASSERT_EQ(symlink(dir.File("precious").c_str(), "ZEL.CFG"), 0);
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(ReadText("precious"), "the user's own file\n");
    EXPECT_EQ(Files::KindOf("ZEL.CFG"), Files::Kind::Regular);
    EXPECT_EQ(Files::Size("ZEL.CFG"), 716);
}
