// The results step of the batch import on a database fixture with the real printout and
// workbook writer: the print dialog, one job per file, the selection each record leaves,
// the records left out, the rows collected whether or not pages print, and a workbook a
// file that never replaces one.
#include "app/BatchResults.h"

#include "DialogFixture.h"
#include "analysis/SessionData.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "platform/Progress.h"
#include "res/ResourceIds.h"
#include "support/Xlsx.h"

#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>

namespace {

// A batch record of `seconds` of 800 ms beats.
std::string Record(int subject, const char* date, int seconds = 300)
{
    std::string text = "[Params]\nFile for Horse " + std::to_string(subject) + "\nDate=" + date + "\n[HRData]\n";
    for (int t = 0; t < seconds * 1000; t += 800)
        text += std::to_string(790 + (t / 800 % 3) * 10) + "\n";
    return text;
}

class BatchResults : public RecordsFixture {
protected:
    BatchResults()
    {
        base = AddProtocol("Base", { 300 });
        Select(0, base);
        folder = dir.File("batch");
        std::filesystem::create_directories(folder);
    }
    // Imports the folder with the dialog's two boxes; the results step is the program's.
    bool Import(bool print, bool excel)
    {
        CComplexImportDlg dialog;
        dialog.bPrintResults = print ? 1 : 0;
        dialog.bExcelExport = excel ? 1 : 0;
        CBatchImport batch(Db(), [&](const std::vector<ImportRecordItem>& stored) {
            listed.push_back(stored);
            RunBatchResults(dialog, stored);
        });
        std::vector<ImportRecordItem> files;
        CNoProgress progress;
        return batch.ListFiles(folder, base, files) && batch.ImportFiles(folder, files, progress);
    }
    // The print dialog answered with a PDF file (or cancelled with an empty path).
    void PrintTo(const std::string& pdf)
    {
        prompt.ExpectDialog(IDD_PRINT, [pdf](void* dialog) {
            auto* d = static_cast<QPrintDialog*>(dialog);
            EXPECT_EQ(d->minPage(), 1);
            EXPECT_EQ(d->maxPage(), 1);
            if (pdf.empty())
                return 0;
            d->printer()->setOutputFormat(QPrinter::PdfFormat);
            d->printer()->setOutputFileName(QString::fromStdString(pdf));
            return 1;
        });
    }
    std::string PdfText(const std::string& pdf) { return Shell("pdftotext '" + pdf + "' -"); }
    std::string Workbook(const char* name = "RuvizArozezur") { return dir.File(std::string(name) + ".xlsx"); }
    // The names in row 1 of each worksheet, and each worksheet's dates in row 3.
    std::vector<std::vector<std::string>> Sheets(const std::string& path)
    {
        std::vector<std::vector<std::string>> out;
        const std::vector<std::string> names = XlsxSheetNames(path);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i], "Client " + std::to_string(i + 1));
            std::map<std::string, std::string> cells = XlsxCells(path, static_cast<int>(i) + 1);
            std::vector<std::string> sheet = { cells["B1"] };
            for (const char* column : { "B", "C", "D" })
                if (cells.count(std::string(column) + "3"))
                    sheet.push_back(cells[std::string(column) + "3"]);
            out.push_back(sheet);
        }
        return out;
    }

    int base = 0;
    std::string folder;
    std::vector<std::vector<ImportRecordItem>> listed;
};

} // namespace

