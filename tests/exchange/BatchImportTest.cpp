// The batch import: the format as a table of files, the clients of the subjects, the
// stored sessions and trial rows, the folder listing, and a refused write.
#include "exchange/BatchImport.h"

#include "../database/DbFixture.h"
#include "analysis/TrialData.h"
#include "database/ClientRecord.h"
#include "database/PrimDataSet.h"
#include "database/QuestionnaireData.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "support/MemoryDevice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Runs the lines through a parser of its own and returns the records in the order delivered.
// Finish must follow the last Feed: the last record has no later [Params] line to end it. The
// default of SIZE_MAX puts the limit on values out of reach, so just the test of that limit passes
// one.
std::vector<BatchRecord> Parse(const std::vector<std::string>& lines, size_t maxValues = SIZE_MAX)
{
    std::vector<BatchRecord> records;
    // The handler gets a reference, so the record is copied into the list and can be compared
    // after the parser is gone.
    CBatchParser parser([&](const BatchRecord& r) { records.push_back(r); }, maxValues);
    for (const std::string& line : lines)
        parser.Feed(line);
    parser.Finish();
    return records;
}

// Midnight of the day, so the value is a whole number of days and can be compared exactly through
// m_dt.
COleDateTime Date(int y, int m, int d)
{
    return COleDateTime(y, m, d, 0, 0, 0);
}

// Day number 0, the value the parser gives for a date that is absent or unreadable.
const COleDateTime kZeroDate(0.0);

} // namespace

TEST(BatchParser, TheFormatAsATable)
{
    // Entry i of subjects, dates and values describes record i, so the three lists of a case must
    // be of one length. The key "File for Horse" fills positions 0 to 13 and the number is read
    // from position 15: "File for Horse 12" gives 12, while in "File for Horse7" the 7 stands at
    // 14, is passed over, and leaves 0.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<int> subjects;
        std::vector<COleDateTime> dates;
        std::vector<std::vector<int32_t>> values;
    } cases[] = {
        { "subject number after the key and one character", { "File for Horse 12", "[HRData]", "800" }, { 12 },
            { kZeroDate }, { { 800 } } },
        { "no character between key and number", { "File for Horse7", "[HRData]", "800" }, { 0 }, { kZeroDate },
            { { 800 } } },
        { "the key alone", { "File for Horse", "[HRData]", "800" }, { 0 }, { kZeroDate }, { { 800 } } },
        { "eight digits of date", { "File for Horse 1", "Date=20030115", "[HRData]", "800" }, { 1 },
            { Date(2003, 1, 15) }, { { 800 } } },
        { "a year alone gives the zero date", { "File for Horse 1", "Date=2003", "[HRData]", "800" }, { 1 },
            { kZeroDate }, { { 800 } } },
        { "month 13 gives the zero date", { "File for Horse 1", "Date=20031315", "[HRData]", "800" }, { 1 },
            { kZeroDate }, { { 800 } } },
        { "letters give the zero date", { "File for Horse 1", "Date=abcdefgh", "[HRData]", "800" }, { 1 },
            { kZeroDate }, { { 800 } } },
        { "value lines", { "File for Horse 1", "[HRData]", "800", "", "abc", "0", "-750", " 790" }, { 1 },
            { kZeroDate }, { { 800, -750, 790 } } },
        { "values before [HRData] are ignored", { "File for Horse 1", "800", "[HRData]", "810" }, { 1 }, { kZeroDate },
            { { 810 } } },
        { "no subject: nothing", { "[HRData]", "800" }, {}, {}, {} },
        { "two subjects, the date carried over",
            { "[Params]", "File for Horse 3", "Date=20040201", "[HRData]", "800", "810", "[Params]", "File for Horse 4",
                "[HRData]", "900" },
            { 3, 4 }, { Date(2004, 2, 1), Date(2004, 2, 1) }, { { 800, 810 }, { 900 } } },
        // Another subject's beats never carry over.
        { "a record without its own [HRData] has no values",
            { "File for Horse 3", "[HRData]", "800", "[Params]", "File for Horse 4", "900" }, { 3, 4 },
            { kZeroDate, kZeroDate }, { { 800 }, {} } },
        { "keys anywhere in the line, the first of the four decides",
            { "x File for Horse 5 Date=20010101", "y [HRData] z", "700", "-- [Params] [HRData]", "701" }, { 0 },
            { kZeroDate }, { { 700 } } },
    };
    // In the last case two characters before the key push its final "e" to position 15, so the
    // subject reads as 0. The Date= on that same line is not taken, and "-- [Params] [HRData]"
    // acts as [Params] alone: the record ends there and 701 is dropped.
    for (const auto& c : cases) {
        const std::vector<BatchRecord> records = Parse(c.lines);
        // Has to stop the test on a mismatch, since the loop below indexes the expected lists by
        // the number of records parsed.
        ASSERT_EQ(records.size(), c.subjects.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].nSubject, c.subjects[i]) << c.name;
            EXPECT_EQ(records[i].Date.m_dt, c.dates[i].m_dt) << c.name;
            EXPECT_EQ(records[i].Intervals, c.values[i]) << c.name;
            EXPECT_FALSE(records[i].bTooLong) << c.name;
        }
    }
}

