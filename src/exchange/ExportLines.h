#pragma once
// The exchange file "exp.$$$" between the program and the export library: one line a
// session, "ClientRecID;display name;SessionRecID;date;" and a line feed, in UTF-8. The
// fields are not quoted, so a text field never holds ";", CR or LF.
//
// The export library is built from this source too: it includes nothing of the program.
#include "exchange/FormatError.h"

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One line: a session offered by the program, or chosen in the library.
struct ExportLine {
    int ClientRecID = 0;
    std::string name;
    int SessionRecID = 0;
    std::string date;
    bool operator==(const ExportLine&) const = default;
};

namespace ExportLines {

inline constexpr const char* kFileName = "exp.$$$";
// A file of the program's offer is far smaller; anything larger is refused unread.
inline constexpr size_t kMaxFileBytes = 64u << 20;

// ";" becomes "," and CR and LF become a space.
std::string CleanField(std::string_view text);
// The line with its line feed; the text fields cleaned.
std::string Format(const ExportLine& line);
// One line without its line feed (a CR before it is dropped here). A missing field reads
// as empty; false when the client or the session id is not a positive decimal.
bool Parse(std::string_view line, ExportLine& out);
// Every line of the text, LF or CRLF; empty lines are passed over, lines that do not
// parse are counted in `rejected`.
std::vector<ExportLine> ParseAll(std::string_view text, int& rejected);

} // namespace ExportLines

// The exchange file as the program writes it, line by line: made anew for this user alone
// (mode 0600) in place of whatever was there, never through a link. Read and rewritten
// whole by the library, and read whole by the program once the library is done. Error()
// names the file and the system's reason; Write and Close go on with the job of Create,
// every other call begins one.
class CExchangeFile : public CFormatError {
public:
    CExchangeFile() = default;
    ~CExchangeFile();
    CExchangeFile(const CExchangeFile&) = delete;
    CExchangeFile& operator=(const CExchangeFile&) = delete;

    bool Create(const std::string& path);
    bool IsOpen() const { return fd >= 0; }
    bool Write(std::string_view bytes);
    // False when the data may not have reached the file.
    bool Close();

    // The whole file, at most ExportLines::kMaxFileBytes; false with the reason
    // ("exp.$$$: ...") and no text.
    bool ReadFile(const std::string& path, std::string& text);
    // The whole stream, at most as much; `name` stands for it in the reason.
    bool Read(std::istream& in, const std::string& name, std::string& text);
    // The file rewritten with the lines (a temporary beside it renamed over it, readable by
    // this user only); false with the reason, the old file unchanged.
    bool RewriteFile(const std::string& path, const std::vector<ExportLine>& lines);
    // The lines into the stream, which is flushed; false with the reason.
    bool WriteLines(std::ostream& out, const std::string& name, const std::vector<ExportLine>& lines);

private:
    int fd = -1;
    std::string strPath;
};