TEST_F(BatchResults, OneJobPerFileWithAPagePerRecordAndTheLastRecordSelected)
{
    WriteText(folder + "/a.txt", Record(3, "20040201") + Record(4, "20040202", 240));
    WriteText(folder + "/b.txt", Record(5, "20040203"));
    const std::string pdfA = dir.File("a.pdf"), pdfB = dir.File("b.pdf");
    PrintTo(pdfA);
    PrintTo(pdfB);
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(PdfPages(pdfA), 2);
    EXPECT_EQ(PdfPages(pdfB), 1);
    EXPECT_TRUE(std::regex_search(Shell("pdfinfo '" + pdfA + "'"), std::regex("Title: +test\n"))) << "the job's name";
    const std::string text = PdfText(pdfA);
    EXPECT_NE(text.find("ZEL Profile Test"), std::string::npos);
    EXPECT_NE(text.find("04:00"), std::string::npos) << "the second record's duration";
    EXPECT_NE(text.find("02/02/2004"), std::string::npos);

    // The selection and the session data hold the last record of the last file.
    ASSERT_EQ(listed.size(), 2u);
    const ImportRecordItem& last = listed[1].back();
    EXPECT_EQ(theApp.nClientRecID, last.ClientRecID);
    EXPECT_EQ(theApp.nProtocolRecID, base);
    EXPECT_EQ(theApp.nSessionRecID, last.SessionRecID);
    EXPECT_EQ(theApp.curSession.SessionRecID, last.SessionRecID);
    EXPECT_EQ(theApp.curClient.ClientRecID, last.ClientRecID);
    EXPECT_EQ(theApp.curProtocol.Name, "Base");
    EXPECT_TRUE(theApp.SessionData->HasTrial(0));
    EXPECT_NE(PdfText(pdfB).find(theApp.curClient.FirstName + " " + theApp.curClient.LastName), std::string::npos);

    // A workbook a file: a worksheet a client with its captions, the date and the results.
    const std::map<std::string, std::string> cells = XlsxCells(Workbook(), 1);
    EXPECT_EQ(XlsxSheetNames(Workbook()), (std::vector<std::string> { "Client 1", "Client 2" }));
    EXPECT_EQ(cells.at("A1"), "Name");
    EXPECT_EQ(cells.at("B1"), "3 a");
    const std::vector<std::string> captions
        = { "DATETIME", "HRT", "NN", "SDNN", "RMSSD", "TP", "VLF", "LF", "HF", "LFHF", "LFNORM", "HFNORM" };
    for (size_t k = 0; k < captions.size(); ++k)
        EXPECT_EQ(cells.at("A" + std::to_string(k + 3)), captions[k]);
    EXPECT_EQ(cells.at("B3"), "02/01/2004");
    // A result is a number cell showing its six decimals.
    const XlsxShownCell result = XlsxShown(Workbook(), 1).at("B4");
    EXPECT_TRUE(result.number);
    EXPECT_TRUE(std::regex_match(result.text, std::regex("7[0-9]\\.[0-9]{6}"))) << result.text;
    EXPECT_EQ(cells.count("A2"), 0u);
    EXPECT_EQ(XlsxCells(Workbook(), 2).at("B3"), "02/02/2004");
    EXPECT_EQ(XlsxSheetNames(Workbook("RuvizArozezur-2")), (std::vector<std::string> { "Client 1" }));
    EXPECT_EQ(XlsxCells(Workbook("RuvizArozezur-2"), 1).at("B3"), "02/03/2004");
    EXPECT_FALSE(std::filesystem::exists(Workbook("RuvizArozezur-3")));
}

TEST_F(BatchResults, PrintingClearedOrCancelledOrWithoutRecords)
{
    WriteText(folder + "/a.txt", Record(3, "20040201"));
    // Cleared: no print dialog, the record is still loaded and its row exported.
    ASSERT_TRUE(Import(false, true));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(theApp.nSessionRecID, listed.back().back().SessionRecID);
    EXPECT_EQ(Sheets(Workbook()), (std::vector<std::vector<std::string>> { { "3 a", "02/01/2004" } }));

    // Export cleared: the pages only.
    const std::string pages = dir.File("pages.pdf");
    PrintTo(pages);
    ASSERT_TRUE(Import(true, false));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(PdfPages(pages), 1);
    EXPECT_FALSE(std::filesystem::exists(Workbook("RuvizArozezur-2")));

    // Cancelled: nothing of the file is loaded, printed or written.
    theApp.nSessionRecID = 0;
    theApp.SessionData->Clear();
    PrintTo("");
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(theApp.nSessionRecID, 0);
    EXPECT_FALSE(theApp.SessionData->HasTrial(0));
    EXPECT_FALSE(std::filesystem::exists(Workbook("RuvizArozezur-2")));

    // A file whose records were all dropped has no results step: no print dialog, no page.
    std::filesystem::remove(folder + "/a.txt");
    WriteText(folder + "/c.txt", "[Params]\nFile for Horse 7\n[HRData]\n[Params]\n");
    const size_t steps = listed.size();
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done()) << "no print dialog";
    EXPECT_EQ(listed.size(), steps);
    EXPECT_FALSE(std::filesystem::exists(Workbook("RuvizArozezur-2")));
}

TEST_F(BatchResults, AnUnreadableRecordIsLeftOutAndSaidOnceAfterTheFile)
{
    WriteText(folder + "/a.txt", Record(3, "20040201") + Record(4, "20040202"));
    ASSERT_TRUE(Import(false, false));
    ASSERT_EQ(listed.back().size(), 2u);
    const ImportRecordItem first = listed.back()[0], second = listed.back()[1];
    ImportRecordItem noSession = first, noClient = first, noProtocol = first;
    noSession.SessionRecID = 9999;
    noClient.ClientRecID = 9999;
    noProtocol.ProtocolRecID = 9999;

    // The page of a left-out record would show the record before's client: it has none.
    const std::string pdf = dir.File("x.pdf");
    PrintTo(pdf);
    prompt.Expect("3 of the records of a.txt could not be read", Prompt::IdOk, Prompt::Exclamation);
    CComplexImportDlg dialog;
    RunBatchResults(dialog, { second, noSession, noClient, noProtocol, first });
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(theApp.nSessionRecID, first.SessionRecID);
    EXPECT_EQ(theApp.curClient.ClientRecID, first.ClientRecID);
    // Nor a row: the two readable records only.
    EXPECT_EQ(Sheets(Workbook()),
        (std::vector<std::vector<std::string>> { { "4 a", "02/02/2004" }, { "3 a", "02/01/2004" } }));
}

