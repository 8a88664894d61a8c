// The text imports on any file: the interval reader's lines and values, and the batch
// format's records, from one input.
//
// Byte 0: the largest number of values a batch record keeps (0 to 255). The rest: the
// file.
#include "exchange/BatchImport.h"
#include "exchange/IntListFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One file for every input, removed when the fuzzer ends.
struct ScratchFile {
    std::string path = "/tmp/zel-fuzz-import-" + std::to_string(getpid()) + ".txt";
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& FilePath()
{
    static const ScratchFile file;
    return file.path;
}

// The lines of the file as the reader gives them: split at LF, a CR before it dropped.
size_t CountLines(const uint8_t* p, size_t n)
{
    size_t lines = 0;
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '\n')
            ++lines;
    return lines + (n > 0 && p[n - 1] != '\n' ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t maxValues = data[0];
    const uint8_t* text = data + 1;
    const size_t n = size - 1;
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(text, 1, n, f);
    std::fclose(f);

    {
        CIntListFile file(FilePath());
        std::vector<int32_t> values;
        if (file.ReadInts(values)) {
            if (values.size() != CountLines(text, n))
                std::abort();
        } else {
            // Refused only at a line that is not text, keeping the values before it.
            const size_t at = file.NotTextLine();
            if (at == 0 || values.size() != at - 1 || file.HasError())
                std::abort();
        }
    }
    {
        CIntListFile file(FilePath());
        CBatchParser parser(
            [&](const BatchRecord& r) {
                if (r.Intervals.size() > maxValues)
                    std::abort();
                for (int32_t v : r.Intervals)
                    if (v == 0)
                        std::abort();
            },
            maxValues);
        std::string line;
        while (file.ReadString(line)) {
            if (line.size() > CIntListFile::kMaxLineBytes)
                std::abort();
            parser.Feed(line);
        }
        parser.Finish();
    }
    return 0;
}
