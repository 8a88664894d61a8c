#pragma once
// Dialog 218, the batch import: every batch text file of a chosen folder becomes
// sessions of matched or new clients under the chosen protocol.
#include "exchange/BatchImport.h"
#include "exchange/ExportRecords.h"
#include "platform/WinTypes.h"
#include "platform/gui/ModalDialog.h"
#include "reports/WndPrintResult.h"
#include "res/ResourceIds.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

class CComplexImportDlg;

// The export records of one file's results: a client record a name (the exact name, in
// the order the names first occur) with the captions ["Name"] and the values [the name],
// and a trial item a result of that name, in result order, with the captions "DATETIME"
// to "HFNORM" and the date and the results by "%f".
std::vector<ExportRecordData> GroupProfileResults(const std::vector<ProfileResultRecord>& rows);
// The first of "RuvizArozezur", "RuvizArozezur-2", ... that has no workbook in the working
// folder.
std::string NextResultsWorkbook();

// What the dialog hands to the windows above it.
struct ComplexImportServices {
    // The results step of one file once its records are stored: the stored records in
    // file order. The dialog's bPrintResults and bExcelExport say what is wanted.
    std::function<void(CComplexImportDlg& dialog, const std::vector<ImportRecordItem>& stored)> results;
};

class CComplexImportDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_IMPORT_COMPLEX };

    explicit CComplexImportDlg(QWidget* parent = nullptr, ComplexImportServices services = {});
    ~CComplexImportDlg() override;
    Q_DISABLE_COPY(CComplexImportDlg)

    void OnInitDialog() override;
    void OnBrowse();
    void OnImport();
    // The folder picker: the chosen folder, "" when it was cancelled.
    std::string GetFolder();
    // The results step of one file.
    void ResultStep(const std::vector<ImportRecordItem>& stored);
    // The results of one file's records grouped by client into a workbook of its own; a
    // workbook already there is never replaced. Nothing is written without results.
    void ExportResults(const std::vector<ProfileResultRecord>& rows);

    std::string strDirectory;
    int bPrintResults = 1;
    int bExcelExport = 1;
    std::vector<ImportRecordItem> arrRecords;

private:
    void UpdateData();

    QLineEdit* pDirectory;
    QComboBox* pProtocol;
    QProgressBar* pProgress;
    QCheckBox* pPrintResults;
    QCheckBox* pExcelExport;
    QPushButton* pImport;
    ComplexImportServices Services;
};
