/*
 * Turns a stream of bytes into raw deflate pieces that join end to end. Submit numbers the filled
 * block, gives it the end of the block before and puts it in flight and on the queue. A worker
 * takes it through Run and Pack and sets bDone; Front waits for that flag on the oldest block, and
 * PopFront keeps the block for reuse by Fill. Only the caller's thread touches flight, filling,
 * spare and tail, so the lock guards just the queue, bStop and the workers' bDone.
 */
#include "exchange/ParallelDeflate.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace {

// What compress uses: zlib's default level and memory level, a window of 32 KiB.
constexpr int kMemLevel = 8;

void Failed(CParallelDeflate::Block& block, int rc, const z_stream* z)
{
    // zlib often leaves msg null; zError then gives the general text for the code.
    const char* text = z && z->msg ? z->msg : zError(rc);
    block.SetResult(rc, text ? text : "zlib error " + std::to_string(rc));
}

} // namespace

CParallelDeflate::CParallelDeflate(unsigned threads, FaultHook faultHook)
    : fault(std::move(faultHook))
{
    // A count of 1 starts no worker, just as 0 does: Front then packs on the caller's thread.
    if (threads > 1) {
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                workers.emplace_back(&CParallelDeflate::Work, this);
            } catch (const std::system_error&) {
                // The blocks go to the threads there are.
                break;
            }
        }
    }
    // Two blocks per thread: one being packed, one read and waiting.
    nWindow = workers.empty() ? 1 : 2 * workers.size();
}

CParallelDeflate::~CParallelDeflate()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        bStop = true;
        // Blocks no worker has taken are dropped unpacked; flight owns them, the queue holds bare
        // pointers.
        queue.clear();
    }
    wake.notify_all();
    for (std::thread& t : workers)
        t.join();
    if (bInlineReady)
        deflateEnd(&zInline);
}

std::vector<uint8_t>& CParallelDeflate::Fill()
{
    if (!filling) {
        if (spare.empty()) {
            filling = std::make_unique<Block>();
        } else {
            filling = std::move(spare.back());
            spare.pop_back();
        }
    }
    return filling->data;
}

void CParallelDeflate::Submit(bool last)
{
    Fill();
    Block& b = *filling;
    b.nIndex = nNext++;
    b.bLast = last;
    b.dictionary = tail;
    b.SetResult(Z_OK);
    b.bDone = false;
    const size_t keep = std::min(kWindow, b.data.size());
    // Taken before any worker sees the block, and after the old tail went into its dictionary. A
    // block of 100,000 bytes leaves those from 67,232 on; one of 10 bytes leaves just 10.
    tail.assign(b.data.end() - static_cast<std::ptrdiff_t>(keep), b.data.end());
    flight.push_back(std::move(filling));
    if (workers.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(flight.back().get());
    }
    wake.notify_one();
}

// Call it only while Empty() is false. PopFront must come after it, as a worker may still be
// writing to a block that is not done.
const CParallelDeflate::Block& CParallelDeflate::Front()
{
    Block& b = *flight.front();
    if (workers.empty()) {
        if (!bInlineReady) {
            nInlineInit = Init(zInline);
            bInlineReady = nInlineInit == Z_OK;
        }
        Run(bInlineReady ? &zInline : nullptr, nInlineInit, b);
        b.bDone = true;
        return b;
    }
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [&b] { return b.bDone; });
    return b;
}

void CParallelDeflate::PopFront()
{
    spare.push_back(std::move(flight.front()));
    flight.pop_front();
}

int CParallelDeflate::Init(z_stream& z)
{
    z = z_stream {};
    // Negative window bits make zlib write raw deflate, with no header or checksum of its own.
    return deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY);
}

void CParallelDeflate::Pack(z_stream& z, Block& b)
{
    try {
        int rc = deflateReset(&z);
        if (rc == Z_OK && !b.dictionary.empty())
            rc = deflateSetDictionary(&z, b.dictionary.data(), static_cast<uInt>(b.dictionary.size()));
        if (rc != Z_OK)
            return Failed(b, rc, &z);
        const uInt size = static_cast<uInt>(b.data.size());
        b.adler = adler32(adler32(0L, Z_NULL, 0), b.data.data(), size);
        // Room for the whole block and its flush marker; more only for data that grows.
        b.packed.resize(deflateBound(&z, size) + 16);
        z.next_in = b.data.data();
        z.avail_in = size;
        // A full flush ends on a byte boundary, so the next block's bytes can follow directly;
        // Z_FINISH marks the end of the stream.
        const int flush = b.bLast ? Z_FINISH : Z_FULL_FLUSH;
        size_t have = 0;
        for (;;) {
            z.next_out = b.packed.data() + have;
            z.avail_out = static_cast<uInt>(b.packed.size() - have);
            rc = deflate(&z, flush);
            have = b.packed.size() - z.avail_out;
            if (rc == Z_STREAM_ERROR)
                return Failed(b, rc, &z);
            // A flush that filled the output exactly may have more to give, so it counts as
            // complete only with room left over.
            if (b.bLast ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0)
                break;
            b.packed.resize(b.packed.size() * 2);
        }
        b.packed.resize(have);
    } catch (const std::bad_alloc&) {
        // Caught here because an exception that leaves a worker's thread ends the process.
        Failed(b, Z_MEM_ERROR, nullptr);
    }
}

// With workers the fault hook is called on their threads, perhaps for several blocks at once.
void CParallelDeflate::Run(z_stream* z, int init, Block& b)
{
    if (const int rc = fault ? fault(b.nIndex) : Z_OK)
        Failed(b, rc, nullptr);
    else if (!z)
        Failed(b, init, nullptr);
    else
        Pack(*z, b);
}

void CParallelDeflate::Work()
{
    z_stream z;
    // A worker whose state could not be made still takes blocks and fails them with this code, so
    // Front does not wait for ever.
    const int init = Init(z);
    for (;;) {
        Block* b = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [this] { return bStop || !queue.empty(); });
            if (bStop)
                break;
            b = queue.front();
            queue.pop_front();
        }
        Run(init == Z_OK ? &z : nullptr, init, *b);
        {
            std::lock_guard<std::mutex> guard(lock);
            b->bDone = true;
        }
        done.notify_all();
    }
    if (init == Z_OK)
        deflateEnd(&z);
}