TEST(BatchParser, FixedPositionsAreReadInsideTheLineOnly)
{
    // The positions count from the start of the line, wherever the key stands: a short
    // line gives 0 and the zero date.
    EXPECT_EQ(CBatchParser::SubjectOf("File for Horse"), 0);
    EXPECT_EQ(CBatchParser::SubjectOf("File for Horse 9"), 9);
    // Two leading blanks shift the key, so the text from position 15 is "e 12", which is no
    // number.
    EXPECT_EQ(CBatchParser::SubjectOf("  File for Horse 12"), 0);
    EXPECT_EQ(CBatchParser::DateOf("Date=").m_dt, 0.0);
    // Six digits hold a year and a month but no day, so no date can be made.
    EXPECT_EQ(CBatchParser::DateOf("Date=200301").m_dt, 0.0);
    // A seventh digit is enough: it is read as day 1 of January 2003.
    EXPECT_EQ(CBatchParser::DateOf("Date=2003011").m_dt, Date(2003, 1, 1).m_dt);
}

// With a limit of 2, the third value of the first record is not stored but sets bTooLong, and the
// two before it stay. The second record shows that the mark and the count start afresh with the
// next subject.
TEST(BatchParser, ARecordBeyondTheLargestCountIsMarked)
{
    const std::vector<BatchRecord> records
        = Parse({ "File for Horse 1", "[HRData]", "1", "2", "3", "[Params]", "File for Horse 2", "[HRData]", "4" }, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].bTooLong);
    EXPECT_EQ(records[0].Intervals.size(), 2u);
    EXPECT_FALSE(records[1].bTooLong);
}

// Gives each test an open database with one protocol and a folder for its import files.
// ImportFolder runs listing and import together; tests that need the notices, the handler's
// separate calls or a stream use CBatchImport directly.
class BatchImportTest : public DbTest {
protected:
    BatchImportTest() { protocol = NewProtocol("Batch"); }

    // The name is taken relative to the test's own folder, the one ImportFolder lists.
    void WriteFile(const std::string& name, const std::string& text) { WriteText(dir.File(name), text); }

    // The whole command on the working folder.
    BOOL ImportFolder(std::vector<ImportRecordItem>* stored = nullptr)
    {
        // The handler is called once for a file with stored records, so the items are appended:
        // replacing them would leave those of the last file alone.
        CBatchImport batch(*db, [&](const std::vector<ImportRecordItem>& s) {
            if (stored)
                stored->insert(stored->end(), s.begin(), s.end());
        });
        std::vector<ImportRecordItem> files;
        CNoProgress progress;
        // A failed listing skips the import, and the result is then FALSE with the listing's
        // error.
        const BOOL ok = batch.ListFiles(dir.Path(), protocol, files) && batch.ImportFiles(dir.Path(), files, progress);
        // Copied out because the batch ends with this method, while the tests read the reason
        // afterwards.
        error = batch.Error();
        return ok;
    }

    // A client that is not found fails the test but does not stop it, as a method returning a
    // value cannot use ASSERT; the comparisons that follow then run on a record that was not
    // filled.
    CClientRecord ClientOf(int id)
    {
        CClientRecord r;
        EXPECT_TRUE(db->GetClient(id, &r));
        return r;
    }

    int protocol = 0;
    // Holds the reason of the latest ImportFolder call; tests that use a CBatchImport of their own
    // read its Error instead.
    std::string error;
};