TEST_F(BatchResults, AJobThatCannotStartIsSaidAndTheRecordsAreStillLoaded)
{
    WriteText(folder + "/a.txt", Record(3, "20040201") + Record(4, "20040202"));
    PrintTo(dir.File("no/such/folder/a.pdf"));
    prompt.Expect("The printer could not be started.", Prompt::IdOk, Prompt::Stop);
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done()) << "said once for the file";
    EXPECT_EQ(theApp.nSessionRecID, listed.back().back().SessionRecID);
    EXPECT_EQ(Sheets(Workbook()).size(), 2u) << "the rows are still exported";
}

TEST_F(BatchResults, OneSubjectTwiceIsOneSheetAndEachFileGetsAWorkbookOfItsOwn)
{
    // Files are imported in name order; subject 3 twice in a.txt.
    WriteText(folder + "/a.txt", Record(3, "20040201") + Record(4, "20040202") + Record(3, "20040205", 240));
    WriteText(folder + "/b.txt", Record(5, "20040203"));
    WriteText(folder + "/c.txt", Record(6, "20040204"));
    ASSERT_TRUE(Import(false, true));
    EXPECT_EQ(Sheets(Workbook()),
        (std::vector<std::vector<std::string>> { { "3 a", "02/01/2004", "02/05/2004" }, { "4 a", "02/02/2004" } }));
    EXPECT_EQ(Sheets(Workbook("RuvizArozezur-2")), (std::vector<std::vector<std::string>> { { "5 b", "02/03/2004" } }));
    EXPECT_EQ(Sheets(Workbook("RuvizArozezur-3")), (std::vector<std::vector<std::string>> { { "6 c", "02/04/2004" } }));

    // Beside workbooks already there (one of them not a workbook at all, one a link to
    // nowhere, which is not written through) the next free name.
    WriteText(Workbook(), "kept as it is");
    std::filesystem::create_symlink(dir.File("elsewhere.xlsx"), Workbook("RuvizArozezur-4"));
    const std::string second = ReadText(Workbook("RuvizArozezur-2"));
    std::filesystem::remove(folder + "/a.txt");
    std::filesystem::remove(folder + "/b.txt");
    ASSERT_TRUE(Import(false, true));
    EXPECT_TRUE(prompt.Done()) << "nothing asked";
    EXPECT_EQ(ReadText(Workbook()), "kept as it is");
    EXPECT_EQ(ReadText(Workbook("RuvizArozezur-2")), second);
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.xlsx")));
    EXPECT_EQ(Sheets(Workbook("RuvizArozezur-5")).size(), 1u);
}

TEST(ProfileResults, GroupedByTheExactNameInTheOrderTheNamesFirstOccur)
{
    const auto row = [](const char* name, const char* date, float hr) {
        ProfileResultRecord r;
        r.strName = name;
        r.strDate = date;
        for (size_t k = 0; k < r.Values.size(); ++k)
            r.Values[k] = static_cast<float>(k) + 0.5f;
        r.Values[RV_HR] = hr;
        return r;
    };
    const std::vector<ExportRecordData> records = GroupProfileResults({ row("Bo Bell", "01/02/2004", 61.0f),
        row("Al Ames", "01/03/2004", 62.0f), row("bo bell", "01/04/2004", std::numeric_limits<float>::quiet_NaN()),
        row("Bo Bell", "01/05/2004", 64.25f) });
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].captions, (std::vector<std::string> { "Name" }));
    EXPECT_EQ(records[0].values, (std::vector<std::string> { "Bo Bell" }));
    EXPECT_EQ(records[1].values, (std::vector<std::string> { "Al Ames" }));
    EXPECT_EQ(records[2].values, (std::vector<std::string> { "bo bell" }));
    ASSERT_EQ(records[0].trials.size(), 2u);
    EXPECT_EQ(records[0].trials[0].captions,
        (std::vector<std::string> {
            "DATETIME", "HRT", "NN", "SDNN", "RMSSD", "TP", "VLF", "LF", "HF", "LFHF", "LFNORM", "HFNORM" }));
    // Results 0, 1, 2, 4, 5, 6, 7, 9, 11, 8, 10 (each k + 0.5 but the heart rate).
    EXPECT_EQ(records[0].trials[1].values,
        (std::vector<std::string> { "01/05/2004", "64.250000", "1.500000", "2.500000", "4.500000", "5.500000",
            "6.500000", "7.500000", "9.500000", "11.500000", "8.500000", "10.500000" }));
    EXPECT_EQ(records[0].trials[0].values[0], "01/02/2004");
    EXPECT_EQ(records[2].trials[0].values[1], "") << "a value that is no number: an empty cell";
    // A trial the analysis computed nothing for: its date, and an empty cell for each result.
    ProfileResultRecord none = row("Cy Cole", "01/06/2004", 0.0f);
    none.bAnalysed = false;
    const std::vector<ExportRecordData> empty = GroupProfileResults({ none });
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_EQ(empty[0].trials.size(), 1u);
    EXPECT_EQ(empty[0].trials[0].values,
        (std::vector<std::string> { "01/06/2004", "", "", "", "", "", "", "", "", "", "", "" }));
    EXPECT_TRUE(records[0].trials[0].rr.empty());
    EXPECT_TRUE(GroupProfileResults({}).empty());
}
