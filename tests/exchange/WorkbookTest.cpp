// The spreadsheet export on libxlsxwriter: each workbook is opened back (unzip and its XML).
// The layout's edge cases as a table, the column letters, the files it refuses to write or
// to replace, and the whole worksheet and shared-string XML of a fixture.
//
// To regenerate the golden files after an intended change of the layout:
//   ZEL_REGENERATE_GOLDEN=1 build/test/tests/test_exchange --gtest_filter='SpreadsheetExport.*Golden*'
// and look at the difference before committing it.
#include "exchange/Workbook.h"

#include "context/Records.h"
#include "exchange/ExcelExportCmplx.h"
#include "exchange/ExportRecords.h"
#include "support/TestSupport.h"
#include "support/Xlsx.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
        p.error = [this](const std::string& text, const std::string& caption) { errors.push_back({ text, caption }); };
        return p;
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
    return exporter.Export(name, view.Records(), view.Count());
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
    ExpectGolden("exchange/workbook.sharedStrings.xml", XlsxPart(book, "xl/sharedStrings.xml"));

    // The intervals below the values, with their caption in column A.
    const auto cells = XlsxCells(book, 2);
    EXPECT_EQ(cells.at("A19"), CExcelExportCmplx::kIntervalsCaption);
    EXPECT_EQ(cells.at("B19"), "1000");
    EXPECT_EQ(cells.at("D19"), "980");
    EXPECT_EQ(cells.at("A1"), "Alias name");
    EXPECT_EQ(cells.at("B1"), "B-1");
    EXPECT_EQ(cells.count("A2"), 0u) << "the caption of one space";
}