// The alias is the first seven characters of the file's stem followed by the subject number:
// "Horse01day2" with 12 gives "Horse01" and "12", so "Horse0112". What follows the seventh
// character, here the day, does not tell subjects apart.
TEST_F(BatchImportTest, SubjectsBecomeClientsFoundAgainByAlias)
{
    CBatchImport batch(*db);
    const int client = batch.FindOrAddClient("Horse01day2", 12);
    ASSERT_NE(client, 0);
    const CClientRecord r = ClientOf(client);
    EXPECT_EQ(r.ClientId, "Horse0112");
    EXPECT_EQ(r.FirstName, "12");
    EXPECT_EQ(r.LastName, "Horse01");
    // The files hold no birthday, so a new client gets this fixed one.
    EXPECT_EQ(r.Birthday.m_dt, Date(1960, 7, 7).m_dt);
    EXPECT_EQ(r.Sex, 0);
    EXPECT_EQ(r.Marital, 0);
    // A second file of the same subject.
    EXPECT_EQ(batch.FindOrAddClient("Horse01day3", 12), client);
    EXPECT_EQ(Count("Client"), 1);
    // The number 0 of "File for Horse7".
    EXPECT_EQ(ClientOf(batch.FindOrAddClient("Horse01day3", 0)).ClientId, "Horse010");
    // Seven characters, not seven bytes.
    const CClientRecord u = ClientOf(batch.FindOrAddClient("Ärztinnen", 3));
    EXPECT_EQ(u.LastName, "Ärztinn");
    EXPECT_EQ(u.ClientId, "Ärztinn3");
    // A stem that looks like SQL is only a name.
    const CClientRecord q = ClientOf(batch.FindOrAddClient("x' OR '1'='1", 1));
    EXPECT_EQ(q.ClientId, "x' OR '1");
    // The four are Horse0112, Horse010, Ärztinn3 and the quoted name; the repeated lookup of
    // subject 12 added none.
    EXPECT_EQ(Count("Client"), 4);
}

// A client of the subject's alias (the letter case of A to Z aside), made by hand with
// other names and birthday, is the subject's: its sessions come to it, its record stays.
TEST_F(BatchImportTest, AStoredClientOfTheSubjectsAliasTakesItsSessionsWhateverItsNames)
{
    CClientRecord stored;
    stored.ClientId = "SMITH011";
    stored.FirstName = "John";
    stored.LastName = "Smith";
    stored.Birthday.SetDate(1970, 3, 4);
    const int smith = db->AddClient(0, &stored);
    ASSERT_NE(smith, 0);
    // Subject 1 gives the alias "Smith011", which matches the stored "SMITH011" without regard to
    // case. Subject 2 gives "Smith012", which nobody has, so a client is added.
    WriteFile("Smith01.txt", "File for Horse 1\n[HRData]\n800\n[Params]\nFile for Horse 2\n[HRData]\n810\n");
    WriteFile("Smith01day2.txt", "File for Horse 1\nDate=20040201\n[HRData]\n820\n");
    std::vector<ImportRecordItem> imported;
    ASSERT_TRUE(ImportFolder(&imported)) << error;
    // Two records come from Smith01.txt and one from Smith01day2.txt; the indexes below rely on
    // the files being imported in that order.
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[0].ClientRecID, smith);
    EXPECT_NE(imported[1].ClientRecID, smith) << "subject 2 is another client";
    EXPECT_EQ(imported[2].ClientRecID, smith);
    EXPECT_EQ(Count("Client"), 2);
    EXPECT_EQ(Count("Session", "ClientRecID = " + std::to_string(smith)), 2);
    const CClientRecord r = ClientOf(smith);
    EXPECT_EQ(r.ClientId, "SMITH011");
    EXPECT_EQ(r.FirstName, "John");
    EXPECT_EQ(r.LastName, "Smith");
    EXPECT_EQ(BirthdayToText(r.Birthday), "1970-03-04");
}

