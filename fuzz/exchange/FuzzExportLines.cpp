// The export's exchange file as the export library may leave it: any text parsed into
// lines, each of them kept only with two positive ids, and a line written again from what
// was read parses to the same line.
#include "exchange/ExportLines.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int rejected = 0;
    const std::vector<ExportLine> lines = ExportLines::ParseAll(text, rejected);
    if (rejected < 0)
        std::abort();
    for (const ExportLine& line : lines) {
        if (line.ClientRecID <= 0 || line.SessionRecID <= 0)
            std::abort();
        int again = 0;
        const std::vector<ExportLine> back = ExportLines::ParseAll(ExportLines::Format(line), again);
        if (again != 0 || back.size() != 1 || back[0].ClientRecID != line.ClientRecID
            || back[0].SessionRecID != line.SessionRecID || back[0].name != ExportLines::CleanField(line.name)
            || back[0].date != ExportLines::CleanField(line.date))
            std::abort();
    }
    return 0;
}
