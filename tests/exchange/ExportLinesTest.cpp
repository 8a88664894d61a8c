// The exchange file of the export: its lines as a table (written and read back), and the
// file made anew for this user alone, read with a limit and rewritten whole.
#include "exchange/ExportLines.h"

#include "ExchangeSupport.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type and keeps the permission bits. If the call fails, the expectation records it and the zeroed
// struct gives mode 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(ExportLines, FieldsAreWrittenWithoutTheCharactersThatEndThem)
{
    // Each field ends with a semicolon, the last one too, so four fields give four separators and
    // then the line feed. A comma stays as it is, because it separates nothing.
    EXPECT_EQ(
        ExportLines::Format({ 12, "Adams, Ann", 345, "5/1/24 10:00 AM" }), "12;Adams, Ann;345;5/1/24 10:00 AM;\n");
    // Replacement goes character by character and never shortens the text: a semicolon becomes a
    // comma, and CR and LF become one blank each, so "\r\n" leaves two blanks before "Bob".
    EXPECT_EQ(ExportLines::Format({ 7, "Smith; Jr.\r\nBob", 8, "a;b\nc" }), "7;Smith, Jr.  Bob;8;a,b c;\n");
    EXPECT_EQ(ExportLines::CleanField("Ärzte;\r"), "Ärzte, ");
}

