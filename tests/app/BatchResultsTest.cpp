// The results step of the batch import on a database fixture with the real printout:
// the print dialog, one job per file, the selection each record leaves, the records left
// out, and the rows collected whether or not pages print.
#include "app/BatchResults.h"

#include "DialogFixture.h"
#include "analysis/SessionData.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "platform/Progress.h"
#include "res/ResourceIds.h"

#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>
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
    ASSERT_TRUE(Import(true, false));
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
}

TEST_F(BatchResults, PrintingClearedOrCancelledOrWithoutRecords)
{
    WriteText(folder + "/a.txt", Record(3, "20040201"));
    // Cleared: no print dialog, the record is still loaded.
    ASSERT_TRUE(Import(false, false));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(theApp.nSessionRecID, listed.back().back().SessionRecID);

    // Cancelled: nothing of the file is loaded, printed or written.
    theApp.nSessionRecID = 0;
    theApp.SessionData->Clear();
    PrintTo("");
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(theApp.nSessionRecID, 0);
    EXPECT_FALSE(theApp.SessionData->HasTrial(0));
    EXPECT_FALSE(std::filesystem::exists(dir.File("RuvizArozezur.xlsx")));

    // A file whose records were all dropped: the dialog shows, no page reaches the printer.
    std::filesystem::remove(folder + "/a.txt");
    WriteText(folder + "/c.txt", "[Params]\nFile for Horse 7\n[HRData]\n[Params]\n");
    const std::string pdf = dir.File("c.pdf");
    PrintTo(pdf);
    ASSERT_TRUE(Import(true, true));
    EXPECT_TRUE(prompt.Done());
    EXPECT_TRUE(listed.back().empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(dir.File("RuvizArozezur.xlsx")));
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
    dialog.bExcelExport = 0;
    RunBatchResults(dialog, { second, noSession, noClient, noProtocol, first });
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(theApp.nSessionRecID, first.SessionRecID);
    EXPECT_EQ(theApp.curClient.ClientRecID, first.ClientRecID);
}

TEST_F(BatchResults, AJobThatCannotStartIsSaidAndTheRecordsAreStillLoaded)
{
    WriteText(folder + "/a.txt", Record(3, "20040201") + Record(4, "20040202"));
    PrintTo(dir.File("no/such/folder/a.pdf"));
    prompt.Expect("The printer could not be started.", Prompt::IdOk, Prompt::Stop);
    ASSERT_TRUE(Import(true, false));
    EXPECT_TRUE(prompt.Done()) << "said once for the file";
    EXPECT_EQ(theApp.nSessionRecID, listed.back().back().SessionRecID);
}
