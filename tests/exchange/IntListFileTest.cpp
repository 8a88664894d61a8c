// The interval file reader: the leading-integer rule, lines of every kind, a line beyond
// the reader's limit, files that cannot be opened or read, and the substitute raw record.
#include "exchange/IntListFile.h"

#include "exchange/AsciiImport.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Tests CIntListFile by path and by stream, from the parsing rule up. The cases for LeadingInt fix
// how one line becomes a number; the reader's cases then show that ReadInts applies this rule to
// each line and where it gives up. A failed ReadInts has several causes, told apart by HasError,
// TooMany and NotTextLine, so the cases check those as well as the returned flag. ReadFile serves
// the cases that need just the values, and starts its vector with a stray 12345 that would show up
// if ReadInts appended. The last case covers MakeEcgSamples, which takes such intervals.
std::vector<int32_t> ReadFile(const std::string& path, BOOL* ok = nullptr)
{
    CIntListFile file(path);
    EXPECT_TRUE(file.IsOpen()) << path;
    std::vector<int32_t> values { 12345 }; // emptied first
    const BOOL read = file.ReadInts(values);
    if (ok)
        *ok = read;
    return values;
}

} // namespace

TEST(LeadingInt, BlanksSignDigitsAndNothingBeyond32Bits)
{
    // A number out of range gives 0, not the nearest limit: 2147483647 is kept, 2147483648 is not.
    // The range goes by value and not by the count of digits, so a long run of leading zeros
    // before 790 does no harm.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        { "800", 800 },
        { "", 0 },
        { "abc", 0 },
        { "  -5x", -5 },
        { "+12", 12 },
        { "\t 42 43", 42 },
        { "12abc", 12 },
        { "- 5", 0 },
        { "+", 0 },
        { "0", 0 },
        { "2147483647", 2147483647 },
        { "-2147483648", INT32_MIN },
        { "2147483648", 0 },
        { "-2147483649", 0 },
        { "99999999999", 0 },
        { "00000000000000000000000790", 790 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntListFile, EveryLineGivesOneValue)
{
    TempFolder dir;
    // A line keeps its place even when it holds no number: "800\n810\n\n790\n" gives four values,
    // the third 0. The last line end opens no fifth line, yet text after it would count as one. In
    // "800\r790\n" the CR merely ends the digits, so 790 is lost.
    const struct {
        const char* name;
        std::string text;
        std::vector<int32_t> values;
    } cases[] = {
        { "numbers and an empty line", "800\n810\n\n790\n", { 800, 810, 0, 790 } },
        { "empty file", "", {} },
        { "text", "abc\n", { 0 } },
        { "sign and text", "  -5x\n", { -5 } },
        { "CRLF lines", "800\r\n810\r\n\r\n", { 800, 810, 0 } },
        { "plus sign", "+12\n", { 12 } },
        { "beyond 32 bits", "99999999999\n", { 0 } },
        { "no final line end", "800\n790", { 800, 790 } },
        { "a lone CR is no line end", "800\r790\n", { 800 } },
        { "only line ends", "\n\n", { 0, 0 } },
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("f.txt");
        WriteText(path, c.text);
        BOOL ok = FALSE;
        EXPECT_EQ(ReadFile(path, &ok), c.values) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(IntListFile, ALineCountsAsItsFirst64KiB)
{
    TempFolder dir;
    const std::string path = dir.File("long.txt");
    // A value, then a line whose digits start past the limit, then a value again: the
    // rest of a long line is skipped, never taken as lines of its own.
    const std::string longLine = "7" + std::string(200 * 1024, 'x') + "\n";
    // The blanks fill the limit exactly, so 55 is cut off and the line gives 0. If the rest of a
    // long line came back as further lines, the file would give 7, 0, 0, 0, 0, 55, 790 instead of
    // three values.
    const std::string lateDigits = std::string(CIntListFile::kMaxLineBytes, ' ') + "55\n";
    WriteText(path, longLine + lateDigits + "790\n");
    EXPECT_EQ(ReadFile(path), (std::vector<int32_t> { 7, 0, 790 }));

    CIntListFile file(path);
    std::string line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.size(), CIntListFile::kMaxLineBytes);
}

TEST(IntListFile, AFileThatCannotBeOpenedOrReadSaysWhy)
{
    TempFolder dir;
    CIntListFile missing(dir.File("missing.txt"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Error(), "No such file or directory");
    std::vector<int32_t> values;
    EXPECT_FALSE(missing.ReadInts(values));

    // Only a regular file opens: what is not one is refused at once with its reason,
    // never blocking (a FIFO without a writer) or reading for ever (a device). (A folder
    // once opened and failed at its first read.)
    UnblockingFifo fifo(dir.File("pipe.txt"));
    // The link's own name looks like a plain file's; the refusal must go by what it leads to.
    ASSERT_EQ(symlink("/dev/zero", dir.File("zero.txt").c_str()), 0);
    const struct {
        std::string path;
        const char* says;
    } refused[] = {
        { dir.Path(), "it is a folder, not a file" },
        { fifo.Path(), "it is a FIFO (named pipe), not a file" },
        { "/dev/zero", "it is a device, not a file" },
        { dir.File("zero.txt"), "it is a device, not a file" },
    };
    for (const auto& c : refused) {
        CIntListFile file(c.path);
        EXPECT_FALSE(file.IsOpen()) << c.path;
        EXPECT_EQ(file.Error(), c.says) << c.path;
        // Filled beforehand, so that an empty vector afterwards shows that ReadInts clears it even
        // when nothing was opened.
        values = { 1 };
        EXPECT_FALSE(file.ReadInts(values)) << c.path;
        EXPECT_TRUE(values.empty()) << c.path;
    }
    // Asked only after the loop, once the reader has tried the FIFO.
    EXPECT_FALSE(fifo.Blocked());
}

TEST(IntListFile, AStreamReadsAsAFileAndOneThatFailsSaysWhy)
{
    const std::string text = "812\n790\r\n\nx\n805";
    MemoryDevice device(text);
    CIntListFile in(device.In(), "intervals.txt");
    EXPECT_TRUE(in.IsOpen());
    EXPECT_EQ(in.GetFileName(), "intervals.txt");
    std::vector<int32_t> values;
    EXPECT_TRUE(in.ReadInts(values));
    EXPECT_EQ(values, (std::vector<int32_t> { 812, 790, 0, 0, 805 }));
    EXPECT_TRUE(in.Error().empty());

    // The failure comes before anything is read, or, counting bytes, after "812\n79", in the
    // middle of a number. Neither may pass for a normal end of the file.
    for (const size_t n : { size_t { 0 }, size_t { 6 } }) {
        MemoryDevice failing(text);
        failing.FailAfter(n);
        CIntListFile broken(failing.In(), "intervals.txt");
        EXPECT_FALSE(broken.ReadInts(values)) << n;
        EXPECT_EQ(broken.Error(), "input/output error") << n;
        EXPECT_TRUE(broken.HasError()) << n;
    }
}

TEST(IntListFile, ReadingStopsPastTheLargestCount)
{
    TempFolder dir;
    const std::string path = dir.File("f.txt");
    WriteText(path, "1\n2\n3\n");
    std::vector<int32_t> values;
    CIntListFile exact(path);
    // The limit is inclusive: three lines pass with a limit of 3. With 2, the third line makes
    // ReadInts fail, and the two values already read stay in the vector.
    EXPECT_TRUE(exact.ReadInts(values, 3));
    EXPECT_EQ(values.size(), 3u);
    CIntListFile over(path);
    EXPECT_FALSE(over.ReadInts(values, 2));
    EXPECT_TRUE(over.TooMany());
    EXPECT_FALSE(over.HasError());
    EXPECT_EQ(values, (std::vector<int32_t> { 1, 2 }));
}

// Besides the values: the lines that begin with a number, the others that are not
// blank with the first of them, and the first line that is not text, where reading stops.
TEST(IntListFile, TheLinesAreToldApartAndReadingStopsAtOneThatIsNotText)
{
    const struct {
        const char* name;
        // A std::string, since one case holds a NUL: its length of 13 is given because a plain
        // literal would end at the NUL, and the literal is split because "\010" would be read as
        // one octal escape.
        std::string text;
        // Line numbers here and in notText count from 1, and 0 means there is none. "- 5" counts
        // among the others, as no digit follows its sign directly.
        size_t numbers, others, firstOther;
        const char* firstOtherText;
        size_t notText;
        std::vector<int32_t> values; // read until then
    } cases[] = {
        { "numbers and blanks", "800\n \t\n+810\n-790 ms\n\n", 3, 0, 0, "", 0, { 800, 0, 810, -790, 0 } },
        { "a heading and a word", "RR\n800\n- 5\n810\n", 2, 2, 1, "RR", 0, { 0, 800, 0, 810 } },
        { "a digit beyond 32 bits is a number still", "99999999999\n", 1, 0, 0, "", 0, { 0 } },
        { "tab, form feed, vertical tab, CR, Ctrl-Z and high bytes are text", "8\t0\f0\v\r\n\xe9\xff\x1a\n", 1, 1,
            2, "\xe9\xff\x1a", 0, { 8, 0 } },
        { "a NUL", std::string("800\n8\0" "10\n790\n", 13), 1, 0, 0, "", 2, { 800 } },
        { "an escape", "800\n810\n\x1b[0m\n", 2, 0, 0, "", 3, { 800, 810 } },
        { "DEL", "\x7f\n", 0, 0, 0, "", 1, {} },
        { "a bell", "790\x07\n", 0, 0, 0, "", 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDevice device(c.text);
        CIntListFile in(device.In(), "f.txt");
        std::vector<int32_t> values;
        // The line that is not text gives no value and is not counted: "790\x07" leaves both
        // counts at 0 although it begins with a number.
        EXPECT_EQ(in.ReadInts(values), c.notText == 0);
        EXPECT_EQ(in.NotTextLine(), c.notText);
        EXPECT_EQ(values, c.values);
        EXPECT_FALSE(in.HasError());
        EXPECT_EQ(in.Lines().numbers, c.numbers);
        EXPECT_EQ(in.Lines().others, c.others);
        EXPECT_EQ(in.Lines().firstOther, c.firstOther);
        EXPECT_EQ(in.Lines().firstOtherText, c.firstOtherText);
    }
}

TEST(AsciiImport, TheSubstituteRecordHas21SamplesPerIntervalWithTheBeatFirst)
{
    // Interval i starts at sample 21 * i, so four intervals make 84 samples and 790 lands at 63.
    // The interval of 0 still takes its 21 samples; dropping it would move 790 to 42.
    const EcgSampleArray samples = MakeEcgSamples({ 800, 810, 0, 790 });
    ASSERT_EQ(samples.size(), 84u);
    const std::vector<std::pair<size_t, float>> beats = { { 0, 800.0f }, { 21, 810.0f }, { 42, 0.0f }, { 63, 790.0f } };
    for (size_t k = 0; k < samples.size(); ++k) {
        // Samples not listed in beats must hold 0, so a beat repeated or shifted within its 21
        // samples fails here.
        float beat = 0.0f;
        for (const auto& b : beats)
            if (b.first == k)
                beat = b.second;
        EXPECT_EQ(samples[k].beat, beat) << k;
        EXPECT_EQ(samples[k].value, 500.0f) << k;
        EXPECT_EQ(samples[k].state, 1) << k;
    }
}
