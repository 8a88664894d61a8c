#include "exchange/Workbook.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode the file keeps when it is replaced, else the one a new file gets.
mode_t ModeFor(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool SyncFile(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int err = errno;
    close(fd);
    errno = err;
    return synced;
}

} // namespace

CWorkbook::~CWorkbook()
{
    Discard();
}

void CWorkbook::Discard()
{
    if (book)
        lxw_workbook_free(book);
    book = nullptr;
    sheet = nullptr;
    if (!strTemp.empty())
        unlink(strTemp.c_str());
    strTemp.clear();
}

bool CWorkbook::Fail(const std::string& what)
{
    strError = what;
    return false;
}

bool CWorkbook::Check(int result, const char* what)
{
    if (result == LXW_NO_ERROR)
        return true;
    return Fail(std::string(what) + ": " + lxw_strerror(static_cast<lxw_error>(result)));
}

size_t CWorkbook::TextChars(const std::string& text)
{
    return lxw_utf8_strlen(text.c_str());
}

bool CWorkbook::Create(const std::string& path)
{
    Discard();
    strError.clear();
    strPath = path;
    std::string tmp = path + ".XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(FolderOf(path) + ": no file can be made there: " + std::strerror(errno));
    strTemp = tmp;
    const bool moded = fchmod(fd, ModeFor(path)) == 0;
    const int err = errno;
    close(fd);
    if (!moded) {
        Discard();
        return Fail(tmp + ": " + std::strerror(err));
    }
    book = workbook_new(strTemp.c_str());
    if (!book) {
        Discard();
        return Fail("the workbook could not be started (out of memory)");
    }
    return true;
}

bool CWorkbook::AddSheet(const std::string& name)
{
    if (!book)
        return Fail("no workbook");
    sheet = workbook_add_worksheet(book, name.c_str());
    return sheet ? true : Fail("the worksheet \"" + name + "\" could not be added");
}

bool CWorkbook::WriteText(int row, int col, const std::string& text)
{
    if (!sheet)
        return Fail("no worksheet");
    return Check(
        worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text.c_str(), nullptr),
        "a cell could not be written");
}

bool CWorkbook::WriteNumber(int row, int col, double value)
{
    if (!sheet)
        return Fail("no worksheet");
    return Check(
        worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, nullptr),
        "a cell could not be written");
}

bool CWorkbook::Save()
{
    if (!book)
        return Fail("no workbook");
    // Closing writes the file and frees the workbook, whatever its result.
    const lxw_error written = workbook_close(book);
    book = nullptr;
    sheet = nullptr;
    if (written != LXW_NO_ERROR) {
        const std::string why = std::string("the workbook could not be written: ") + lxw_strerror(written);
        Discard();
        return Fail(why);
    }
    if (!SyncFile(strTemp, O_RDONLY) || rename(strTemp.c_str(), strPath.c_str()) != 0) {
        const std::string why = strPath + ": " + std::strerror(errno);
        Discard();
        return Fail(why);
    }
    strTemp.clear();
    SyncFile(FolderOf(strPath), O_RDONLY | O_DIRECTORY);
    return true;
}
