#include "exchange/ExcelExportCmplx.h"

#include "exchange/Workbook.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <xlsxwriter/utility.h>

namespace {

constexpr const char* kCatchAllText = "General Exception caught.";
constexpr const char* kCatchAllCaption = "Catch-All";
constexpr const char* kExtension = ".xlsx";

bool EndsWithExtension(const std::string& name)
{
    const size_t n = std::char_traits<char>::length(kExtension);
    if (name.size() < n)
        return false;
    return std::equal(name.end() - static_cast<std::ptrdiff_t>(n), name.end(), kExtension,
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

int Count(const ExportTextList& list)
{
    return list.items ? std::max(list.count, 0) : 0;
}

const char* Item(const ExportTextList& list, int k)
{
    const char* text = list.items[k];
    return text ? text : "";
}

// The rows a trial's column takes below its first row.
int TrialRows(const ExportTrialItem& trial, bool intervals)
{
    const int texts = std::max(Count(trial.captions), Count(trial.values));
    const int rr = intervals && trial.rr ? std::max(trial.rrCount, 0) : 0;
    return texts + rr;
}

} // namespace

void CSheetCells::Text(int row, int col, const char* text)
{
    if (text && text[0] != '\0')
        cells.push_back({ row, col, text, nullptr });
}

void CSheetCells::Number(int row, int col, const int32_t* value)
{
    cells.push_back({ row, col, nullptr, value });
}

bool CSheetCells::WriteTo(CWorkbook& book)
{
    std::stable_sort(cells.begin(), cells.end(),
        [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    bool written = true;
    for (size_t i = 0; i < cells.size() && written; ++i) {
        const Cell& c = cells[i];
        // Of a cell written more than once the last value stands.
        if (i + 1 < cells.size() && cells[i + 1].row == c.row && cells[i + 1].col == c.col)
            continue;
        written = c.text ? book.WriteText(c.row, c.col, c.text) : book.WriteNumber(c.row, c.col, *c.number);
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
    return ec ? name : (here / name).string();
}

BOOL CExcelExportCmplx::Failed(const std::string& reason)
{
    if (Prompts.error)
        Prompts.error(std::string(kCatchAllText) + "\n" + reason, kCatchAllCaption);
    return FALSE;
}

BOOL CExcelExportCmplx::Fits(const ExportRecord* records, int count)
{
    auto refuse = [this](int record, const std::string& why) {
        if (Prompts.error)
            Prompts.error("Client record " + std::to_string(record + 1) + ": " + why + " Nothing was written.", "");
        return FALSE;
    };
    auto textsFit = [](const ExportTextList& list) {
        for (int k = 0; k < Count(list); ++k)
            if (CWorkbook::TextChars(Item(list, k)) > static_cast<size_t>(CWorkbook::kMaxTextChars))
                return false;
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
    strPath = WorkbookPath(fileName);
    if (!records || count <= 0 || !Fits(records, count))
        return FALSE;
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Failed(strPath + " is a folder.");
        if (!Prompts.askReplace || !Prompts.askReplace(strPath + " already exists.\nDo you want to replace it?"))
            return FALSE;
    }
    CWorkbook book;
    if (!book.Create(strPath))
        return Failed(book.Error());
    CSheetCells cells;
    for (int i = 0; i < count; ++i) {
        const ExportRecord& r = records[i];
        if (!book.AddSheet("Client " + std::to_string(i + 1)))
            return Failed(book.Error());
        int row = 1;
        cColumn = 'A';
        cColumn2 = '0';
        if (!WriteHeader(cells, row, r))
            return Failed(book.Error());
        row = row + 1;
        const int trials = r.trials ? std::max(r.trialCount, 0) : 0;
        for (int j = 0; j < trials; ++j) {
            const ExportTrialItem& t = r.trials[j];
            if (!WriteColumn(cells, row, t.captions, t.values, bIntervals ? t.rr : nullptr, t.rr ? t.rrCount : 0))
                return Failed(book.Error());
        }
        // The worksheet's rows go out from the top, its columns in turn within each.
        if (!cells.WriteTo(book))
            return Failed(book.Error());
    }
    if (!book.Save())
        return Failed(book.Error());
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
        if (!WriteCell(sheet, row + k, Item(record.values, k)))
            return FALSE;
    row += Count(record.values);
    return PrevColumn();
}

BOOL CExcelExportCmplx::WriteColumn(CSheetCells& sheet, int row, const ExportTextList& captions,
    const ExportTextList& values, const int32_t* rr, int rrCount)
{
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
        if (!WriteCell(sheet, row + k, Item(values, k)))
            return FALSE;
    if (!rr || rrCount <= 0)
        return TRUE;
    // Below the values: the caption in column A, the intervals as numbers, one a row.
    const int first = row + std::max(Count(captions), Count(values));
    std::string cell;
    FormatCell(cell, first);
    const int col = lxw_name_to_col(cell.c_str());
    sheet.Text(first - 1, 0, kIntervalsCaption);
    for (int k = 0; k < rrCount; ++k)
        sheet.Number(first - 1 + k, col, &rr[k]);
    return TRUE;
}

BOOL CExcelExportCmplx::WriteCell(CSheetCells& sheet, int row, const char* value)
{
    std::string cell;
    FormatCell(cell, row);
    std::string text;
    if (GetCellText(value, text))
        sheet.Text(static_cast<int>(lxw_name_to_row(cell.c_str())), lxw_name_to_col(cell.c_str()), value);
    return TRUE;
}

BOOL CExcelExportCmplx::GetCellText(const char* value, std::string& text) const
{
    text.clear();
    if (!value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0'))
        return FALSE;
    text = value;
    return TRUE;
}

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
