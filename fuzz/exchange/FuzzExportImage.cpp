// Reading an export file whose unpacked image is the input: TRUE with counts that fit, or
// FALSE with an empty object.
#include "FuzzSupport.h"
#include "exchange/ExportFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzExchange::WritePacked("input.exp", data, size);
    CExportFile file;
    if (file.Read("input.exp")) {
        for (const ExportSessionEntry& e : file.Sessions)
            if (e.Trials.size() != e.TrialRecords.size()
                || e.TrialRecords.size() != static_cast<size_t>(e.Record.nTrials))
                std::abort();
    } else if (!file.Sessions.empty() || !file.Protocol.Trials.empty() || !file.Client.LastName.empty()) {
        std::abort();
    }
    return 0;
}