TEST_F(BatchImportTest, RecordsBecomeSessionsWithTheirFirstTrial)
{
    // The second record has no Date= line and takes that of the first. The blank line, "abc" and 0
    // yield no interval, while the negative value is kept with its sign.
    WriteFile("Horse01.txt",
        "[Params]\nFile for Horse 3\nDate=20040201\n[HRData]\n800\n\nabc\n0\n-750\n 790\n"
        "[Params]\nFile for Horse 4\n[HRData]\n900\n");
    // Lines ending in CR LF must read like the others. With no date of its own this file gets the
    // zero date, which shows that the date of Horse01.txt does not pass into the next file.
    WriteFile("Pony.txt", "File for Horse 1\r\n[HRData]\r\n700\r\n");
    std::vector<ImportRecordItem> stored;
    ASSERT_TRUE(ImportFolder(&stored)) << error;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].strStem, "Horse01");
    EXPECT_EQ(stored[2].strStem, "Pony");
    EXPECT_EQ(ClientOf(stored[0].ClientRecID).ClientId, "Horse013");
    EXPECT_EQ(ClientOf(stored[1].ClientRecID).ClientId, "Horse014");
    EXPECT_EQ(ClientOf(stored[2].ClientRecID).ClientId, "Pony1");

    // The times are the sums of the intervals in seconds with the sign turned: 800 - 750 + 790 =
    // 840 ms gives -0.84. The check turns fDuration in the same way, so the stored duration is
    // 0.84, and the negative interval lowers it.
    const struct {
        std::vector<float> intervals;
        COleDateTime date;
        float time;
    } expected[] = {
        { { 800, -750, 790 }, Date(2004, 2, 1), -0.84f },
        { { 900 }, Date(2004, 2, 1), -0.9f },
        { { 700 }, kZeroDate, -0.7f },
    };
    for (size_t i = 0; i < stored.size(); ++i) {
        const ImportRecordItem& s = stored[i];
        EXPECT_EQ(s.ProtocolRecID, protocol);
        CSessionRecord session;
        ASSERT_TRUE(db->GetSession(s.ClientRecID, protocol, s.SessionRecID, &session, theApp.Questionnaire.get()));
        EXPECT_EQ(session.DateCreated.m_dt, expected[i].date.m_dt) << i;
        // The number goes into the SQL as text with six decimals, which loses nothing here because
        // the dates are whole days.
        EXPECT_EQ(Count("Session",
                      "SessionRecID = " + std::to_string(s.SessionRecID)
                          + " AND \"Date Updated\" = " + std::to_string(expected[i].date.m_dt)),
            1)
            << "not kept open";
        std::vector<CTrialData> trials;
        TrialRowState read;
        ASSERT_TRUE(db->LoadExportTrials(s.ClientRecID, s.SessionRecID, trials, read));
        ASSERT_EQ(trials.size(), 1u);
        EXPECT_EQ(trials[0].nTrial, 0);
        EXPECT_EQ(std::vector<float>(trials[0].Ibi.begin(), trials[0].Ibi.end()), expected[i].intervals) << i;
        EXPECT_EQ(trials[0].Start.m_dt, expected[i].date.m_dt) << i;
        EXPECT_FLOAT_EQ(-trials[0].fDuration, expected[i].time) << i;
    }
}

// The first 800 has no subject and makes neither client nor session. Subject 5 has just 0 and
// "abc", and subject 6 has no [HRData] before its 900, so both end without values. Their clients
// are looked up or added all the same, hence two clients and no session; the import still
// succeeds.
TEST_F(BatchImportTest, RecordsWithoutSubjectOrValuesAreDroppedButTheirClientStays)
{
    WriteFile(
        "Drop.txt", "[HRData]\n800\n[Params]\nFile for Horse 5\n[HRData]\n0\nabc\n[Params]\nFile for Horse 6\n900\n");
    std::vector<ImportRecordItem> stored;
    ASSERT_TRUE(ImportFolder(&stored)) << error;
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(Count("Session"), 0);
    EXPECT_EQ(Count("Primary Data"), 0);
    EXPECT_EQ(Count("Client"), 2);
}

TEST_F(BatchImportTest, ImportedSessionsTakeNoQuestionnaireAnswersAndTheOnesInHandStay)
{
    // Values that differ from an unanswered questionnaire (-1 and empty text), so that an import
    // writing to the shared object, or storing from it, would show.
    theApp.Questionnaire->InitialAnswers[0] = 4;
    SetQuestionnaireText(theApp.Questionnaire->Ans1, "from the session in hand");
    WriteFile("Q.txt", "File for Horse 1\n[HRData]\n800\n");
    std::vector<ImportRecordItem> stored;
    ASSERT_TRUE(ImportFolder(&stored)) << error;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], 4);
    EXPECT_EQ(QuestionnaireText(theApp.Questionnaire->Ans1), "from the session in hand");
    // Loads the imported session's answers over those in hand, so it must come after the two
    // checks above.
    db->LoadQuestionnaire(stored[0].ClientRecID, stored[0].SessionRecID, protocol, theApp.Questionnaire.get());
    EXPECT_EQ(theApp.Questionnaire->InitialAnswers[0], -1);
    EXPECT_EQ(QuestionnaireText(theApp.Questionnaire->Ans1), "");
}

