// A stand-in "ExportData.dll" for the tests of the export: it writes down what the
// program hands it, in files of the working folder, and answers as the test wants.
//   InitExportByFile: "exp.calls" gets a line with its arguments and the exchange file's
//   mode; "exp.offered" a copy of the exchange file. A file "exp.answer" holding "cancel"
//   makes it answer 0; any other "exp.answer" becomes the exchange file. Else it keeps
//   every line offered and answers 1.
//   SessionExport: "exp.received" gets the records, one line an item.
// Built without ZEL_WITH_SESSION_EXPORT it lacks that export.
#include "interfaces/ExportDataExports.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#define RECORDER_API extern "C" __attribute__((visibility("default")))

namespace {

std::string ReadAll(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const char* name, const std::string& text, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream out(name, std::ios::binary | mode);
    out << text;
}

#ifdef ZEL_WITH_SESSION_EXPORT
void Pairs(std::ostringstream& out, const char* indent, const ExportTextList& captions, const ExportTextList& values)
{
    const int n = captions.count > values.count ? captions.count : values.count;
    for (int k = 0; k < n; ++k)
        out << indent << (k < captions.count ? captions.items[k] : "") << '='
            << (k < values.count ? values.items[k] : "") << '\n';
}
#endif

} // namespace

RECORDER_API void Initialize()
{
    WriteAll("exp.calls", "Initialize\n", std::ios::app);
}

RECORDER_API unsigned char InitExportByFile(void* window, int32_t a, int32_t b)
{
    struct stat st { };
    const bool there = stat("exp.$$$", &st) == 0;
    std::ostringstream line;
    line << "InitExportByFile window=" << (window ? "set" : "null") << ' ' << a << ' ' << b
         << " mode=" << (there ? std::to_string(st.st_mode & 0777) : std::string("none")) << '\n';
    WriteAll("exp.calls", line.str(), std::ios::app);
    WriteAll("exp.offered", ReadAll("exp.$$$"));
    std::ifstream answer("exp.answer", std::ios::binary);
    if (!answer)
        return 1;
    const std::string chosen = ReadAll("exp.answer");
    if (chosen == "cancel")
        return 0;
    WriteAll("exp.$$$", chosen);
    return 1;
}

#ifdef ZEL_WITH_SESSION_EXPORT
RECORDER_API void SessionExport(void* window, const ExportRecord* records, int32_t count)
{
    std::ostringstream out;
    out << "SessionExport window=" << (window ? "set" : "null") << " records " << count << '\n';
    for (int i = 0; i < count; ++i) {
        const ExportRecord& r = records[i];
        out << "record " << i << '\n';
        Pairs(out, " ", r.captions, r.values);
        for (int j = 0; j < r.trialCount; ++j) {
            const ExportTrialItem& t = r.trials[j];
            out << " trial " << j << '\n';
            Pairs(out, "  ", t.captions, t.values);
            out << "  rr " << t.rrCount << ':';
            for (int k = 0; k < t.rrCount; ++k)
                out << ' ' << t.rr[k];
            out << '\n';
        }
    }
    WriteAll("exp.received", out.str());
}
#endif
