#pragma once
// Deflate of one stream in blocks on several threads. Every block but the first is primed
// with the last 32 KiB of the block before as its dictionary, and every block but the last
// ends with a full flush, so the packed blocks written one after the other are one raw
// deflate stream, whatever the number of threads. The caller puts the zlib header before
// it and the Adler-32 of the whole (the blocks' values combined) after it.
//
// The caller fills blocks in order, hands them over and takes them back packed in the
// same order; at most a few blocks per thread are under way, so the memory stays a few
// blocks per thread whatever the stream's length. Without threads the blocks are packed
// on the caller's thread when it asks for them.
#include "exchange/FormatError.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

class CParallelDeflate {
public:
    static constexpr size_t kWindow = 32 * 1024;

    struct Block : CFormatError {
        uint64_t nIndex = 0;
        bool bLast = false;
        std::vector<uint8_t> data;       // the bytes to pack
        std::vector<uint8_t> dictionary; // the last bytes of the block before
        std::vector<uint8_t> packed;     // the deflate data of the block
        uLong adler = 0;                 // Adler-32 of `data`
        int rc = Z_OK;                   // zlib's result; not Z_OK: Error() says why
        bool bDone = false;
        // zlib's result, and why when it is not Z_OK.
        void SetResult(int code, const std::string& why = {})
        {
            ClearError();
            rc = code;
            if (code != Z_OK)
                RaiseError(why);
        }
    };
    // 0, or the zlib code with which the block of that index is to fail (for tests).
    using FaultHook = std::function<int(uint64_t index)>;

    // `threads` workers (fewer when the system gives fewer; none: packed on the caller's
    // thread), each with a deflate state at zlib's default level.
    CParallelDeflate(unsigned threads, FaultHook fault = {});
    // Stops the workers once their current block is done, and waits for them.
    ~CParallelDeflate();
    CParallelDeflate(const CParallelDeflate&) = delete;
    CParallelDeflate& operator=(const CParallelDeflate&) = delete;

    // Whether another block may be handed over now.
    bool HasRoom() const { return flight.size() < nWindow; }
    bool Empty() const { return flight.empty(); }

    // The buffer of the next block, for the caller to fill (its old bytes are any).
    std::vector<uint8_t>& Fill();
    // The filled buffer is the next block of the stream; `last`: the stream ends with it.
    void Submit(bool last);
    // The oldest block handed over, once packed.
    const Block& Front();
    // Done with the front block.
    void PopFront();

    // Packs one block with `z`, a raw deflate state made by `Init` (or reset after a block).
    static void Pack(z_stream& z, Block& block);
    static int Init(z_stream& z);

private:
    // Packs the block with `z`, or fails it: by the fault hook, or with `init` when the
    // deflate state could not be made (`z` null).
    void Run(z_stream* z, int init, Block& block);
    void Work();

    FaultHook fault;
    size_t nWindow;
    uint64_t nNext = 0;
    std::vector<uint8_t> tail; // the last bytes of the block handed over before
    std::unique_ptr<Block> filling;
    std::deque<std::unique_ptr<Block>> flight; // handed over, in stream order
    std::vector<std::unique_ptr<Block>> spare;
    // The deflate state of the caller's thread, when there are no workers.
    z_stream zInline {};
    bool bInlineReady = false;
    int nInlineInit = Z_OK;

    std::mutex lock;
    std::condition_variable wake, done;
    std::deque<Block*> queue; // handed over, not yet taken by a worker
    bool bStop = false;
    std::vector<std::thread> workers;
};
