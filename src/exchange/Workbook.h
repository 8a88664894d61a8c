#pragma once
// A workbook in the Office Open XML form (.xlsx), written through libxlsxwriter: named
// worksheets and text or number cells by row and column (both from 0). Rows are streamed
// as they are written (the writer's constant-memory mode), so the cells of a worksheet go
// in row by row, from the top: a cell above the row in hand is refused. The rows wait in
// temporaries of the working folder, removed files that no one else sees and that go
// with the workbook. It is written under a temporary name beside its file, read back
// whole, and renamed over the file only when every part of it is complete, so a failed
// save (a disk that fills, a file too large) leaves the old file, or none, and no
// temporary.
//
// The export library is built from this source too: it includes nothing of the program.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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
    // An empty text writes no cell.
    bool WriteText(int row, int col, const char* text);
    bool WriteText(int row, int col, const std::string& text) { return WriteText(row, col, text.c_str()); }
    bool WriteNumber(int row, int col, double value);
    // Writes the workbook and puts it in place of the file.
    bool Save();
    // Writes the workbook into the stream instead (which is flushed); the file at the path
    // is not touched and no temporary stays, whatever the outcome.
    bool Save(std::ostream& out);
    // Why the last call failed, with the file it concerns.
    const std::string& Error() const { return strError; }
    // The characters of a UTF-8 text, as a cell counts them.
    static size_t TextChars(const std::string& text);

private:
    struct Sheet {
        lxw_worksheet* rows;
        std::string name;
        // The cells written: those of the rows before, the columns of the row in hand.
        uint64_t cells = 0;
        int row = -1;
        std::vector<int> columns;
        void Count(int atRow, int atColumn);
        uint64_t Cells() const;
    };

    bool Fail(const std::string& what);
    // The workbook written whole into its temporary.
    bool Finish();
    bool Check(int result, const char* what);
    // The rows streamed so far reached the sheet's temporary.
    bool SheetStreamed(const Sheet& which);
    // Room for the open temporary every worksheet holds.
    void AllowOpenFiles(size_t sheets) const;
    // The temporaries of the writer that are still open, closed.
    void CloseTemporaries() const;
    void Discard();
    // Keeps `fd` (the temporary's descriptor) open instead of the one held so far; -1 closes it.
    void HoldTemp(int fd);

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::vector<Sheet> sheets;
    std::string strPath;
    std::string strTemp;
    int fdTemp = -1;
    std::string strTempFolder;
    std::vector<int> fdsBefore;
    std::string strError;
};
