/*
 * Imports the batch text files of a folder under one protocol and turns result rows into an Excel
 * workbook. OnBrowse sets strDirectory and enables Import. OnImport then has a CBatchImport list
 * the files into arrRecords and import them, while CBarProgress draws the bar. The batch hands
 * stored records to ResultStep, which passes them on to the service given at construction.
 * ExportResults is a separate entry for the owner of the results: it groups the rows by name,
 * takes a free workbook name and writes the file.
 */
#include "app/dialogs/ComplexImportDlg.h"

#include "app/dialogs/BuddyLabel.h"
#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "exchange/ExcelExportCmplx.h"
#include "exchange/ExportRecords.h"
#include "platform/Files.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/gui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace {

// The dialog's progress bar as the import's progress, one step per file. The import
// runs without the event loop, so the bar is drawn at once.
class CBarProgress final : public IProgress {
public:
    explicit CBarProgress(QProgressBar& progressBar)
        : bar(progressBar)
    {
    }
    void SetRange(int range) override
    {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so a range
        // of 0 or less becomes 1 and the bar simply stands empty.
        bar.setRange(0, std::max(range, 1));
        SetPos(0);
    }
    void SetPos(int pos) override
    {
        // The position is kept as it was given and only the bar gets the clamped one: with a range
        // of 5, SetPos(7) fills the bar at 5 while GetPos returns 7.
        nPos = pos;
        bar.setValue(std::clamp(pos, bar.minimum(), bar.maximum()));
        bar.repaint();
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }

private:
    QProgressBar& bar;
    int nPos = 0;
};

// The files not read whole or that brought nothing, in one message: the first few of
// them, and how many more there are.
void SayNotices(const std::vector<std::string>& notices)
{
    constexpr size_t kShown = 10;
    if (notices.empty())
        return;
    std::string text;
    // The blank line goes before each notice but the first, so the text neither starts nor ends
    // with one.
    for (size_t i = 0; i < notices.size() && i < kShown; ++i)
        text += (i ? "\n\n" : "") + notices[i];
    // With 13 notices the first 10 are listed and the last line speaks of 3 more.
    if (notices.size() > kShown)
        text += "\n\n... and " + std::to_string(notices.size() - kShown) + " more such files.";
    Prompt::Show(text, "", Prompt::Ok, Prompt::Exclamation);
}

} // namespace

