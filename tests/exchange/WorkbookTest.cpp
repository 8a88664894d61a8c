// The spreadsheet export on libxlsxwriter: each workbook is opened back (unzip and its XML).
// The layout's edge cases as a table, the column letters, the files it refuses to write or
// to replace, the whole worksheet XML of a fixture and every cell of another, a disk that
// fills while the workbook is written, and a worksheet for each of many clients.
//
// To regenerate the golden files after an intended change of the layout:
//   ZEL_REGENERATE_GOLDEN=1 build/test/tests/test_exchange --gtest_filter='SpreadsheetExport.*Golden*'
// and look at the difference before committing it.
#include "exchange/Workbook.h"

#include "ExchangeSupport.h"
#include "context/Records.h"
#include "exchange/ExcelExportCmplx.h"
#include "exchange/ExportRecords.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/Xlsx.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the export asked and said.
struct PromptLog {
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> errors;
    bool replace = false;

    ExportPrompts Prompts()
    {
        ExportPrompts p;
        p.askReplace = [this](const std::string& text) {
            asked.push_back(text);
            return replace;
        };
        return p;
    }
    // What the exporter leaves its caller to tell.
    void Told(const CExcelExportCmplx& exporter)
    {
        if (exporter.HasError())
            errors.push_back({ exporter.Error(), exporter.ErrorCaption() });
    }
};

// A batch-like client: one caption "Name", and `trials` trials of "T" (trial number) and
// "HRT" (60 + the number).
ExportRecordData Client(const std::string& name, int trials)
{
    ExportRecordData r;
    r.captions = { "Name" };
    r.values = { name };
    for (int j = 1; j <= trials; ++j)
        r.trials.push_back({ { "T", "HRT" }, { std::to_string(j), std::to_string(60 + j) }, {} });
    return r;
}

BOOL Export(const std::string& name, const std::vector<ExportRecordData>& data, PromptLog& log, bool intervals = false)
{
    CExcelExportCmplx exporter(log.Prompts());
    exporter.bIntervals = intervals;
    const CExportRecordView view(data);
    const BOOL written = exporter.Export(name, view.Records(), view.Count());
    if (!written)
        log.Told(exporter);
    return written;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SpreadsheetExport, LayoutOfTheRecordsAsATable)
{
    TempFolder dir;
    PromptLog log;

    // 1 and 3 trials: two worksheets; the client's caption and value in A1 and B1, the
    // trials in B, C, D from row 3 with their captions in column A.
    ASSERT_TRUE(Export("two", { Client("Ann", 1), Client("Bob", 3) }, log));
    const std::string two = dir.File("two.xlsx");
    EXPECT_EQ(XlsxSheetNames(two), (std::vector<std::string> { "Client 1", "Client 2" }));
    EXPECT_EQ(XlsxCells(two, 1),
        (std::map<std::string, std::string> {
            { "A1", "Name" }, { "B1", "Ann" }, { "A3", "T" }, { "A4", "HRT" }, { "B3", "1" }, { "B4", "61" } }));
    EXPECT_EQ(XlsxCells(two, 2),
        (std::map<std::string, std::string> { { "A1", "Name" }, { "B1", "Bob" }, { "A3", "T" }, { "A4", "HRT" },
            { "B3", "1" }, { "B4", "61" }, { "C3", "2" }, { "C4", "62" }, { "D3", "3" }, { "D4", "63" } }));

    // 27 trials reach Z, AA and AB; the captions stay in column A.
    ASSERT_TRUE(Export("many", { Client("Cy", 27) }, log));
    const auto many = XlsxCells(dir.File("many.xlsx"), 1);
    const std::pair<const char*, const char*> columns[] = { { "B3", "1" }, { "Y3", "24" }, { "Z3", "25" },
        { "AA3", "26" }, { "AB3", "27" }, { "AB4", "87" }, { "A3", "T" }, { "A4", "HRT" } };
    for (const auto& [cell, text] : columns)
        EXPECT_EQ(many.count(cell) ? many.at(cell) : "(none)", text) << cell;
    EXPECT_EQ(many.count("AC3"), 0u);

    // A value of one space, or none, leaves its cell empty; other texts stand as they are.
    ExportRecordData spaces = Client(" ", 1);
    spaces.trials[0].values = { "", "  " };
    ASSERT_TRUE(Export("spaces", { spaces }, log));
    const auto blank = XlsxCells(dir.File("spaces.xlsx"), 1);
    EXPECT_EQ(blank.count("B1"), 0u);
    EXPECT_EQ(blank.count("B3"), 0u);
    EXPECT_EQ(blank.at("B4"), "  ");

    // The names: ".xlsx" added unless the name ends so; a name without a folder goes
    // into the working folder.
    ASSERT_TRUE(Export("upper.XLSX", { Client("D", 0) }, log));
    std::filesystem::create_directory(dir.File("out"));
    ASSERT_TRUE(Export(dir.File("out/book"), { Client("E", 0) }, log));
    EXPECT_EQ(FilesIn(dir.Path()),
        (std::vector<std::string> { "many.xlsx", "out", "spaces.xlsx", "two.xlsx", "upper.XLSX" }));
    EXPECT_EQ(FilesIn(dir.File("out")), (std::vector<std::string> { "book.xlsx" }));
    EXPECT_EQ(CExcelExportCmplx::WorkbookPath("x"), dir.File("x.xlsx"));
    EXPECT_TRUE(log.asked.empty());
    EXPECT_TRUE(log.errors.empty());
}

