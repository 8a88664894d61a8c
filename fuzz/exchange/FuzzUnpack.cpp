// Unpacking any file: a result or a refusal, never more than the cap written.
#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzExchange::WriteFile("input.zel", data, size);
    CZelZip zip;
    constexpr uint64_t kCap = 4 * 1024 * 1024;
    const int result = zip.Unpack("input.zel", "output.bin", kCap);
    if (result == 0 && Files::Size("output.bin") > static_cast<int64_t>(kCap))
        std::abort();
    std::remove("output.bin");
    return 0;
}