// Builds the controls and their layout only; the values come in OnInitDialog. The widgets belong
// to the dialog through their Qt parent, so nothing is deleted by hand.
CComplexImportDlg::CComplexImportDlg(QWidget* parent, ComplexImportServices services)
    : CModalDialog(IDD, parent)
    , Services(std::move(services))
{
    setObjectName("ComplexImportDlg");
    setWindowTitle("Dialog");
    pDirectory = Named(new QLineEdit(this), "directory", IDC_COMPLEX_DIRECTORY);
    // The folder cannot be typed, so it changes only through the picker and the field keeps
    // showing what OnBrowse put into strDirectory.
    pDirectory->setReadOnly(true);
    pDirectory->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    pProtocol = Named(new QComboBox(this), "protocol", IDC_COMPLEX_PROTOCOL);
    pProgress = Named(new QProgressBar(this), "progress", IDC_COMPLEX_PROGRESS);
    pProgress->setTextVisible(false);
    pProgress->setValue(0);
    pPrintResults = Named(new QCheckBox("Print results", this), "printResults", IDC_COMPLEX_PRINT);
    pExcelExport = Named(new QCheckBox("Excel export", this), "excelExport", IDC_COMPLEX_EXCEL);
    auto* status = Named(new QLabel(this), "status", IDC_COMPLEX_STATUS);
    auto* status2 = Named(new QLabel(this), "status2", IDC_COMPLEX_STATUS2);

    QPushButton* browse = Button(". . .", "browse", IDC_COMPLEX_BROWSE, &CComplexImportDlg::OnBrowse);
    pImport = Button("Import", "import", IDC_COMPLEX_IMPORT, &CComplexImportDlg::OnImport);
    pImport->setDefault(true);
    QPushButton* exit = Button("Exit", "exit", Prompt::IdCancel, &CComplexImportDlg::OnCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel(this, "Directory:", pDirectory), 0, 0);
    grid->addWidget(pDirectory, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(BuddyLabel(this, "Protocol:", pProtocol), 1, 0);
    grid->addWidget(pProtocol, 1, 1, 1, 2);
    grid->addWidget(status, 2, 0, 1, 3);
    grid->addWidget(pProgress, 3, 0, 1, 3);
    grid->addWidget(pPrintResults, 4, 0, 1, 3);
    grid->addWidget(pExcelExport, 5, 0, 1, 3);
    grid->addWidget(status2, 6, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(pImport);
    buttons->addWidget(exit);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

CComplexImportDlg::~CComplexImportDlg() = default;

// Carries the public members into the controls, so a caller that wants other starting values sets
// them before the dialog is initialised.
void CComplexImportDlg::OnInitDialog()
{
    pDirectory->setText(QString::fromStdString(strDirectory));
    pPrintResults->setChecked(bPrintResults != 0);
    pExcelExport->setChecked(bExcelExport != 0);
    FillProtocolCombo(*pProtocol, theApp.curProtocol.ProtocolRecID);
    // Import waits for OnBrowse even when strDirectory was already filled by the caller.
    pImport->setEnabled(false);
}

// One way only, from the check boxes to the members. OnImport calls it before the batch starts, so
// a results handler that reads bPrintResults and bExcelExport during the import sees the current
// choice.
void CComplexImportDlg::UpdateData()
{
    bPrintResults = pPrintResults->isChecked() ? 1 : 0;
    bExcelExport = pExcelExport->isChecked() ? 1 : 0;
}

std::string CComplexImportDlg::GetFolder()
{
    Prompt::FileRequest request;
    request.pickFolder = true;
    request.caption = "File Path";
    // The picker opens at the folder chosen last, or at the working folder before the first
    // choice.
    request.folder = strDirectory.empty() ? Files::WorkingFolder() : strDirectory;
    return Prompt::File(request);
}

void CComplexImportDlg::OnBrowse()
{
    UpdateData();
    const std::string folder = GetFolder();
    // A cancelled pick keeps the folder chosen before, and Import as it was.
    if (folder.empty())
        return;
    strDirectory = folder;
    pDirectory->setText(QString::fromStdString(strDirectory));
    pImport->setEnabled(true);
}

void CComplexImportDlg::OnImport()
{
    UpdateData();
    const int protocol = ComboIdOf(*pProtocol);
    // An ID of 0 means that no protocol is chosen. This check comes before the button is disabled,
    // so Import can be pressed again once a protocol is picked.
    if (protocol == 0 || strDirectory.empty() || !theApp.Database)
        return;
    const CWaitCursor wait;
    // Each run starts from an empty list, so records of the folder imported before do not mix with
    // the new ones.
    arrRecords.clear();
    // Until the next folder choice.
    pImport->setEnabled(false);
    // The callback holds this dialog by pointer. The batch is local to this method, so it is gone
    // before the dialog can be.
    CBatchImport batch(*theApp.Database, [this](const std::vector<ImportRecordItem>& stored) { ResultStep(stored); });
    batch.RowState = theApp.GetRowState();
    CBarProgress progress(*pProgress);
    // ImportFiles runs only when ListFiles succeeded. A failure of either leaves done false and is
    // reported through the same batch.Error().
    const bool done
        = batch.ListFiles(strDirectory, protocol, arrRecords) && batch.ImportFiles(strDirectory, arrRecords, progress);
    // The notices are shown whether or not the batch got to its end, and before the error that
    // stopped it.
    SayNotices(batch.Notices());
    if (!done)
        Prompt::Show(batch.Error(), "", Prompt::Ok, Prompt::Stop);
}

// The dialog passes itself along so that the handler can read the two check box members and call
// ExportResults. Without a handler the stored records need no further step.
void CComplexImportDlg::ResultStep(const std::vector<ImportRecordItem>& stored)
{
    if (Services.results)
        Services.results(*this, stored);
}

// Rows are matched by the exact name, so rows for A, B and A give two records: A with two trials
// and B with one.
std::vector<ExportRecordData> GroupProfileResults(const std::vector<ProfileResultRecord>& rows)
{
    // The captions and kValues are tied by position: the entry at i in kValues stands under the
    // caption at i + 1, since "DATETIME" takes the first of the 12 places. A result added to one
    // list needs its caption at the matching place in the other.
    static const char* const kCaptions[]
        = { "DATETIME", "HRT", "NN", "SDNN", "RMSSD", "TP", "VLF", "LF", "HF", "LFHF", "LFNORM", "HFNORM" };
    // The results of the captions after "DATETIME"; 3 and 12 are not exported.
    static const int kValues[] = { RV_HR, RV_MEAN_NN, RV_SDNN, RV_RMSSD, RV_TOTAL_POWER, RV_VLF, RV_LF, RV_HF, RV_LF_HF,
        RV_LF_NORM, RV_HF_NORM };
    std::vector<ExportRecordData> records;
    for (const ProfileResultRecord& row : rows) {
        // The search can compare values.front() because each record gets its name as its first
        // value when it is made below.
        auto client = std::find_if(
            records.begin(), records.end(), [&](const ExportRecordData& r) { return r.values.front() == row.strName; });
        if (client == records.end()) {
            ExportRecordData record;
            record.captions = { "Name" };
            record.values = { row.strName };
            // Growing the vector can invalidate iterators, so client is taken anew from what
            // insert returns.
            client = records.insert(records.end(), std::move(record));
        }
        ExportTrialData trial;
        trial.captions.assign(std::begin(kCaptions), std::end(kCaptions));
        trial.values.push_back(row.strDate);
        // The date is already in the first place, so these 11 results bring the values to the same
        // 12 as the captions.
        for (int index : kValues)
            trial.values.push_back(ExportRecords::ResultText(row.Values[index], row.bAnalysed));
        client->trials.push_back(std::move(trial));
    }
    return records;
}

std::string NextResultsWorkbook()
{
    const std::string stem = "RuvizArozezur";
    std::string name = stem;
    // A dangling link or an entry that cannot be looked at counts as taken too. Past the
    // last number the exporter finds the name taken and keeps what is there.
    for (int n = 2; n <= 100000; ++n) {
        // With the error_code overload a failed lookup does not throw; it gives a type other than
        // not_found, and the loop goes on to the next name.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(CExcelExportCmplx::WorkbookPath(name), ec);
        if (status.type() == std::filesystem::file_type::not_found)
            return name;
        // This is the name for the next pass. The pass with n = 2 looks at the bare stem and then
        // builds the name ending in "-2", so there is never a "-1".
        name = stem + "-" + std::to_string(n);
    }
    return name;
}

// Meant for the results handler, with the rows of one file; each call with rows asks for a new
// workbook name, so files do not share a workbook.
void CComplexImportDlg::ExportResults(const std::vector<ProfileResultRecord>& rows)
{
    const std::vector<ExportRecordData> records = GroupProfileResults(rows);
    if (records.empty())
        return;
    ExportPrompts prompts;
    // The name is free; a workbook that appears there meanwhile is kept.
    prompts.askReplace = [](const std::string&) { return false; };
    CExcelExportCmplx exporter(prompts);
    const CExportRecordView view(records);
    // A message appears only when the exporter holds an error. An export that ends without a
    // workbook and without an error stays silent.
    if (!exporter.Export(NextResultsWorkbook(), view.Records(), view.Count()) && exporter.HasError())
        Prompt::Show(exporter.Error(), exporter.ErrorCaption(), Prompt::Ok, Prompt::Stop);
}