TEST(SpreadsheetExport, ColumnsStepFromAToZZAndBack)
{
    CExcelExportCmplx exporter({});
    std::string cell;
    const struct {
        char c1, c2;
        const char* next;
        const char* prev;
    } cases[] = {
        { 'A', '0', "B1", nullptr },
        { 'B', '0', "C1", "A1" },
        { 'Z', '0', "AA1", "Y1" },
        { 'A', 'A', "AB1", "Z1" },
        { 'A', 'Z', "BA1", "AY1" },
        { 'B', 'A', "BB1", "AZ1" },
        { 'Z', 'Y', "ZZ1", "ZX1" },
        { 'Z', 'Z', nullptr, "ZY1" },
    };
    for (const auto& c : cases) {
        exporter.cColumn = c.c1;
        exporter.cColumn2 = c.c2;
        exporter.FormatCell(cell, 1);
        const std::string at = cell;
        EXPECT_EQ(exporter.NextColumn(), c.next ? TRUE : FALSE) << at;
        exporter.FormatCell(cell, 1);
        EXPECT_EQ(cell, c.next ? c.next : at.c_str()) << at << ": nothing past ZZ";
        exporter.cColumn = c.c1;
        exporter.cColumn2 = c.c2;
        EXPECT_EQ(exporter.PrevColumn(), c.prev ? TRUE : FALSE) << at;
        exporter.FormatCell(cell, 1);
        EXPECT_EQ(cell, c.prev ? c.prev : at.c_str()) << at;
    }
    exporter.cColumn = 'A';
    exporter.cColumn2 = 'B';
    exporter.FormatCell(cell, 12);
    EXPECT_EQ(cell, "AB12");
    std::string text = "x";
    EXPECT_FALSE(exporter.GetCellText(" ", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(exporter.GetCellText("", text));
    EXPECT_TRUE(exporter.GetCellText(" a", text));
    EXPECT_EQ(text, " a");
}

TEST(SpreadsheetExport, WhatDoesNotFitOrMayNotBeReplacedIsNotWritten)
{
    TempFolder dir;
    PromptLog log;

    // No records: FALSE, no file, nothing said.
    EXPECT_FALSE(Export("none", {}, log));
    EXPECT_TRUE(log.errors.empty());

    // 701 trials fill B to ZZ; one more has no column: FALSE, said, no file.
    ASSERT_TRUE(Export("zz", { Client("Z", CExcelExportCmplx::kMaxTrials) }, log));
    EXPECT_EQ(XlsxCells(dir.File("zz.xlsx"), 1).at("ZZ3"), "701");
    EXPECT_FALSE(Export("past", { Client("A", 1), Client("P", CExcelExportCmplx::kMaxTrials + 1) }, log));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].first.find("Client record 2: 702 trials"), std::string::npos) << log.errors[0].first;
    EXPECT_NE(log.errors[0].first.find("Nothing was written."), std::string::npos);

    // A text longer than a cell holds: characters count, not bytes.
    std::string full;
    for (int i = 0; i < CWorkbook::kMaxTextChars; ++i)
        full += "\xC3\xA4";
    ExportRecordData wide = Client(full, 1);
    ASSERT_TRUE(Export("wide", { wide }, log));
    wide.trials[0].values[1] = full + "x";
    EXPECT_FALSE(Export("wider", { wide }, log));
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_NE(log.errors[1].first.find("32,767"), std::string::npos) << log.errors[1].first;

    // A new workbook is saved for others: as the umask gives.
    const mode_t mask = umask(027);
    ASSERT_TRUE(Export("shared", { Client("S", 1) }, log));
    umask(mask);
    struct stat fresh { };
    ASSERT_EQ(stat(dir.File("shared.xlsx").c_str(), &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 0777, 0640u);
    std::remove(dir.File("shared.xlsx").c_str());

    // An existing workbook: No keeps it byte for byte; Yes replaces it and keeps its mode.
    WriteText(dir.File("old.xlsx"), "an old workbook");
    chmod(dir.File("old.xlsx").c_str(), 0640);
    EXPECT_FALSE(Export("old", { Client("N", 1) }, log));
    ASSERT_EQ(log.asked.size(), 1u);
    EXPECT_NE(log.asked[0].find(dir.File("old.xlsx") + " already exists."), std::string::npos) << log.asked[0];
    EXPECT_EQ(ReadText(dir.File("old.xlsx")), "an old workbook");
    log.replace = true;
    ASSERT_TRUE(Export("old", { Client("Y", 1) }, log));
    EXPECT_EQ(XlsxCells(dir.File("old.xlsx"), 1).at("B1"), "Y");
    struct stat st { };
    ASSERT_EQ(stat(dir.File("old.xlsx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A folder under a regular file: the writer's error, FALSE, no file, no temporary.
    WriteText(dir.File("plain"), "a file");
    EXPECT_FALSE(Export(dir.File("plain/book"), { Client("F", 1) }, log));
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[2].second, "Catch-All");
    EXPECT_EQ(log.errors[2].first.rfind("General Exception caught.\n", 0), 0u) << log.errors[2].first;
    EXPECT_NE(log.errors[2].first.find("Not a directory"), std::string::npos) << log.errors[2].first;
    // A folder of the workbook's name.
    std::filesystem::create_directory(dir.File("folder.xlsx"));
    EXPECT_FALSE(Export("folder", { Client("G", 1) }, log));
    ASSERT_EQ(log.errors.size(), 4u);
    EXPECT_NE(log.errors[3].first.find("is a folder"), std::string::npos) << log.errors[3].first;
    EXPECT_EQ(
        FilesIn(dir.Path()), (std::vector<std::string> { "folder.xlsx", "old.xlsx", "plain", "wide.xlsx", "zz.xlsx" }));
    EXPECT_EQ(log.asked.size(), 2u);
}

TEST(SpreadsheetExport, TheFixturesWorkbookIsItsGoldenXml)
{
    TempFolder dir;
    CClientRecord ann;
    ann.FirstName = "Ann";
    ann.LastName = "Adams; Jr.";
    ann.Birthday = COleDateTime(1980, 2, 29, 0, 0, 0);
    ann.Sex = 1;
    ann.Marital = 2;
    ann.City = "Sprüngli & <Söhne>";
    ExportRecordData first;
    ExportRecords::FillClient(ann, false, "", first);
    first.trials.push_back(
        { { "Trial", "Date/Time", "Mean HRT" }, { "0", "5/1/24 10:00 AM", "72.500000" }, { 800, 810, 790, 805 } });
    ExportRecordData second;
    CClientRecord bob;
    bob.ClientId = "B-1";
    ExportRecords::FillClient(bob, true, "B-1", second);
    for (int j = 0; j < 3; ++j)
        second.trials.push_back(
            { { "Trial", "Mean HRT" }, { std::to_string(j), std::to_string(60 + j) + ".000000" }, { 1000 - 10 * j } });
    second.trials.push_back({});

    PromptLog log;
    ASSERT_TRUE(Export("fixture", { first, second }, log, true));
    const std::string book = dir.File("fixture.xlsx");
    ExpectGolden("exchange/workbook.sheet1.xml", XlsxPart(book, "xl/worksheets/sheet1.xml"));
    ExpectGolden("exchange/workbook.sheet2.xml", XlsxPart(book, "xl/worksheets/sheet2.xml"));
    // The rows are streamed, so every text stands in its cell: there are no shared strings.
    EXPECT_EQ(XlsxPart(book, "xl/sharedStrings.xml"), "");

    // The intervals below the values, with their caption in column A.
    const auto cells = XlsxCells(book, 2);
    EXPECT_EQ(cells.at("A19"), CExcelExportCmplx::kIntervalsCaption);
    EXPECT_EQ(cells.at("B19"), "1000");
    EXPECT_EQ(cells.at("D19"), "980");
    EXPECT_EQ(cells.at("A1"), "Alias name");
    EXPECT_EQ(cells.at("B1"), "B-1");
    EXPECT_EQ(cells.count("A2"), 0u) << "the caption of one space";
}

// Every cell of both worksheets as a spreadsheet shows it, a number cell marked "n" and a
// text "t", against the golden file: a client as the export fills it with trials of 13, 3
// and no captions, and a client of hand-made records whose captions outnumber their values
// and the other way round, where later columns' captions and interval captions fall on
// the rows of earlier ones.
TEST(SpreadsheetExport, TheCellsOfTwoClientsAreTheGoldenOnes)
{
    TempFolder dir;
    const std::vector<std::string> captions = { "Trial", "Date/Time", "Mean HRT", "Mean NN", "SDNN", "RMS-SD",
        "Total Power", "VLF", "LF", "HF", "HF norm", "LF norm", "LF/HF" };
    auto values = [](int trial) {
        std::vector<std::string> v = { std::to_string(trial), "5/1/24 10:0" + std::to_string(trial) + " AM" };
        for (int k = 2; k < 13; ++k)
            v.push_back(std::to_string(60 + trial * 13 + k) + ".500000");
        return v;
    };
    CClientRecord ann;
    ann.FirstName = "Ann";
    ann.LastName = "Adams";
    ann.Birthday = COleDateTime(1980, 2, 29, 0, 0, 0);
    ann.Street = "1 Main St.";
    ExportRecordData first;
    ExportRecords::FillClient(ann, false, "", first);
    first.trials.push_back({ captions, values(0), { 800, 810, 790, 805, 795 } });
    first.trials.push_back({ { "Trial", "Date/Time", "Mean HRT" }, { "1", "5/1/24 10:06 AM", "71.000000" },
        { 840, 850, 830, 845, 835, 860, 820, 855 } });
    std::vector<std::string> blanks = values(2);
    blanks[4] = " ";
    first.trials.push_back({ captions, blanks, {} });
    first.trials.push_back({});

    ExportRecordData second;
    second.captions = { "Alias name", " ", "Note" };
    second.values = { "B-1" };
    second.trials.push_back({ { "Trial", "Mean HRT", "Extra" }, { "0", "61.000000" }, { 1000, 990 } });
    second.trials.push_back({ { "Trial", " " }, { "1", "62.000000", "x", "y" }, { 980, 970, 960 } });

    PromptLog log;
    ASSERT_TRUE(Export("cells", { first, second }, log, true));
    const std::string book = dir.File("cells.xlsx");
    std::string text;
    for (int sheet = 1; sheet <= 2; ++sheet)
        for (const auto& [cell, shown] : XlsxShown(book, sheet))
            text += std::to_string(sheet) + " " + cell + (shown.number ? " n " : " t ") + shown.text + "\n";
    ExpectGolden("exchange/workbook.cells.txt", text);
}

namespace {

// Three clients of 30 trials with 400 intervals each: worksheets of about 330 kB of XML.
std::vector<ExportRecordData> LargeClients()
{
    std::vector<ExportRecordData> data(3);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i].captions = { "Name" };
        data[i].values = { "Client " + std::to_string(i) };
        for (int j = 0; j < 30; ++j) {
            ExportTrialData t { { "T", "HRT" }, { std::to_string(j), std::to_string(60 + j) }, {} };
            for (int k = 0; k < 400; ++k)
                t.rr.push_back(800 + (k * 7 + j) % 200);
            data[i].trials.push_back(t);
        }
    }
    return data;
}

// The open descriptors of removed files: temporaries that still hold their room on disk.
int RemovedFilesOpen()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            char target[4096];
            const ssize_t len
                = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            if (len > 0 && std::string(target, static_cast<size_t>(len)).find(" (deleted)") != std::string::npos)
                ++n;
        }
        closedir(d);
    }
    return n;
}

} // namespace

