#pragma once
// Text files of whole numbers, one a line: the interval files of the ASCII import and the
// line reader of the batch import. The file is read line by line through a small buffer,
// never whole, so a file of any size (or a line without end) costs a bounded amount of
// memory.
#include "exchange/FormatError.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The leading integer of a text: blanks skipped, an optional sign, then the decimal digits
// up to the first other character. 0 without digits, and 0 when the number does not fit
// 32 bits.
int32_t LeadingInt(std::string_view text);

class CIntListFile : public CFormatError {
public:
    // Of a longer line only its first bytes count.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    // Opens the file for reading; IsOpen() and Error() tell the outcome. Only a regular
    // file opens: a FIFO, a device or a folder is refused at once.
    explicit CIntListFile(const std::string& fileName);
    // Reads the stream from its position on; `name` stands for it in GetFileName().
    CIntListFile(std::istream& in, const std::string& name);
    ~CIntListFile();
    CIntListFile(const CIntListFile&) = delete;
    CIntListFile& operator=(const CIntListFile&) = delete;

    BOOL IsOpen() const { return in != nullptr; }
    const std::string& GetFileName() const { return strFileName; }
    // Error(): why the file could not be opened or read on; empty while neither happened.

    // The next line without its line end (a CR before it is dropped too), cut to its first
    // kMaxLineBytes bytes. FALSE at the end of the file and on a read error.
    BOOL ReadString(std::string& line);
    // The lines ReadString has given so far: the number of the last one, counted from 1.
    size_t LineNumber() const { return nLines; }

    // Whether a line can be one of a text file: it holds no NUL and no control character
    // but a tab, a vertical tab, a form feed, a carriage return and the end mark of older
    // systems' text files (Ctrl-Z).
    static bool IsTextLine(std::string_view line);
    // Whether a line begins with a number: blanks, an optional sign, then a digit.
    static bool BeginsWithNumber(std::string_view line);

    // Empties the array, then appends every line's leading integer, 0 included. FALSE on a
    // read error (the values read so far stay), at the first line that is not text
    // (NotTextLine(); the values before it stay) and when the file holds more than
    // `maxCount` lines (TooMany(); the array then holds maxCount values).
    BOOL ReadInts(std::vector<int32_t>& values, size_t maxCount = SIZE_MAX);
    BOOL TooMany() const { return bTooMany; }
    // What ReadInts saw of the lines besides their values: those that begin with a number,
    // the others that are not blank, and the first of these (its number and its text).
    struct Tally {
        size_t numbers = 0;
        size_t others = 0;
        size_t firstOther = 0;
        std::string firstOtherText;
    };
    const Tally& Lines() const { return tally; }
    // The number of the line that is not text at which ReadInts stopped; 0 for none.
    size_t NotTextLine() const { return nNotText; }

private:
    // Refills the buffer; false at the end of the file or on a read error.
    bool Fill();

    std::string strFileName;
    std::unique_ptr<std::istream> file; // the file opened by name
    std::istream* in = nullptr;
    std::vector<char> buffer;
    size_t nPos = 0;
    size_t nEnd = 0;
    bool bEof = false;
    BOOL bTooMany = FALSE;
    size_t nLines = 0;
    size_t nNotText = 0;
    Tally tally;
};
