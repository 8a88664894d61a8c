#pragma once
// A workbook in the Office Open XML form (.xlsx), written through libxlsxwriter: named
// worksheets and text or number cells by row and column (both from 0). It is written
// under a temporary name beside its file and renamed over it once complete, so a failed
// save leaves the old file, or none, and no temporary.
//
// The export library is built from this source too: it includes nothing of the program.
#include <string>

typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;

class CWorkbook {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxTextChars = 32767;

    CWorkbook() = default;
    // A workbook that was not saved leaves nothing behind.
    ~CWorkbook();
    CWorkbook(const CWorkbook&) = delete;
    CWorkbook& operator=(const CWorkbook&) = delete;

    // A new, empty workbook that Save() puts at `path`; its temporary is made now.
    bool Create(const std::string& path);
    // A new worksheet; the cells go to it from now on.
    bool AddSheet(const std::string& name);
    bool WriteText(int row, int col, const std::string& text);
    bool WriteNumber(int row, int col, double value);
    // Writes the workbook and puts it in place of the file.
    bool Save();
    // Why the last call failed.
    const std::string& Error() const { return strError; }
    // The characters of a UTF-8 text, as a cell counts them.
    static size_t TextChars(const std::string& text);

private:
    bool Fail(const std::string& what);
    bool Check(int result, const char* what);
    void Discard();

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::string strPath;
    std::string strTemp;
    std::string strError;
};