// Files that stop growing at a limit, as a disk that fills does: at any of these sizes the
// workbook is either whole or not there at all, with the message naming it and why, and
// no temporary is left (in the folder, or removed but still open). The limits reach from
// the first rows of a worksheet to past its last, the short ones cut the streamed rows,
// the tall ones the worksheet put together from them when the workbook is closed.
TEST(SpreadsheetExport, ADiskThatFillsLeavesTheWholeWorkbookOrNoneAndNoTemporary)
{
    TempFolder dir;
    const std::vector<ExportRecordData> data = LargeClients();
    PromptLog log;
    ASSERT_TRUE(Export("whole", data, log, true));
    const std::string whole = dir.File("whole.xlsx");
    const std::string sheet = XlsxPart(whole, "xl/worksheets/sheet1.xml");
    ASSERT_GT(sheet.size(), 300000u);
    const auto cells = XlsxCells(whole, 3);
    std::remove(whole.c_str());

    enum Outcome { Refused = 1, Written, Said, Left, Open };
    const uint64_t size = sheet.size();
    const uint64_t limits[] = { 8192, size / 2, size - 600, size - 200, size - 50, size - 1, size + 100000 };
    int refused = 0;
    for (uint64_t limit : limits) {
        SCOPED_TRACE(limit);
        const std::string book = dir.File("full.xlsx");
        const int outcome = ExchangeTest::WithFileSizeLimit(limit, [&] {
            PromptLog child;
            if (Export("full", data, child, true))
                return static_cast<int>(Written);
            if (child.errors.size() != 1 || child.errors[0].second != "Catch-All"
                || child.errors[0].first.find(book + ": ") == std::string::npos
                || (child.errors[0].first.find("File too large") == std::string::npos
                    && child.errors[0].first.find("(is the disk full?)") == std::string::npos))
                return static_cast<int>(Said);
            if (ExchangeTest::Entries(dir.Path()) != std::set<std::string> {})
                return static_cast<int>(Left);
            return RemovedFilesOpen() == 0 ? static_cast<int>(Refused) : static_cast<int>(Open);
        });
        ASSERT_TRUE(outcome == Refused || outcome == Written) << "outcome " << outcome;
        if (outcome == Written) {
            EXPECT_EQ(XlsxCells(book, 3), cells);
            std::remove(book.c_str());
        } else {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 6) << "only the last limit lets the workbook through";
}

TEST(SpreadsheetExport, AWorkbookSavedIntoAStreamIsTheWholeFileAndADeviceThatFailsLeavesNothing)
{
    TempFolder dir;
    const std::string path = dir.File("book.xlsx");
    auto make = [&](CWorkbook& book) {
        ASSERT_TRUE(book.Create(path)) << book.Error();
        ASSERT_TRUE(book.AddSheet("Client 1"));
        ASSERT_TRUE(book.WriteText(0, 0, "Name"));
        ASSERT_TRUE(book.WriteNumber(0, 1, 812.5));
    };
    MemoryDevice device;
    {
        CWorkbook book;
        make(book);
        ASSERT_TRUE(book.Save(device.Out())) << book.Error();
    }
    EXPECT_TRUE(ExchangeTest::Entries(dir.Path()).empty()) << "no file and no temporary";
    WriteText(dir.File("copy.xlsx"), device.Bytes());
    EXPECT_NE(XlsxPart(dir.File("copy.xlsx"), "xl/worksheets/sheet1.xml").find("812.5"), std::string::npos);
    std::remove(dir.File("copy.xlsx").c_str());

    for (const size_t n : { size_t { 0 }, device.Bytes().size() / 2 }) {
        MemoryDevice failing;
        failing.FailAfter(n);
        CWorkbook book;
        make(book);
        EXPECT_FALSE(book.Save(failing.Out())) << n;
        EXPECT_EQ(book.Error(), path + ": the workbook could not be written: input/output error") << n;
        EXPECT_TRUE(ExchangeTest::Entries(dir.Path()).empty()) << n << ": no file and no temporary";
    }
}

// A worksheet keeps a temporary open while the workbook is written: a hundred clients go
// out under a limit of 64 open files as well.
TEST(SpreadsheetExport, AWorksheetForEachOfManyClientsPassesALowLimitOfOpenFiles)
{
    TempFolder dir;
    std::vector<ExportRecordData> data;
    for (int i = 0; i < 100; ++i)
        data.push_back(Client("C" + std::to_string(i), 2));
    const int outcome = ExchangeTest::WithFileSizeLimit(1 << 30, [&] {
        rlimit r {};
        getrlimit(RLIMIT_NOFILE, &r);
        r.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &r);
        PromptLog child;
        return Export("many", data, child) ? 1 : 2;
    });
    ASSERT_EQ(outcome, 1);
    const std::string book = dir.File("many.xlsx");
    EXPECT_EQ(XlsxSheetNames(book).size(), 100u);
    EXPECT_EQ(XlsxCells(book, 100).at("B1"), "C99");
    EXPECT_EQ(XlsxCells(book, 100).at("C4"), "62");
}

