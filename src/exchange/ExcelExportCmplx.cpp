/*
 * Lays client records out as worksheet cells and saves them as one workbook. A run goes from the
 * fit check over the path and the replace question to Write, which repeats neither, so both must
 * have passed first. Within a sheet, a column cursor of two letters (cColumn, cColumn2) moves from
 * trial to trial, and each cell address is formed from it. The cells gather in CSheetCells column
 * by column and reach the workbook sorted by row. Errors stay in the object with their caption for
 * the caller to show.
 */
#include "exchange/ExcelExportCmplx.h"

#include "exchange/Workbook.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <xlsxwriter/utility.h>

namespace {

constexpr const char* kCatchAllText = "General Exception caught.";
constexpr const char* kCatchAllCaption = "Catch-All";
constexpr const char* kExtension = ".xlsx";

// Only the name's characters are lowered, so "Report.XLSX" matches, and kExtension itself has to
// stay in lower case.
bool EndsWithExtension(const std::string& name)
{
    const size_t n = std::char_traits<char>::length(kExtension);
    if (name.size() < n)
        return false;
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    return std::equal(name.end() - static_cast<std::ptrdiff_t>(n), name.end(), kExtension,
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

int Count(const ExportTextList& list)
{
    // A list without items, or with a negative count, counts as empty; loops bounded by this never
    // reach Item with a null array.
    return list.items ? std::max(list.count, 0) : 0;
}

// k must be below Count(list). A null entry reads as an empty text.
const char* Item(const ExportTextList& list, int k)
{
    const char* text = list.items[k];
    return text ? text : "";
}

// The rows a trial's column takes below its first row.
int TrialRows(const ExportTrialItem& trial, bool intervals)
{
    // Captions and values stand side by side, so the longer list decides; the intervals go below
    // both. With 5 captions, 3 values and 10 intervals shown, that is 15 rows.
    const int texts = std::max(Count(trial.captions), Count(trial.values));
    const int rr = intervals && trial.rr ? std::max(trial.rrCount, 0) : 0;
    return texts + rr;
}

} // namespace

void CSheetCells::Text(int row, int col, const char* text)
{
    // As an empty text adds no cell, it cannot blank an earlier one: where a later trial has an
    // empty caption, the caption an earlier trial wrote in that row of column A stays.
    if (text && text[0] != '\0')
        cells.push_back({ row, col, text, 0.0, CWorkbook::kGeneral });
}

void CSheetCells::Number(int row, int col, double value, int decimals)
{
    cells.push_back({ row, col, nullptr, value, decimals });
}

bool CSheetCells::WriteTo(CWorkbook& book)
{
    // The sort must be stable: cells of one address keep the order they were written in, so the
    // last of a run is the latest. Each trial writes its captions to the same rows of column A,
    // which makes such runs common.
    std::stable_sort(cells.begin(), cells.end(),
        [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    bool written = true;
    for (size_t i = 0; i < cells.size() && written; ++i) {
        const Cell& c = cells[i];
        // Of a cell written more than once the last value stands.
        if (i + 1 < cells.size() && cells[i + 1].row == c.row && cells[i + 1].col == c.col)
            continue;
        written = c.text ? book.WriteText(c.row, c.col, c.text) : book.WriteNumber(c.row, c.col, c.number, c.decimals);
    }
    cells.clear();
    return written;
}

CExcelExportCmplx::CExcelExportCmplx(ExportPrompts prompts)
    : Prompts(std::move(prompts))
{
}

std::string CExcelExportCmplx::WorkbookPath(const std::string& fileName)
{
    std::string name = EndsWithExtension(fileName) ? fileName : fileName + kExtension;
    if (name.find('/') != std::string::npos)
        return name;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // Without a working folder to name, the bare file name still serves as a relative path.
    return ec ? name : (here / name).string();
}

BOOL CExcelExportCmplx::RaiseWithCaption(const std::string& text, const char* caption)
{
    // Looked at before the error is raised: while an earlier error stands, its caption is kept.
    if (!HasError())
        pErrorCaption = caption;
    return RaiseError(text);
}

BOOL CExcelExportCmplx::Failed(const std::string& reason)
{
    return RaiseWithCaption(std::string(kCatchAllText) + "\n" + reason, kCatchAllCaption);
}

// Stops at the first record that does not fit, and names it counted from 1, as the worksheets are.
BOOL CExcelExportCmplx::Fits(const ExportRecord* records, int count)
{
    auto refuse = [this](int record, const std::string& why) {
        return RaiseWithCaption(
            "Client record " + std::to_string(record + 1) + ": " + why + " Nothing was written.", "");
    };
    auto textsFit = [](const ExportTextList& list) {
        constexpr size_t most = CWorkbook::kMaxTextChars;
        for (int k = 0; k < Count(list); ++k) {
            // A text has no more characters than bytes: only a long one is counted.
            const char* text = Item(list, k);
            // strnlen looks at no more than one byte past the limit, so a huge text is not walked
            // through just to learn that it is long.
            if (strnlen(text, most + 1) > most && CWorkbook::TextChars(text) > most)
                return false;
        }
        return true;
    };
    const std::string tooLong = "a text has more than 32,767 characters, more than a cell holds.";
    for (int i = 0; i < count; ++i) {
        const ExportRecord& r = records[i];
        const int trials = r.trials ? std::max(r.trialCount, 0) : 0;
        if (trials > kMaxTrials)
            return refuse(i,
                std::to_string(trials) + " trials, more than the " + std::to_string(kMaxTrials)
                    + " columns B to ZZ of a worksheet.");
        if (!textsFit(r.captions) || !textsFit(r.values))
            return refuse(i, tooLong);
        // Rows from 1: the client's, one empty row, then the tallest trial column.
        int64_t rows = std::max(Count(r.captions), Count(r.values)) + 1;
        int tallest = 0;
        for (int j = 0; j < trials; ++j) {
            if (!textsFit(r.trials[j].captions) || !textsFit(r.trials[j].values))
                return refuse(i, tooLong);
            // Trials stand next to each other, so the tallest counts, not their sum. With 4 client
            // values and a tallest trial of 20 rows, the sheet takes 4 + 1 + 20 = 25 rows.
            tallest = std::max(tallest, TrialRows(r.trials[j], bIntervals));
        }
        rows += tallest;
        if (rows > CWorkbook::kMaxRows)
            return refuse(i,
                std::to_string(rows) + " rows, more than the " + std::to_string(CWorkbook::kMaxRows)
                    + " of a worksheet.");
    }
    return TRUE;
}

BOOL CExcelExportCmplx::Export(const std::string& fileName, const ExportRecord* records, int count)
{
    return Prepare(fileName, records, count) && Write(records, count) ? TRUE : FALSE;
}

BOOL CExcelExportCmplx::Prepare(const std::string& fileName, const ExportRecord* records, int count)
{
    strPath = WorkbookPath(fileName);
    // The fit comes first, so the user is not asked about replacing a file for records that are
    // then refused.
    return CheckRecords(records, count) && PreparePath(fileName);
}

BOOL CExcelExportCmplx::CheckRecords(const ExportRecord* records, int count)
{
    ClearError();
    pErrorCaption = "";
    // The fit depends on bIntervals, which must therefore be set before this call and stay the
    // same until Write.
    return records && count > 0 && Fits(records, count);
}

BOOL CExcelExportCmplx::PreparePath(const std::string& fileName)
{
    ClearError();
    pErrorCaption = "";
    strPath = WorkbookPath(fileName);
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Failed(strPath + " is a folder.");
        // Without a prompt to ask, an existing file is kept. Keeping it returns FALSE with no
        // error set.
        if (!Prompts.askReplace || !Prompts.askReplace(strPath + " already exists.\nDo you want to replace it?"))
            return FALSE;
    }
    return TRUE;
}

BOOL CExcelExportCmplx::Write(const ExportRecord* records, int count, WorkbookProgress* progress, unsigned threads)
{
    ClearError();
    pErrorCaption = "";
    bWriteStopped = false;
    if (!records || count <= 0)
        return FALSE;
    std::vector<std::string> names;
    std::vector<uint64_t> weights;
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        names.push_back("Client " + std::to_string(i + 1));
        // About the cells of the worksheet, to share the worksheets out among the threads.
        const ExportRecord& r = records[i];
        // A trial with 5 captions, 5 values and 10 intervals adds 15 + 5 = 20. The weight is an
        // estimate only; the layout does not depend on it.
        uint64_t cells = static_cast<uint64_t>(Count(r.captions) + Count(r.values));
        for (int j = 0; r.trials && j < r.trialCount; ++j)
            cells += static_cast<uint64_t>(TrialRows(r.trials[j], bIntervals)) + Count(r.trials[j].captions);
        weights.push_back(cells);
        total += cells;
    }
    if (progress)
        progress->total = 2 * total;
    CWorkbook book;
    const bool intervals = bIntervals;
    // Each worksheet on its thread with a layout of its own: the column letters are state.
    const auto fill = [records, intervals](size_t i, CWorkbook& rows) {
        CExcelExportCmplx layout({});
        // A new layout starts with the intervals off, so the setting has to be carried over to
        // each one.
        layout.bIntervals = intervals;
        CSheetCells cells;
        return layout.WriteSheet(cells, records[i]) && cells.WriteTo(rows);
    };
    // The chain ends at the first failure, so Save runs only when every worksheet was filled.
    const bool written
        = book.Create(strPath) && book.AddSheets(names, weights, fill, progress, threads) && book.Save();
    if (written)
        return TRUE;
    bWriteStopped = book.Stopped();
    // A stop keeps the empty caption and the bare text; a writer error gets the catch-all text and
    // caption.
    return bWriteStopped ? RaiseError(book.Error()) : Failed(book.Error());
}

BOOL CExcelExportCmplx::WriteSheet(CSheetCells& sheet, const ExportRecord& r)
{
    int row = 1;
    cColumn = 'A';
    // '0' in the second letter marks a column of one letter.
    cColumn2 = '0';
    if (!WriteHeader(sheet, row, r))
        return FALSE;
    row = row + 1;
    const int trials = r.trials ? std::max(r.trialCount, 0) : 0;
    for (int j = 0; j < trials; ++j) {
        const ExportTrialItem& t = r.trials[j];
        // With bIntervals off a null pointer is passed, and WriteColumn then ends after the
        // values.
        if (!WriteColumn(sheet, row, t.captions, t.values, bIntervals ? t.rr : nullptr, t.rr ? t.rrCount : 0))
            return FALSE;
    }
    return TRUE;
}

BOOL CExcelExportCmplx::WriteHeader(CSheetCells& sheet, int& row, const ExportRecord& record)
{
    for (int k = 0; k < Count(record.captions); ++k)
        if (!WriteCell(sheet, row + k, Item(record.captions, k)))
            return FALSE;
    if (!NextColumn())
        return FALSE;
    for (int k = 0; k < Count(record.values); ++k)
        if (!WriteCell(sheet, row + k, Item(record.values, k), true))
            return FALSE;
    row += Count(record.values);
    // Back to column A, so that the first trial's step lands in B, below the client's values.
    return PrevColumn();
}

BOOL CExcelExportCmplx::WriteColumn(CSheetCells& sheet, int row, const ExportTextList& captions,
    const ExportTextList& values, const int32_t* rr, int rrCount)
{
    // The cursor visits column A for the captions and returns before stepping on. It is left on
    // this trial's column for the next call: trial 1 gets B, trial 25 Z, trial 26 AA and trial 701
    // ZZ.
    const char keep = cColumn;
    const char keep2 = cColumn2;
    cColumn = 'A';
    cColumn2 = '0';
    for (int k = 0; k < Count(captions); ++k)
        if (!WriteCell(sheet, row + k, Item(captions, k)))
            return FALSE;
    cColumn = keep;
    cColumn2 = keep2;
    if (!NextColumn())
        return FALSE;
    for (int k = 0; k < Count(values); ++k)
        if (!WriteCell(sheet, row + k, Item(values, k), true))
            return FALSE;
    if (!rr || rrCount <= 0)
        return TRUE;
    // Below the values: the caption in column A, the intervals as numbers, one a row.
    const int first = row + std::max(Count(captions), Count(values));
    std::string cell;
    FormatCell(cell, first);
    // The library turns the address into a column from 0: "AA11" gives 26. Rows here count from 1,
    // hence first - 1 below.
    const int col = lxw_name_to_col(cell.c_str());
    sheet.Text(first - 1, 0, kIntervalsCaption);
    for (int k = 0; k < rrCount; ++k)
        sheet.Number(first - 1 + k, col, rr[k], CWorkbook::kGeneral);
    return TRUE;
}

BOOL CExcelExportCmplx::WriteCell(CSheetCells& sheet, int row, const char* value, bool number)
{
    std::string cell;
    FormatCell(cell, row);
    std::string text;
    // An empty value is no failure: its cell is skipped and the layout goes on.
    if (!GetCellText(value, text))
        return TRUE;
    const int r = static_cast<int>(lxw_name_to_row(cell.c_str()));
    const int c = lxw_name_to_col(cell.c_str());
    double n = 0.0;
    int decimals = CWorkbook::kGeneral;
    // Captions come without the number flag, so a caption of digits stays text.
    if (number && CWorkbook::NumberOfText(value, n, decimals))
        sheet.Number(r, c, n, decimals);
    else
        sheet.Text(r, c, value);
    return TRUE;
}

BOOL CExcelExportCmplx::GetCellText(const char* value, std::string& text) const
{
    text.clear();
    // Two spaces are a value and are written; only a single one counts as empty.
    if (!value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0'))
        return FALSE;
    text = value;
    return TRUE;
}

// Z is followed by AA, AY by AZ and AZ by BA.
BOOL CExcelExportCmplx::NextColumn()
{
    if (cColumn2 == '0') {
        if (cColumn < 'Z')
            ++cColumn;
        else
            cColumn = cColumn2 = 'A';
        return TRUE;
    }
    if (cColumn2 < 'Z') {
        ++cColumn2;
        return TRUE;
    }
    if (cColumn == 'Z')
        return FALSE;
    cColumn2 = 'A';
    ++cColumn;
    return TRUE;
}

// Undoes NextColumn: BA goes back to AZ and AA to Z. At A it returns FALSE and changes nothing.
BOOL CExcelExportCmplx::PrevColumn()
{
    if (cColumn2 == '0') {
        if (cColumn == 'A')
            return FALSE;
        --cColumn;
        return TRUE;
    }
    if (cColumn2 > 'A') {
        --cColumn2;
        return TRUE;
    }
    if (cColumn == 'A') {
        cColumn = 'Z';
        cColumn2 = '0';
        return TRUE;
    }
    --cColumn;
    cColumn2 = 'Z';
    return TRUE;
}

void CExcelExportCmplx::FormatCell(std::string& text, int row) const
{
    text.clear();
    text += cColumn;
    if (cColumn2 != '0')
        text += cColumn2;
    text += std::to_string(row);
}
