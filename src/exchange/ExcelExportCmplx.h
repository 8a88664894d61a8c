#pragma once
// The spreadsheet export of client records: a workbook with one worksheet a record
// ("Client 1", "Client 2", ...). Rows 1 on hold the client's captions in column A and its
// values in column B; one row below them each trial has a column of its own (B, C, ...,
// Z, AA, ..., ZZ) with its values, and its captions stand in column A. With bIntervals a
// trial's R-R intervals follow below its values, one a row. A value that is empty or one
// space leaves its cell empty.
//
// The export library is built from this source too: it includes nothing of the program.
#include "interfaces/ExportDataExports.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWorkbook;

// The cells of one worksheet in the order the layout writes them, a column at a time,
// handed to the workbook in row order, as it takes them. A cell written twice keeps the
// later value; the texts and numbers stay the caller's and must outlive WriteTo.
class CSheetCells {
public:
    // Rows and columns from 0; an empty text writes nothing.
    void Text(int row, int col, const char* text);
    void Number(int row, int col, const int32_t* value);
    // Into the workbook's current worksheet, from the top row down; the cells are gone after.
    bool WriteTo(CWorkbook& book);

private:
    struct Cell {
        int row;
        int col;
        const char* text;
        const int32_t* number;
    };
    std::vector<Cell> cells;
};

// How the export asks and tells: the program passes its prompts, the export library its
// own message boxes.
struct ExportPrompts {
    // The workbook exists already: true to replace it.
    std::function<bool(const std::string& text)> askReplace;
    // Why nothing was written, with its caption.
    std::function<void(const std::string& text, const std::string& caption)> error;
};

class CExcelExportCmplx {
public:
    // Columns B to ZZ.
    static constexpr int kMaxTrials = 26 + 26 * 26 - 1;
    static constexpr const char* kIntervalsCaption = "R-R intervals (ms)";

    explicit CExcelExportCmplx(ExportPrompts prompts);

    // The workbook of the records, saved as the file name with ".xlsx" added unless it
    // ends so, in the working folder when the name has no folder. FALSE when nothing was
    // written: no records, a record that does not fit a worksheet, an existing file the
    // user keeps, or a writer error (each said through the prompts but the first).
    BOOL Export(const std::string& fileName, const ExportRecord* records, int count);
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
    BOOL WriteCell(CSheetCells& sheet, int row, const char* value);
    // Nothing is written when a record does not fit: FALSE, and the reason said.
    BOOL Fits(const ExportRecord* records, int count);
    BOOL Failed(const std::string& reason);

    ExportPrompts Prompts;
};