namespace {

// The descriptors of the removed temporaries of the worksheets' rows in the working folder.
std::vector<int> RowTemporaries()
{
    std::vector<int> fds;
    const std::string prefix = std::filesystem::current_path().string() + "/.zel~rows-";
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            char target[4096];
            const ssize_t len
                = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            const std::string link = len > 0 ? std::string(target, static_cast<size_t>(len)) : "";
            if (link.rfind(prefix, 0) == 0 && link.find(" (deleted)") != std::string::npos)
                fds.push_back(std::atoi(e->d_name));
        }
        closedir(d);
    }
    return fds;
}

} // namespace

// The rows of a worksheet wait in a temporary until the workbook is put together. When a
// piece of them goes missing meanwhile, as when a write fails on a full disk and the next
// ones find room again, the workbook is read back, found short and not written: cut at a
// row, cut inside a cell, or a hole of zeros in the middle.
TEST(SpreadsheetExport, RowsThatLostAPieceBeforeTheWorkbookWasPutTogetherAreFoundOut)
{
    TempFolder dir;
    const struct {
        const char* what;
        std::function<void(int fd, off_t size)> damage;
    } cases[] = {
        { "nothing lost", [](int, off_t) {} },
        { "the last rows", [](int fd, off_t size) { ASSERT_EQ(ftruncate(fd, size / 2), 0); } },
        { "inside a cell", [](int fd, off_t size) { ASSERT_EQ(ftruncate(fd, size / 2 + 7), 0); } },
        { "a hole of zeros",
            [](int fd, off_t size) {
                const std::string zeros(4096, '\0');
                ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), size / 3), static_cast<ssize_t>(zeros.size()));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("book.xlsx");
        CWorkbook book;
        ASSERT_TRUE(book.Create(path)) << book.Error();
        ASSERT_TRUE(book.AddSheet("Client 1"));
        for (int row = 0; row < 2000; ++row)
            for (int col = 0; col < 5; ++col)
                ASSERT_TRUE(book.WriteNumber(row, col, 800 + row % 100 + col)) << book.Error();
        const std::vector<int> rows = RowTemporaries();
        ASSERT_EQ(rows.size(), 1u);
        struct stat st { };
        ASSERT_EQ(fstat(rows[0], &st), 0);
        ASSERT_GT(st.st_size, 20000);
        c.damage(rows[0], st.st_size);
        if (std::string(c.what) == "nothing lost") {
            ASSERT_TRUE(book.Save()) << book.Error();
            EXPECT_EQ(XlsxCells(path, 1).at("E2000"), std::to_string(800 + 1999 % 100 + 4));
            std::remove(path.c_str());
            continue;
        }
        EXPECT_FALSE(book.Save());
        EXPECT_EQ(book.Error().rfind(path + ": the workbook was not written whole", 0), 0u) << book.Error();
        EXPECT_EQ(ExchangeTest::Entries(dir.Path()), std::set<std::string> {});
        EXPECT_TRUE(RowTemporaries().empty());
    }
}