TEST(ExportLines, LinesReadBackAsATable)
{
    // A line counts when its first and third fields are plain digits from 1 to 2147483647. The
    // name and the date may be empty, a missing date reads as empty, and what follows the fourth
    // field is dropped. An unescaped semicolon in a name shifts the fields: in
    // "12;Smith;Jr;345;d;" the third is "Jr", which is no id, so the line is refused.
    const struct {
        const char* what;
        std::string line;
        bool ok;
        ExportLine read;
    } cases[] = {
        { "four fields", "12;Adams, Ann;345;5/1/24;", true, { 12, "Adams, Ann", 345, "5/1/24" } },
        { "a CR before the line feed", "12;A;345;d;\r", true, { 12, "A", 345, "d" } },
        { "no last separator", "12;A;345;d", true, { 12, "A", 345, "d" } },
        { "the date missing", "12;A;345", true, { 12, "A", 345, "" } },
        { "name and date empty", "12;;345;;", true, { 12, "", 345, "" } },
        { "more fields than four", "12;A;345;d;x;y", true, { 12, "A", 345, "d" } },
        { "leading zeros", "0012;A;0345;d;", true, { 12, "A", 345, "d" } },
        { "the largest id", "2147483647;A;1;d;", true, { 2147483647, "A", 1, "d" } },
        { "the session missing", "12;A", false, {} },
        { "only the client", "12", false, {} },
        { "client id 0", "0;A;345;d;", false, {} },
        { "session id 0", "12;A;0;d;", false, {} },
        { "a negative id", "-12;A;345;d;", false, {} },
        { "a sign", "+12;A;345;d;", false, {} },
        { "letters", "12a;A;345;d;", false, {} },
        { "blanks", " 12;A;345;d;", false, {} },
        { "a decimal point", "12;A;34.5;d;", false, {} },
        { "beyond 32 bits", "2147483648;A;345;d;", false, {} },
        { "a name taken for the session", "12;Smith;Jr;345;d;", false, {} },
        { "nothing", ";;;;", false, {} },
    };
    for (const auto& c : cases) {
        // The old values make both outcomes visible: a good line has to overwrite all four fields,
        // so a missing date ends as "" and not "old", while a refused line may change none.
        ExportLine read { 99, "old", 99, "old" };
        EXPECT_EQ(ExportLines::Parse(c.line, read), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(read, c.read) << c.what;
        else
            EXPECT_EQ(read, (ExportLine { 99, "old", 99, "old" })) << c.what << ": left as it was";
    }

    // A whole file: LF and CRLF lines, empty lines passed over, the rest counted.
    int rejected = -1;
    // Two lines are refused here: "x;C;30;d3;" for its client id and "3;;;" for its empty session.
    // The line holding only a CR counts as empty, not as refused, and the last line needs no line
    // feed.
    const std::vector<ExportLine> lines
        = ExportLines::ParseAll("1;A;10;d1;\n2;B;20;d2;\r\n\r\n\nx;C;30;d3;\n3;;;\n4;D;40;d4;", rejected);
    EXPECT_EQ(lines, (std::vector<ExportLine> { { 1, "A", 10, "d1" }, { 2, "B", 20, "d2" }, { 4, "D", 40, "d4" } }));
    EXPECT_EQ(rejected, 2);
    EXPECT_TRUE(ExportLines::ParseAll("", rejected).empty());
    // The count is set anew by each call, not added to: the 2 from the call before is gone even
    // though there was nothing to read.
    EXPECT_EQ(rejected, 0);

    // What is written reads back the same, the cleaned texts included.
    const ExportLine line { 5, "O'Neil; Pat\n", 6, "1;2" };
    // Cleaning cannot be undone. The semicolon comes back as a comma and the line feed as a blank,
    // so the round trip matches the cleaned texts and not the original ones.
    EXPECT_EQ(ExportLines::ParseAll(ExportLines::Format(line), rejected),
        (std::vector<ExportLine> { { 5, "O'Neil, Pat ", 6, "1,2" } }));
}

TEST(ExchangeFile, MadeAnewForThisUserAloneNeverThroughALink)
{
    TempFolder dir;
    const std::string path = dir.File(ExportLines::kFileName);

    // An old file, readable by all, is replaced by a new one of mode 0600.
    WriteText(path, "old text of another export\n");
    // Set explicitly because the mode of a freshly written file depends on the umask. With 0644
    // certain, the 0600 found below cannot have been taken over from the old file.
    chmod(path.c_str(), 0644);
    {
        CExchangeFile file;
        ASSERT_TRUE(file.Create(path)) << file.Error();
        EXPECT_TRUE(file.Write("1;A;2;d;\n"));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadText(path), "1;A;2;d;\n");
    EXPECT_EQ(ModeOf(path), 0600u);

    // A link in its place goes; the file it pointed to is not touched.
    WriteText(dir.File("target"), "keep");
    // The name has to be free first, since symlink fails when its path already exists.
    unlink(path.c_str());
    ASSERT_EQ(symlink(dir.File("target").c_str(), path.c_str()), 0);
    {
        CExchangeFile file;
        ASSERT_TRUE(file.Create(path)) << file.Error();
        EXPECT_TRUE(file.Write("x"));
    }
    EXPECT_EQ(ReadText(dir.File("target")), "keep");
    struct stat st { };
    // stat would follow a link and find a regular file behind it; lstat shows that the path itself
    // is now a regular file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // What cannot be made says which file and why; nothing is written.
    unlink(path.c_str());
    // A directory under the file's name cannot be replaced like an old file or a link, so Create
    // has to fail.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    CExchangeFile file;
    EXPECT_FALSE(file.Create(path));
    EXPECT_NE(file.Error().find(path), std::string::npos) << file.Error();
    EXPECT_NE(file.Error().find("Is a directory"), std::string::npos) << file.Error();
    // After a failed Create there is no open file, and Write reports failure instead of passing
    // silently.
    EXPECT_FALSE(file.Write("x"));
    rmdir(path.c_str());
    CExchangeFile nowhere;
    EXPECT_FALSE(nowhere.Create(dir.File("missing/folder/exp.$$$")));
    EXPECT_NE(nowhere.Error().find("No such file or directory"), std::string::npos) << nowhere.Error();
}

TEST(ExchangeFile, ReadWithALimitAndRewrittenWhole)
{
    TempFolder dir;
    const std::string path = dir.File(ExportLines::kFileName);
    std::string text;
    CExchangeFile file;
    EXPECT_FALSE(file.ReadFile(path, text));
    // Bound once and read after later calls, so the checks below rely on Error() returning a
    // reference to a string that the object keeps and updates.
    const std::string& error = file.Error();
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    const std::vector<ExportLine> lines { { 1, "A; a", 10, "d1" }, { 2, "B", 20, "d2" } };
    ASSERT_TRUE(file.RewriteFile(path, lines)) << error;
    EXPECT_EQ(ModeOf(path), 0600u);
    ASSERT_TRUE(file.ReadFile(path, text)) << error;
    EXPECT_EQ(text, "1;A, a;10;d1;\n2;B;20;d2;\n");
    // An empty list still makes a file, one of zero length, which then reads successfully as an
    // empty text.
    ASSERT_TRUE(file.RewriteFile(path, {}));
    ASSERT_TRUE(file.ReadFile(path, text));
    EXPECT_EQ(text, "");

    // A file larger than any offer is refused unread.
    {
        // One byte above the limit is the smallest size that has to be refused.
        std::string big(ExportLines::kMaxFileBytes + 1, 'x');
        WriteText(path, big);
    }
    EXPECT_FALSE(file.ReadFile(path, text));
    EXPECT_TRUE(text.empty());
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // A rewrite into a folder that cannot take it leaves no temporary and says why.
    EXPECT_FALSE(file.RewriteFile(dir.File("none/exp.$$$"), lines));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(ExchangeFile, StreamsReadAndWriteTheLinesAndAFailureHalfWaySaysWhyAndKeepsTheOldFile)
{
    const std::vector<ExportLine> lines { { 1, "A; a", 10, "d1" }, { 2, "B", 20, "d2" } };
    const std::string text = "1;A, a;10;d1;\n2;B;20;d2;\n";
    MemoryDevice written;
    CExchangeFile file;
    const std::string& error = file.Error();
    std::string read;
    // The name passed beside the stream is the one that opens the error messages below.
    ASSERT_TRUE(file.WriteLines(written.Out(), "exp.$$$", lines)) << error;
    EXPECT_EQ(written.Bytes(), text);
    MemoryDevice source(text);
    ASSERT_TRUE(file.Read(source.In(), "exp.$$$", read)) << error;
    EXPECT_EQ(read, text);

    MemoryDevice failingOut;
    failingOut.FailAfter(10);
    EXPECT_FALSE(file.WriteLines(failingOut.Out(), "exp.$$$", lines));
    EXPECT_EQ(error, "exp.$$$: cannot be written: input/output error");
    MemoryDevice failingIn(text);
    failingIn.FailAfter(10);
    EXPECT_FALSE(file.Read(failingIn.In(), "exp.$$$", read));
    EXPECT_EQ(error, "exp.$$$: cannot be read: input/output error");
    // The string still held the whole text of the successful read, so this shows that a failed
    // read clears it and leaves neither the old text nor a partial one.
    EXPECT_TRUE(read.empty());

    TempFolder dir;
    const std::string path = dir.File(ExportLines::kFileName);
    WriteText(path, "old\n");
    // The two lines take 25 bytes, more than the limit of 10, so the write breaks off with EFBIG.
    // The lambda joins both checks into one bool, which comes back as 1.
    EXPECT_EQ(ExchangeTest::WithFileSizeLimit(10,
                  [&] {
                      CExchangeFile exchange;
                      return !exchange.RewriteFile(path, lines)
                          && exchange.Error() == path + ": cannot be written: " + std::strerror(EFBIG);
                  }),
        1);
    EXPECT_EQ(ReadText(path), "old\n");
    // The old file is replaced only after a complete write. A temporary left behind by the failed
    // attempt would show up here as a second entry.
    EXPECT_EQ(ExchangeTest::Entries(dir.Path()), (std::set<std::string> { ExportLines::kFileName }));
}