TEST_F(BatchImportTest, OnlyRegularFilesEndingInTxtDirectlyInTheFolderEachOnce)
{
    const std::string folder = dir.File("batch");
    // A folder whose name ends in .txt, to show that the name alone does not make it a file to
    // import.
    std::filesystem::create_directories(folder + "/x.txt");
    // Of these, a.txt and c.txt are taken: the ending is compared with its letter case, and it
    // must be the end of the name.
    for (const char* name : { "a.txt", "b.TXT", "notes.txt2", "c.txt", "c.txt.bak" })
        WriteText(folder + "/" + name, "File for Horse 1\n[HRData]\n800\n");
    WriteText(dir.File("parent.txt"), "File for Horse 9\n[HRData]\n800\n");
    const std::string before = Files::WorkingFolder();

    CBatchImport batch(*db);
    std::vector<ImportRecordItem> files;
    ASSERT_TRUE(batch.ListFiles(folder, protocol, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].strStem, "a");
    EXPECT_EQ(files[1].strStem, "c");
    for (const ImportRecordItem& f : files) {
        EXPECT_EQ(f.ProtocolRecID, protocol);
        // The listing fills in the stem and the protocol; client and session stay 0 at this stage
        // because no record has been read.
        EXPECT_EQ(f.ClientRecID, 0);
        EXPECT_EQ(f.SessionRecID, 0);
    }
    CNoProgress progress;
    ASSERT_TRUE(batch.ImportFiles(folder, files, progress)) << batch.Error();
    EXPECT_EQ(Count("Session"), 2);
    // A record from the parent folder's file would have made the alias "parent9", its six-letter
    // stem and subject 9.
    EXPECT_EQ(Count("Client", "ClientId = 'parent9'"), 0);
    EXPECT_EQ(Files::WorkingFolder(), before);

    EXPECT_FALSE(batch.ListFiles(dir.File("none"), protocol, files));
    EXPECT_NE(batch.Error().find(dir.File("none")), std::string::npos) << batch.Error();
}

// Files it cannot read are named with their reason, and only a file with records stored
// has a results step; the import goes on with the files after them.
TEST_F(BatchImportTest, FilesItCannotReadAreNamedWithTheirReasonAndHaveNoResults)
{
    std::string random(64 * 1024, '\0');
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteFile("a.txt", "File for Horse 1\n[HRData]\n800\n");
    WriteFile("bin.txt", random);
    WriteFile("empty.txt", "");
    WriteFile("late.txt", std::string("File for Horse 6\n[HRData]\n800\n[Params]\nFile for Horse 7\n[HRData]\n8\0" "00\n", 70));
    WriteFile("notes.txt", "shopping list\nmilk\n");
    WriteFile("novalues.txt", "File for Horse 5\n[HRData]\n0\n");
    WriteFile("z.txt", "File for Horse 2\n[HRData]\n810\n");
    // One entry for each call of the handler, so that the number of calls can be checked as well
    // as the items.
    std::vector<std::vector<ImportRecordItem>> results;
    CBatchImport batch(*db, [&](const std::vector<ImportRecordItem>& s) { results.push_back(s); });
    std::vector<ImportRecordItem> files;
    CNoProgress progress;
    ASSERT_TRUE(batch.ListFiles(dir.Path(), protocol, files));
    // Unreadable files do not make the import fail: it returns success and leaves the reasons in
    // Notices, in the order of the files.
    ASSERT_TRUE(batch.ImportFiles(dir.Path(), files, progress)) << batch.Error();
    ASSERT_EQ(results.size(), 3u) << "a, late and z";
    EXPECT_EQ(results[0].front().strStem, "a");
    EXPECT_EQ(results[1].size(), 1u);
    EXPECT_EQ(results[1].front().strStem, "late");
    EXPECT_EQ(results[2].front().strStem, "z");
    EXPECT_EQ(Count("Session"), 3);
    const std::string nothing = " Nothing of it was imported.";
    const std::vector<std::string> told {
        "The file " + dir.File("bin.txt") + " is not a text file: its line 1 holds characters no text holds." + nothing,
        "The file " + dir.File("empty.txt") + " holds no record: no line names a subject (\"File for Horse\")."
            + nothing,
        "The file " + dir.File("late.txt")
            + " is not a text file: its line 7 holds characters no text holds. Only its records before that line "
              "are stored.",
        "The file " + dir.File("notes.txt") + " holds no record: no line names a subject (\"File for Horse\")."
            + nothing,
        "The file " + dir.File("novalues.txt") + " holds no record with intervals (lines after \"[HRData]\")."
            + nothing,
    };
    EXPECT_EQ(batch.Notices(), told);
    EXPECT_TRUE(prompt.Done()) << "nothing shown: the dialog says it";
}