// A value that is wholly a number, written plainly, is a number cell that shows the same
// digits; any other value, and every caption, stays a text.
TEST(SpreadsheetExport, AValueThatIsWhollyANumberIsANumberCellShowingItsDigits)
{
    TempFolder dir;
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        { "65.077644", true },
        { "0", true },
        { "1020", true },
        { "-12.50", true },
        { "0.000123", true },
        { "10000000000.000000", true },
        { "123456789012", true },
        { "0.100000000000000", true },
        { "01234", false },
        { "-0.000000", false },
        { "-0", false },
        { "1.5e3", false },
        { "12.", false },
        { ".5", false },
        { "+5", false },
        { " 5", false },
        { "5 ", false },
        { "12,5", false },
        { "1.0000000000000001", false },
        { "0.1234567890123456", false },
        { "340282346638528859811704183484516925440.000000", false },
        { "5/1/24 10:00 AM", false },
        { "nan", false },
        { "-", false },
    };
    ExportRecordData r;
    r.captions = { "2024" };
    r.values = { "7" };
    ExportTrialData t;
    for (const auto& c : cases) {
        t.captions.push_back("1");
        t.values.push_back(c.text);
    }
    r.trials.push_back(t);
    PromptLog log;
    ASSERT_TRUE(Export("numbers", { r }, log));
    const auto shown = XlsxShown(dir.File("numbers.xlsx"), 1);
    EXPECT_EQ(shown.at("A1"), (XlsxShownCell { "2024", false })) << "a caption";
    EXPECT_EQ(shown.at("B1"), (XlsxShownCell { "7", true })) << "a client's value";
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string cell = "B" + std::to_string(3 + k);
        ASSERT_EQ(shown.count(cell), 1u) << cases[k].text;
        EXPECT_EQ(shown.at(cell), (XlsxShownCell { cases[k].text, cases[k].number })) << cases[k].text;
        EXPECT_EQ(shown.at("A" + std::to_string(3 + k)), (XlsxShownCell { "1", false }));
    }
}

