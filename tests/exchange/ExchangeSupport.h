#pragma once
// What the exchange tests share: whole files as bytes, the entries of a folder, and a
// child process whose writes stop at a file size limit (a disk that is full half-way).
#include "../database/CheckFixtures.h"
#include "database/EcgTypes.h"
#include "exchange/ZelZip.h"
#include "platform/BinaryIO.h"

#include <functional>
#include <istream>
#include <set>
#include <string>
#include <vector>

class CExportFile;

namespace ExchangeTest {

// Whole files as bytes, as the database tests read them.
using CheckFixtures::FileOf;
void WriteBytes(const std::string& path, const Bytes& data);
// The names in the folder, "." and ".." and the trace logs left out.
std::set<std::string> Entries(const std::string& folder);
// Runs `body` in a child whose files cannot grow beyond `limit` bytes (a write beyond it
// fails with EFBIG instead of killing the child); answers the child's result (the low
// eight bits of what `body` returned), -1000 when the child did not exit.
int WithFileSizeLimit(uint64_t limit, const std::function<int()>& body);
// Bytes that zlib can halve but not much more: decimal digits of a simple sequence.
Bytes HalfCompressible(size_t size, uint32_t seed = 1);

// A raw record of a companion as the Get stores it: its session, its trial, its samples.
struct RawRecord {
    int32_t session = 0;
    int32_t trial = 0;
    EcgSampleArray samples;
};
// The raw records a read of `file` found, read again from its companion (`companion`: from
// that stream, at its start), session by session in the file's order: what a Get of every
// session stores. Empty, and the test failed, when they could not be read again.
std::vector<RawRecord> RawRecordsOf(const CExportFile& file, std::istream* companion = nullptr);

// The export file `from` with its companion as an older writer may have written them, at
// `to`: the header without the mark of its companion, the companion's raw-record blocks
// last to first.
void OlderWritersBackwards(const std::string& from, const std::string& to);
// The same with the blocks by trial: every session's record of trial 0, then of trial 1
// and so on (the sessions' records among each other's), each trial's in the file's order.
void OlderWritersByTrial(const std::string& from, const std::string& to);

// The packer's block of that index (in each file it packs) fails with a zlib code while
// the object lives.
class FailingBlock final : public CZelZip::IFaults {
public:
    FailingBlock(uint64_t index, int code)
        : nIndex(index)
        , nCode(code)
    {
        CZelZip::SetFaults(this);
    }
    ~FailingBlock() override { CZelZip::SetFaults(nullptr); }
    FailingBlock(const FailingBlock&) = delete;
    FailingBlock& operator=(const FailingBlock&) = delete;
    int BlockFault(uint64_t index) override { return index == nIndex ? nCode : 0; }

private:
    uint64_t nIndex;
    int nCode;
};

} // namespace ExchangeTest