TEST_F(BatchImportTest, ARefusedTrialRowLeavesNoSessionWithoutItAndEndsTheCommand)
{
    WriteFile("a.txt", "File for Horse 1\n[HRData]\n800\n");
    // The trigger lets the first trial row in, as the table is then empty, and refuses inserts
    // from then on. It is temporary and so belongs to this connection, the one the import writes
    // through. Subject 2 is therefore refused, and subject 3 and c.txt are not reached.
    WriteFile("b.txt", "File for Horse 2\n[HRData]\n800\n[Params]\nFile for Horse 3\n[HRData]\n900\n");
    WriteFile("c.txt", "File for Horse 4\n[HRData]\n800\n");
    // The second trial row is refused: a.txt stays stored, b.txt's record is gone whole.
    ASSERT_TRUE(db->dbDVX->Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"Primary Data\" "
                                "WHEN (SELECT count(*) FROM \"Primary Data\") >= 1 "
                                "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    std::vector<ImportRecordItem> stored;
    EXPECT_FALSE(ImportFolder(&stored));
    EXPECT_NE(error.find("b.txt"), std::string::npos) << error;
    EXPECT_NE(error.find("refused by test"), std::string::npos) << error;
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(Count("Session"), 1);
    EXPECT_EQ(Count("Primary Data"), 1);
    // A session is stored before its trial row is known to succeed, so a refusal must take the
    // session back too.
    EXPECT_EQ(Count("Session", "SessionRecID NOT IN (SELECT SessionRecID FROM \"Primary Data\")"), 0);
    EXPECT_EQ(Count("Client", "ClientId = 'c4'"), 0) << "the command ended at b.txt";
    EXPECT_TRUE(prompt.Done());
}

TEST_F(BatchImportTest, AStreamThatFailsHalfWayKeepsTheRecordsBeforeAndSaysWhy)
{
    std::string text = "File for Horse 1\n[HRData]\n";
    for (int i = 0; i < 1000; ++i)
        text += "800\n";
    text += "[Params]\nFile for Horse 2\n[HRData]\n";
    for (int i = 0; i < 50000; ++i)
        text += "700\n";
    // Client and session are 0 as in a fresh listing. ImportFile takes the stream and the shown
    // name separately, which lets the test supply a failing device instead of a file.
    const ImportRecordItem file { 0, protocol, 0, "Horse" };
    {
        // The same text first goes through whole, giving two sessions, so the later difference can
        // come from the failure alone.
        MemoryDevice whole(text);
        CBatchImport batch(*db);
        ASSERT_TRUE(batch.ImportFile(whole.In(), "Horse.txt", file)) << batch.Error();
        EXPECT_EQ(Count("Session"), 2);
    }
    MemoryDevice failing(text);
    // The first record ends near byte 4,000 of about 204,000, so half the text lies well inside
    // the second one. Values already read for it must not be stored as if it were complete.
    failing.FailAfter(text.size() / 2);
    CBatchImport batch(*db);
    EXPECT_FALSE(batch.ImportFile(failing.In(), "Horse.txt", file));
    EXPECT_EQ(batch.Error(),
        "File ERROR: Horse.txt\n\ninput/output error. The import ended there; the records before it are stored.");
    // Two sessions from the whole stream and one from the failing stream.
    EXPECT_EQ(Count("Session"), 3) << "the first record is stored, the one cut off is not";
}

TEST_F(BatchImportTest, ARecordTooLongForTheDatabaseIsRefusedNamingTheFile)
{
    // Lowers the largest string, blob or row, in bytes, that this connection accepts, so a modest
    // record goes over it. The limit holds for the connection, hence it is set on the handle the
    // import uses.
    sqlite3_limit(db->dbDVX->Handle(), SQLITE_LIMIT_LENGTH, 4096);
    std::string values;
    for (int i = 0; i < 1000; ++i)
        values += "800\n";
    WriteFile("long.txt", "File for Horse 1\n[HRData]\n" + values);
    EXPECT_FALSE(ImportFolder());
    EXPECT_NE(error.find("long.txt"), std::string::npos) << error;
    // The refused record leaves neither its session nor a trial row behind.
    EXPECT_EQ(Count("Session"), 0);
    EXPECT_EQ(Count("Primary Data"), 0);
}