namespace {

// Clients of 0 to 12 trials, some of them with intervals, for the threads to share.
std::vector<ExportRecordData> MixedClients(int count)
{
    std::vector<ExportRecordData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ExportRecordData& r = data[static_cast<size_t>(i)];
        r.captions = { "Name", "Zip code" };
        r.values = { "Client " + std::to_string(i), std::to_string(10000 + i) };
        for (int j = 0; j < i % 13; ++j) {
            ExportTrialData t { { "Trial", "Mean HRT" }, { std::to_string(j), std::to_string(60 + j) + ".250000" }, {} };
            for (int k = 0; k < (i % 3) * 150; ++k)
                t.rr.push_back(700 + (k * 13 + i) % 300);
            r.trials.push_back(t);
        }
    }
    return data;
}

std::vector<std::string> Members(const std::string& book)
{
    std::vector<std::string> names;
    std::string list = Shell("unzip -Z1 '" + book + "'");
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find('\n', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

} // namespace

// Written on one thread or on several, the workbook holds the same parts with the same
// bytes (the creation time of its properties aside), and every member is whole.
TEST(SpreadsheetExport, WorksheetsWrittenOnSeveralThreadsAreThoseOfOne)
{
    TempFolder dir;
    const std::vector<ExportRecordData> data = MixedClients(40);
    const CExportRecordView view(data);
    std::map<unsigned, std::string> books;
    for (const unsigned threads : { 1u, 3u, 8u }) {
        CExcelExportCmplx exporter({});
        exporter.bIntervals = true;
        const std::string name = "threads" + std::to_string(threads);
        ASSERT_TRUE(exporter.Prepare(name, view.Records(), view.Count()));
        ASSERT_TRUE(exporter.Write(view.Records(), view.Count(), nullptr, threads)) << exporter.Error();
        books[threads] = dir.File(name + ".xlsx");
        EXPECT_EQ(Shell("unzip -tq '" + books[threads] + "' >/dev/null 2>&1 && echo ok"), "ok\n") << threads;
    }
    const std::vector<std::string> members = Members(books[1]);
    ASSERT_EQ(std::count_if(members.begin(), members.end(),
                  [](const std::string& m) { return m.rfind("xl/worksheets/sheet", 0) == 0; }),
        40);
    for (const unsigned threads : { 3u, 8u }) {
        EXPECT_EQ(Members(books[threads]), members) << threads;
        for (const std::string& m : members) {
            if (m != "docProps/core.xml") {
                EXPECT_EQ(XlsxPart(books[threads], m), XlsxPart(books[1], m)) << threads << " threads: " << m;
            }
        }
    }
    EXPECT_EQ(XlsxCells(books[8], 40).at("B1"), "Client 39");
    EXPECT_EQ(ExchangeTest::Entries(dir.Path()),
        (std::set<std::string> { "threads1.xlsx", "threads3.xlsx", "threads8.xlsx" }));
    EXPECT_EQ(RemovedFilesOpen(), 0);
}

// A stop asked for while the worksheets are written ends the write at its next cell, on
// one thread or on several: nothing is written and no temporary stays.
TEST(SpreadsheetExport, AStopEndsTheWriteAndLeavesNothing)
{
    TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("Client " + std::to_string(i + 1));
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        WorkbookProgress progress;
        std::atomic<int> filled { 0 };
        const auto fill = [&](size_t sheet, CWorkbook& rows) {
            if (++filled == 6)
                progress.stop = true;
            for (int row = 0; row < 3000; ++row)
                if (!rows.WriteNumber(row, 0, static_cast<double>(row + sheet)))
                    return false;
            return true;
        };
        {
            CWorkbook book;
            ASSERT_TRUE(book.Create(dir.File("stopped.xlsx")));
            EXPECT_FALSE(book.AddSheets(names, {}, fill, &progress, threads) && book.Save());
            EXPECT_TRUE(book.Stopped());
            EXPECT_EQ(book.Error(), CWorkbook::kStoppedText);
        }
        EXPECT_LT(filled.load(), 24) << "the sheets after the stop are not written";
        EXPECT_EQ(ExchangeTest::Entries(dir.Path()), std::set<std::string> {});
        EXPECT_EQ(RemovedFilesOpen(), 0);
    }
}

