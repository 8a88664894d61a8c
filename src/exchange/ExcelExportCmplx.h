#pragma once
// The spreadsheet export of client records: a workbook with one worksheet a record
// ("Client 1", "Client 2", ...). Rows 1 on hold the client's captions in column A and its
// values in column B; one row below them each trial has a column of its own (B, C, ...,
// Z, AA, ..., ZZ) with its values, and its captions stand in column A. With bIntervals a
// trial's R-R intervals follow below its values, one a row. A value that is empty or one
// space leaves its cell empty; a value that is wholly a number is a number cell that shows
// the same digits, any other a text cell. The worksheets are written on every core.
//
// The export library is built from this source too: it includes nothing of the program.
#include "exchange/FormatError.h"
#include "interfaces/ExportDataExports.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWorkbook;
struct WorkbookProgress;

// The cells of one worksheet in the order the layout writes them, a column at a time,
// handed to the workbook in row order, as it takes them. A cell written twice keeps the
// later value; the texts stay the caller's and must outlive WriteTo.
class CSheetCells {
public:
    // Rows and columns from 0; an empty text writes nothing.
    void Text(int row, int col, const char* text);
    // `decimals` as CWorkbook::WriteNumber takes them.
    void Number(int row, int col, double value, int decimals);
    // Into the workbook's current worksheet, from the top row down; the cells are gone after.
    bool WriteTo(CWorkbook& book);

private:
    struct Cell {
        int row;
        int col;
        const char* text; // null: a number
        double number;
        int decimals;
    };
    std::vector<Cell> cells;
};

// How the export asks: the program passes its prompt, the export library its own
// message box.
struct ExportPrompts {
    // The workbook exists already: true to replace it.
    std::function<bool(const std::string& text)> askReplace;
};

// What failed is the caller's to tell: Error() under ErrorCaption().
class CExcelExportCmplx : public CFormatError {
public:
    // Columns B to ZZ.
    static constexpr int kMaxTrials = 26 + 26 * 26 - 1;
    static constexpr const char* kIntervalsCaption = "R-R intervals (ms)";

    explicit CExcelExportCmplx(ExportPrompts prompts);

    // The workbook of the records, saved as the file name with ".xlsx" added unless it
    // ends so, in the working folder when the name has no folder. FALSE when nothing was
    // written: no records, a record that does not fit a worksheet, an existing file the
    // user keeps, or a writer error (Error() says why of all but the first and the file
    // kept, which have nothing to tell).
    BOOL Export(const std::string& fileName, const ExportRecord* records, int count);
    // Export in two steps, for a write on a thread of its own. Prepare: the path, the
    // records' fit and the question whether to replace a workbook there, through the
    // prompts; FALSE when there is nothing to write.
    BOOL Prepare(const std::string& fileName, const ExportRecord* records, int count);
    // Prepare in two steps, the fit last, for a long list of records whose every text the
    // fit reads, on that thread as well. PreparePath: the path and the question whether to
    // replace a workbook there; FALSE when the user keeps it or it cannot be one.
    BOOL PreparePath(const std::string& fileName);
    // FALSE, Error() saying why (but for no records), when there is no record or one does
    // not fit a worksheet; touches the records and this object alone.
    BOOL CheckRecords(const ExportRecord* records, int count);
    // Write: the workbook at strPath, shown nowhere (the prompts are not used); FALSE:
    // Error() says why, or the progress stopped it (WriteStopped(); Error() "Cancelled.",
    // nothing to tell).
    // `threads` 0: one a core.
    BOOL Write(const ExportRecord* records, int count, WorkbookProgress* progress = nullptr, unsigned threads = 0);
    bool WriteStopped() const { return bWriteStopped; }
    // The caption of Error()'s message: "Catch-All" for a writer error, none for a record
    // refused.
    const char* ErrorCaption() const { return pErrorCaption; }
    // The cells of one record's worksheet.
    BOOL WriteSheet(CSheetCells& sheet, const ExportRecord& record);
    // Row in: the first row of the record's captions; out: the row after its values.
    BOOL WriteHeader(CSheetCells& sheet, int& row, const ExportRecord& record);
    // One trial: its captions in column A, its values in the next column, from `row`.
    BOOL WriteColumn(CSheetCells& sheet, int row, const ExportTextList& captions, const ExportTextList& values,
        const int32_t* rr = nullptr, int rrCount = 0);
    // FALSE for an empty value or one space (the cell stays empty), else the value.
    BOOL GetCellText(const char* value, std::string& text) const;
    // One column on: A..Z, then AA..AZ, BA..ZZ; FALSE (nothing changed) at ZZ.
    BOOL NextColumn();
    // One column back (from B to A, or AA to Z).
    BOOL PrevColumn();
    // The address of the current column at that row: "B3", "AA12".
    void FormatCell(std::string& text, int row) const;

    // The path of the workbook: the file name completed.
    static std::string WorkbookPath(const std::string& fileName);

    char cColumn = 'A';
    char cColumn2 = '0';
    // Each trial's R-R intervals below its values.
    bool bIntervals = false;
    // The file the last Export wrote or would have written.
    std::string strPath;

private:
    // `number`: a value, written as a number cell when it is wholly a number.
    BOOL WriteCell(CSheetCells& sheet, int row, const char* value, bool number = false);
    // Nothing is written when a record does not fit: FALSE, and the reason said.
    BOOL Fits(const ExportRecord* records, int count);
    // A writer error: "General Exception caught." and the reason, under "Catch-All".
    BOOL Failed(const std::string& reason);
    BOOL RaiseWithCaption(const std::string& text, const char* caption);

    ExportPrompts Prompts;
    const char* pErrorCaption = "";
    bool bWriteStopped = false;
};
