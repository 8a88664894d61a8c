// The results step of a batch file of 200 records of 5-minute trials: each record's
// session loaded and analysed, its profile-test page printed into one PDF of 600 dpi, and
// the file's rows grouped into a workbook. Reports the time per record and the PDF's size.
#include "analysis/SessionData.h"
#include "app/BatchResults.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/TrialNotes.h"
#include "exchange/BatchImport.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"
#include "support/BenchMain.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// WriteBatchFile writes this many records, and Run goes no further unless the import stored
// exactly as many, so the counters divide by a number known to be right.
const int kRecords = Bench::Sized(200, 4);

std::string g_folder;
std::string g_pdf;
// The import's callback in Run copies the stored records here before the benchmark starts; each
// iteration then works on the same list.
std::vector<ImportRecordItem> g_stored;

// Answers the print dialog with a PDF file of 600 dpi; any message is a failure.
class PrintToPdf final : public Prompt::Handler {
public:
    // Answering OK lets the step run on to its end; the count is what fails the benchmark
    // afterwards.
    int Message(const Prompt::Request& request) override
    {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        ++messages;
        return Prompt::IdOk;
    }
    std::string File(const Prompt::FileRequest&) override { return {}; }
    int Dialog(const Prompt::DialogRequest& request) override
    {
        // Any other dialog gets 0 and is left untouched, since the cast below holds only for the
        // print dialog.
        if (request.dialogId != static_cast<int>(IDD_PRINT))
            return 0;
        // The dialog is never shown: its printer is set up directly, and the 1 returned stands for
        // an accepted dialog.
        QPrinter* printer = static_cast<QPrintDialog*>(request.dialog)->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(600);
        printer->setOutputFileName(QString::fromStdString(g_pdf));
        return 1;
    }
    int messages = 0;
};

void WriteBatchFile()
{
    std::filesystem::create_directories(g_folder);
    std::ofstream out(g_folder + "/Stable.txt");
    for (int r = 0; r < kRecords; ++r) {
        // Two records a subject, so the workbook has 100 worksheets of two columns.
        out << "[Params]\nFile for Horse " << r / 2 + 1 << "\nDate=200402" << (r % 28 + 10) << "\n[HRData]\n";
        // One value for every 800 ms of the 300 s trial gives 375 values. They run from 780 to 819
        // and average close to 800, so together they about fill the trial: record 0 adds up to
        // 299,775 ms.
        for (int t = 0; t < 300000; t += 800)
            out << 780 + (t / 800 * 7 + r) % 40 << "\n";
    }
}

void BM_BatchResultsOfAFile(benchmark::State& state)
{
    PrintToPdf prompts;
    // The handler is a local object, so the previous one has to be put back before this function
    // returns.
    Prompt::Handler* previous = Prompt::SetHandler(&prompts);
    for (auto _ : state) {
        CComplexImportDlg dialog;
        RunBatchResults(dialog, g_stored);
    }
    Prompt::SetHandler(previous);
    if (prompts.messages != 0)
        state.SkipWithError("the results step showed a message");
    state.counters["records"] = static_cast<double>(g_stored.size());
    // The rate is records times iterations over the elapsed time, then inverted into seconds per
    // record: 200 records in 3 iterations taking 60 s are 10 a second, shown as 0.1 s.
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(g_stored.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // With an error code file_size does not throw when the PDF is absent; its return value is then
    // meaningless, hence the 0.0 below.
    std::error_code missing;
    const auto pdf = std::filesystem::file_size(g_pdf, missing);
    if (missing)
        state.SkipWithError("no PDF was printed");
    state.counters["pdf_MB"] = missing ? 0.0 : static_cast<double>(pdf) / 1e6;
}

BENCHMARK(BM_BatchResultsOfAFile)->Unit(benchmark::kMillisecond)->Iterations(Bench::Sized(3, 1))->UseRealTime();

// The program's database, the batch file imported into it, then the benchmark.
int Run(int& argc, char** argv)
{
    // Qt needs the application object before any widget or printer, and it outlives the globals
    // released at the end of this function.
    QApplication app(argc, argv);
    const std::string folder = Bench::Folder();
    g_folder = folder + "/batch";
    g_pdf = folder + "/results.pdf";
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    theApp.SessionData.Create();
    theApp.TrialNotes.Create();
    theApp.Database.Create();
    theApp.Database->SetPath(folder + "/zel.mdb");
    if (!theApp.Database->Open())
        return 1;
    theApp.TrialNotes->UseDatabase(theApp.Database.get());
    CProtocolRecord protocol;
    protocol.Name = "Rest";
    protocol.Trials.resize(1);
    protocol.Trials[0].DurationSec = 300.0f;
    // The protocol goes in before the import, which files the records under its ProtocolRecID.
    theApp.Database->AddProtocol(&protocol);
    WriteBatchFile();
    CBatchImport batch(*theApp.Database, [](const std::vector<ImportRecordItem>& stored) { g_stored = stored; });
    std::vector<ImportRecordItem> files;
    CNoProgress progress;
    if (!batch.ListFiles(g_folder, protocol.ProtocolRecID, files) || !batch.ImportFiles(g_folder, files, progress)
        || g_stored.size() != static_cast<size_t>(kRecords)) {
        std::fprintf(stderr, "import: %s\n", batch.Error().c_str());
        return 1;
    }

    const int code = Bench::RunSpecified();

    // The notes were handed a bare pointer to the database, so they are detached before it is
    // destroyed.
    theApp.TrialNotes->UseDatabase(nullptr);
    theApp.Database.reset();
    theApp.TrialNotes.reset();
    theApp.SessionData.reset();
    theApp.Questionnaire.reset();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // This has to come before Run constructs the QApplication, which reads the variable; a
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    return Bench::Main(argc, argv, ZEL_BENCH_WORK_DIR, "profile-print", Run);
}