// A stop asked once every worksheet's cells are in is heard by the close of the worksheets
// and the putting together of the workbook: the save writes nothing and leaves no
// temporary, on one thread or on several.
TEST(SpreadsheetExport, AStopAfterTheCellsEndsTheSaveAndLeavesNothing)
{
    TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("Client " + std::to_string(i + 1));
    const auto fill = [](size_t sheet, CWorkbook& rows) {
        for (int row = 0; row < 300; ++row)
            if (!rows.WriteNumber(row, 0, static_cast<double>(row + sheet)))
                return false;
        return true;
    };
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        WorkbookProgress progress;
        {
            CWorkbook book;
            ASSERT_TRUE(book.Create(dir.File("stopped.xlsx")));
            ASSERT_TRUE(book.AddSheets(names, {}, fill, &progress, threads)) << book.Error();
            progress.stop = true;
            EXPECT_FALSE(book.Save());
            EXPECT_TRUE(book.Stopped());
            EXPECT_EQ(book.Error(), CWorkbook::kStoppedText);
        }
        EXPECT_EQ(ExchangeTest::Entries(dir.Path()), std::set<std::string> {});
        EXPECT_EQ(RemovedFilesOpen(), 0);
    }
}

// A worksheet that fails on a thread of its own fails the write with its reason, told as
// the failure it is: what it throws, of any kind, and a failure while the user stops the
// write meanwhile. Nothing is written and no temporary stays.
TEST(SpreadsheetExport, AWorksheetThatFailsOnAThreadFailsTheWriteWithItsReason)
{
    TempFolder dir;
    const std::string path = dir.File("failed.xlsx");
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("Client " + std::to_string(i + 1));
    const struct {
        const char* what;
        std::function<void(WorkbookProgress&)> fail;
        std::string error;
    } cases[] = {
        { "throws an error", [](WorkbookProgress&) { throw std::runtime_error("the sheet broke"); },
            path + ": the workbook could not be written: the sheet broke" },
        { "runs out of memory", [](WorkbookProgress&) { throw std::bad_alloc(); },
            path + ": the workbook could not be written (out of memory)" },
        { "throws what is no error", [](WorkbookProgress&) { throw 42; },
            path + ": the workbook could not be written (an unexpected fault)" },
        { "fails as the write is stopped", [](WorkbookProgress& progress) { progress.stop = true; },
            path + ": a worksheet could not be written" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookProgress progress;
        const auto fill = [&](size_t sheet, CWorkbook& rows) {
            for (int row = 0; row < 50; ++row)
                if (!rows.WriteNumber(row, 0, static_cast<double>(row + sheet)))
                    return false;
            if (sheet != 9)
                return true;
            c.fail(progress);
            return false;
        };
        {
            CWorkbook book;
            ASSERT_TRUE(book.Create(path));
            EXPECT_FALSE(book.AddSheets(names, {}, fill, &progress, 4) && book.Save());
            EXPECT_FALSE(book.Stopped());
            EXPECT_EQ(book.Error(), c.error);
        }
        EXPECT_EQ(ExchangeTest::Entries(dir.Path()), std::set<std::string> {});
        EXPECT_EQ(RemovedFilesOpen(), 0);
    }
}

// The write closes the temporaries its own writers left open and no others: a removed
// file of the same form in the working folder, which another job opened while the
// workbook was written, stays open, on one thread and on several.
TEST(SpreadsheetExport, AnotherJobsTemporaryStaysOpenThroughTheWrite)
{
    TempFolder dir;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("Client " + std::to_string(i + 1));
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        std::atomic<int> other { -1 };
        const auto fill = [&](size_t sheet, CWorkbook& rows) {
            if (sheet == 5) {
                std::string name = dir.File("tmp.XXXXXXXXXX");
                const int fd = mkostemp(name.data(), O_CLOEXEC);
                unlink(name.c_str());
                other = fd;
            }
            return rows.WriteNumber(0, 0, static_cast<double>(sheet));
        };
        CWorkbook book;
        ASSERT_TRUE(book.Create(dir.File("book.xlsx")));
        ASSERT_TRUE(book.AddSheets(names, {}, fill, nullptr, threads)) << book.Error();
        ASSERT_TRUE(book.Save()) << book.Error();
        ASSERT_GE(other.load(), 0);
        EXPECT_NE(fcntl(other, F_GETFD), -1) << "still open";
        EXPECT_EQ(write(other, "x", 1), 1);
        close(other);
        EXPECT_EQ(XlsxSheetNames(dir.File("book.xlsx")).size(), 12u);
        EXPECT_EQ(RemovedFilesOpen(), 0);
    }
}
