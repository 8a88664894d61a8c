/*
 * Writes settings to bytes, reads them back and pins the layout in between: a length, the
 * characters of the path, then 16 bytes for the other values. Reading is all or nothing, so data
 * that is too short, too long or of another string form is refused and the caller's object keeps
 * its values.
 */
#include "context/SettingsArchive.h"

#include <gtest/gtest.h>

TEST(SettingsArchive, RoundTripsAndHasTheArchiveLayout)
{
    SettingsArchive v;
    v.strDbPath = "/home/u/zel.mdb";
    v.bShowLn = 0;
    v.dwDbSize = 123456;
    v.nBackupCount = 11;
    v.bAutoSearchHardware = 1;
    const Bytes data = WriteSettingsArchive(v);
    // The path has 15 characters, so the archive is 1 + 15 + 16 = 32 bytes.
    ASSERT_EQ(data.size(), 1 + v.strDbPath.size() + 16);
    EXPECT_EQ(data[0], v.strDbPath.size());
    SettingsArchive back;
    ASSERT_TRUE(ReadSettingsArchive(data, back));
    EXPECT_EQ(back.strDbPath, v.strDbPath);
    EXPECT_EQ(back.bShowLn, 0u);
    EXPECT_EQ(back.dwDbSize, 123456u);
    EXPECT_EQ(back.nBackupCount, 11u);
    EXPECT_EQ(back.bAutoSearchHardware, 1u);
}

TEST(SettingsArchive, LongPathsUseTheSixteenBitLength)
{
    SettingsArchive v;
    v.strDbPath = std::string(300, 'p');
    // A length of 300 does not fit one byte: 0xFF marks the longer form and the low byte comes
    // first, so the data starts FF 2C 01 (44 + 256 = 300).
    const Bytes data = WriteSettingsArchive(v);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1] | (data[2] << 8), 300);
    SettingsArchive back;
    ASSERT_TRUE(ReadSettingsArchive(data, back));
    EXPECT_EQ(back.strDbPath.size(), 300u);
}

TEST(SettingsArchive, ShortOrCorruptDataChangesNothing)
{
    SettingsArchive good;
    good.nBackupCount = 5;
    const Bytes data = WriteSettingsArchive(good);
    Bytes longer = data;
    longer.push_back(0);
    const Bytes cases[] = {
        longer,                                                              // the archive and something after it
        {}, Bytes(data.begin(), data.end() - 1), { 0xFF, 0xFE, 0xFF, 1, 2 }, // a wide-character string
        { 200, 'a', 'b' },                                                   // length beyond the data
    };
    for (const Bytes& c : cases) {
        SettingsArchive out;
        // A value unlike any default, so a reader that fills in some fields before it fails would
        // be caught.
        out.nBackupCount = 77;
        EXPECT_FALSE(ReadSettingsArchive(c, out));
        EXPECT_EQ(out.nBackupCount, 77u);
    }
}

TEST(SettingsArchive, SizesSaturateAtThirtyTwoBits)
{
    EXPECT_EQ(SaturateToDword(-1), 0u);
    EXPECT_EQ(SaturateToDword(500), 500u);
    EXPECT_EQ(SaturateToDword(0xFFFFFFFELL), 0xFFFFFFFEu);
    // Plain truncation would turn this into 5, making a huge size look tiny.
    EXPECT_EQ(SaturateToDword(0x1'0000'0005LL), 0xFFFFFFFFu);
}
