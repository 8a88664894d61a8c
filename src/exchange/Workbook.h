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
// Many worksheets can be written on several threads at once (AddSheets): each thread
// writes a run of them as a workbook of its own into a removed temporary, and the
// workbook is put together from their packed worksheets and the parts of one workbook
// that names them all, so it holds what one writer would have written.
//
// The export library is built from this source too: it includes nothing of the program.
#include "exchange/FormatError.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;
typedef struct lxw_format lxw_format;

// How far a write of worksheets on several threads is, and its stop: shared with the
// thread that watches it.
struct WorkbookProgress {
    // Set before the write: the units of the whole job (twice the weights of the sheets).
    std::atomic<uint64_t> total { 0 };
    std::atomic<uint64_t> done { 0 };
    // Set by the watcher: the write ends at its next cell, or its next worksheet once the
    // cells are in, and nothing of it stays.
    std::atomic<bool> stop { false };
};

class CWorkbook : public CFormatError {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxTextChars = 32767;
    // A number cell in the spreadsheet's general form, else with this many decimals shown.
    static constexpr int kGeneral = -1;
    static constexpr int kMaxDecimals = 15;
    // Why a stopped write failed.
    static constexpr const char* kStoppedText = "Cancelled.";

    CWorkbook();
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
    bool WriteNumber(int row, int col, double value, int decimals = kGeneral);
    // The worksheets named, each filled by `fill` (called with the sheet's index and the
    // workbook whose current worksheet it is, into which it writes the sheet's cells), on
    // `threads` threads (0: one a core); `weights` (a cell count, say) share the sheets out
    // among them. Only on a workbook without worksheets yet; `fill` must touch only what
    // is its own or read-only. With `progress`, each sheet's weight counts once when its
    // cells are in and once when its thread has packed it; its stop ends the write.
    using SheetFill = std::function<bool(size_t sheet, CWorkbook& rows)>;
    bool AddSheets(const std::vector<std::string>& names, const std::vector<uint64_t>& weights, const SheetFill& fill,
        WorkbookProgress* progress = nullptr, unsigned threads = 0);
    // Writes the workbook and puts it in place of the file.
    bool Save();
    // Writes the workbook into the stream instead (which is flushed); the file at the path
    // is not touched and no temporary stays, whatever the outcome.
    bool Save(std::ostream& out);
    // Error() keeps the first failure since Create, with the file it concerns. The write
    // ended at a stop asked for through the progress.
    bool Stopped() const { return bStopped; }
    // The characters of a UTF-8 text, as a cell counts them.
    static size_t TextChars(const std::string& text);
    // A text that is wholly a number, written plainly ("-12.50", "812"; no sign before a
    // zero, no leading zero, no exponent): its value, and the decimals of a number cell
    // that shows the same digits (kGeneral for a whole number of up to 11 digits). False
    // for any other text, and for one whose digits a number cell cannot keep.
    static bool NumberOfText(const char* text, double& value, int& decimals);

private:
    // The temporary of a worksheet's rows, which the workbook makes and closes itself.
    class RowsFile;
    struct Sheet {
        lxw_worksheet* rows;
        std::string name;
        // Its rows' temporary: the writer's stream for them.
        std::unique_ptr<RowsFile> file;
        // The cells written: those of the rows before, the columns of the row in hand.
        uint64_t cells = 0;
        int row = -1;
        std::vector<int> columns;
        void Count(int atRow, int atColumn);
        uint64_t Cells() const;
    };

    struct Part;
    // The workbook of one thread's run of sheets, in a removed temporary of `folder`,
    // dated `created`.
    bool CreatePart(const std::string& path, const std::string& folder, bool streamed, time_t created);
    // A new writer at `file`: `streamed` in the constant-memory mode; its number formats made.
    bool StartBook(const char* file, bool streamed);
    // The workbook written whole into its temporary.
    bool Finish();
    // The workbook of the temporary put together from this one's parts and the worksheets
    // of `parts`.
    bool Assemble();
    bool Check(int result, const char* what);
    // A stop was asked through the progress; the write ends at it (false, "Cancelled.").
    bool StopAsked() const;
    bool Stop();
    // Before a cell: false once a stop asked through the progress is heard (looked at
    // every few thousand cells).
    bool GoOn();
    // The rows streamed so far reached the sheet's temporary.
    bool SheetStreamed(const Sheet& which);
    // Room for `count` open files more.
    void AllowOpenFiles(size_t count) const;
    void Discard();
    // Keeps `fd` (the temporary's descriptor) open instead of the one held so far; -1 closes it.
    void HoldTemp(int fd);

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::vector<Sheet> sheets;
    // The number formats, by decimals shown.
    std::vector<lxw_format*> formats;
    // Of AddSheets: the workbook that names every worksheet, the workbooks of the threads,
    // and where each sheet's rows are (the part, and the sheet's number in it).
    std::unique_ptr<CWorkbook> index;
    std::vector<std::unique_ptr<CWorkbook>> parts;
    std::vector<std::pair<size_t, size_t>> sheetsAt;
    // A part: its temporary has no name (its file is the descriptor's). The progress of
    // AddSheets, whose stop the cells, the close of the worksheets, the assembly and the
    // save hear.
    bool bPart = false;
    WorkbookProgress* pProgress = nullptr;
    unsigned nCellsSinceCheck = 0;
    bool bStopped = false;
    std::string strPath;
    std::string strTemp;
    int fdTemp = -1;
    std::string strTempFolder;
    // The date of the document properties.
    time_t tCreated = 0;
};
