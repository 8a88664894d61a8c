/*
 * Checks field access at fixed offsets, sequential reading, and the conversion between UTF-8 and
 * Windows-1252 that text fields go through. The block tests compare raw bytes after writing, so
 * the layout is pinned down without relying on the reader. A refused access does not throw: it
 * leaves ok() false, and the tests look at that flag after the calls.
 */
#include "platform/BinaryIO.h"
#include "platform/Text1252.h"

#include <gtest/gtest.h>

TEST(BinaryIO, FieldsAreLittleEndianAtTheirOffsets)
{
    // The 0xAA filler shows which bytes no Put touched: the gap at 6 and 7 and the tail from 12
    // on.
    Bytes block(16, 0xAA);
    BlockWriter w(block);
    w.PutI32(0, -2);
    w.PutU16(4, 0x1234);
    w.PutF32(8, 1.5f);
    ASSERT_TRUE(w.ok());
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xAA, 0xAA, 0x00, 0x00, 0xC0, 0x3F, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(block, expected);
    BlockReader r(block);
    EXPECT_EQ(r.I32(0), -2);
    EXPECT_EQ(r.U16(4), 0x1234);
    EXPECT_EQ(r.F32(8), 1.5f);
    EXPECT_TRUE(r.ok());
}

TEST(BinaryIO, OutOfBoundsAccessIsRefusedAndReported)
{
    Bytes block(8, 0);
    BlockWriter w(block);
    w.PutI32(6, 7);        // would cross the end
    // Adding the field's four bytes to this offset wraps round to 2, so a plain "offset + size <=
    // length" check would let it through.
    w.PutI32(SIZE_MAX - 1, 7);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(block, Bytes(8, 0));
    BlockReader r(block);
    EXPECT_EQ(r.I32(5), 0);
    EXPECT_FALSE(r.ok());
    StreamReader s(block);
    // Two reads of four bytes use up the block exactly, which is no error yet; the ninth byte is.
    s.U32();
    s.U32();
    EXPECT_TRUE(s.ok());
    s.U8();
    EXPECT_FALSE(s.ok());
}

TEST(BinaryIO, TextFieldsAreCutToTheirWidthAndPadded)
{
    struct Case { const char* text; size_t width; bool terminated; Bytes expected; };
    // The width counts bytes after conversion: "été" is five bytes in UTF-8 but three here, so it
    // fits in 4 with its NUL.
    const Case cases[] = {
        {"ab", 4, true, {'a', 'b', 0, 0}},
        {"abcdef", 4, true, {'a', 'b', 'c', 0}},       // room kept for the NUL
        {"abcdef", 4, false, {'a', 'b', 'c', 'd'}},    // a full field has no NUL
        {"\xC3\xA9t\xC3\xA9", 4, true, {0xE9, 't', 0xE9, 0}},  // é in Windows-1252
        {"\xE2\x82\xAC", 2, true, {0x80, 0}},                  // the euro sign
        {"\xE4\xB8\xAD", 2, true, {'?', 0}},                   // no Windows-1252 form
    };
    for (const Case& c : cases) {
        Bytes block(c.width, 0xFF);
        BlockWriter(block).PutText(0, c.width, c.text, c.terminated);
        EXPECT_EQ(block, c.expected) << c.text;
    }
    Bytes field = {0xE9, 't', 0, 'x', 'y'};
    EXPECT_EQ(BlockReader(field).Text(0, 5), "\xC3\xA9t");
    Bytes full = {'a', 'b', 'c'};
    EXPECT_EQ(BlockReader(full).Text(0, 3), "abc");
}

TEST(Text1252, RoundTripsEveryByte)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(Utf8To1252(Cp1252ToUtf8(all)), all);
}

TEST(Text1252, UnstorableNamesEachCharacterWithoutAFormOnce)
{
    const struct {
        const char* text;
        const char* unstorable;
    } cases[] = {
        { "", "" },
        { "plain ? text", "" },
        { "M\xC3\xBCller \xE2\x82\xAC 5", "" },                            // ü and € are in the code page
        { "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x98\xD0\xB2", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD" }, // Иван Ив
        { "tea \xF0\x9F\x8D\xB5 \xF0\x9F\x8D\xB5", "\xF0\x9F\x8D\xB5" },   // outside the basic plane
        { "\xC2\x81", "" },                                                   // an unassigned byte round-trips
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unstorable1252(c.text), c.unstorable) << c.text;
        // A "?" in the result must come from the text itself or from a character Unstorable1252
        // names, so the two functions have to agree.
        EXPECT_EQ(Utf8To1252(c.text).find('?') != std::string::npos,
            std::string(c.text).find('?') != std::string::npos || *c.unstorable != 0)
            << c.text;
    }
}

TEST(Text1252, Utf8CutNeverSplitsACharacter)
{
    EXPECT_EQ(Utf8Cut("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(Utf8Cut("ab\xC3\xA9", 4), "ab\xC3\xA9");
    EXPECT_EQ(Utf8Cut("\xE2\x82\xAC", 2), "");
}
