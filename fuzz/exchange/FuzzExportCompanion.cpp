// Reading the raw records of a companion that is the input, beside an export file of
// three sessions (1, 2 and 3) of an older writer (no mark): whole records of those
// sessions, all the companion holds or, told, those before its damage.
#include "FuzzSupport.h"
#include "exchange/ExportFile.h"
#include "platform/BinaryIO.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// An export image of no trial definitions and three sessions without trials.
std::vector<uint8_t> ThreeSessions()
{
    Bytes image(2516, 0);
    BlockWriter h(image);
    h.PutI32(2512, 3);
    StreamWriter w;
    for (int32_t id = 1; id <= 3; ++id) {
        w.I32(0);
        w.I32(id);
        w.I32(1);
        w.I32(1);
        w.F64(45000.0);
        w.I32(0);
    }
    w.U32(0);
    image.insert(image.end(), w.data.begin(), w.data.end());
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> image = ThreeSessions();
    static const bool written = (FuzzExchange::WritePacked("input.exp", image.data(), image.size()), true);
    (void)written;
    FuzzExchange::WritePacked("inputecg.ex_", data, size);
    CExportFile file;
    if (!file.Read("input.exp"))
        std::abort();
    size_t bytes = 0;
    for (const auto& [session, of] : file.EcgOf) {
        if (session < 1 || session > 3 || of.nRecords == 0 || of.nLowestTrial > of.nHighestTrial)
            std::abort();
        bytes += 12 * of.nRecords + 12 * of.nSamples;
    }
    // Records without samples are passed over: each is a head of 12 bytes. Read without a
    // notice, the records are the whole companion.
    if (bytes > size || (!file.EcgOf.empty() && file.EcgNotice().empty() && (size - bytes) % 12 != 0))
        std::abort();
    // Read again, the companion gives what the read found, record by record: in any order
    // of the sessions (from its start again for one behind), in the order of their first
    // records, as the Add takes them, and gathered first (where the sessions' records lie
    // among each other's, from a temporary, in any order and as often as asked).
    std::vector<int32_t> any;
    for (const auto& entry : file.EcgOf)
        any.push_back(entry.first);
    std::vector<int32_t> theirs = any;
    std::sort(theirs.begin(), theirs.end(),
        [&](int32_t a, int32_t b) { return file.EcgOf.at(a).nFirst < file.EcgOf.at(b).nFirst; });
    std::vector<int32_t> twice = theirs;
    twice.insert(twice.end(), any.begin(), any.end());
    const struct {
        const std::vector<int32_t>& order;
        bool gathered;
    } readings[] = { { any, false }, { theirs, false }, { twice, true } };
    for (const auto& reading : readings) {
        CExportEcgRecords again(file);
        if (reading.gathered && !again.Gather(theirs))
            std::abort();
        for (const int32_t session : reading.order) {
            const ExportEcgOfSession& of = file.EcgOf.at(session);
            uint32_t records = 0;
            uint64_t samples = 0;
            const BOOL whole = again.ReadSession(session, [&](int32_t trial, const EcgSampleArray& s) {
                if (trial < of.nLowestTrial || trial > of.nHighestTrial)
                    std::abort();
                ++records;
                samples += s.size();
                return TRUE;
            });
            if (!whole || records != of.nRecords || samples != of.nSamples)
                std::abort();
        }
        again.Release(nullptr);
    }
    return 0;
}
