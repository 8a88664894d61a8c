#pragma once
// Tables that a transform of one size needs on every call (twiddle factors, the chirp of
// the chirp-z transform and the transform of that chirp, the analysis window), built once
// per size and kept. One cache serves every thread. The tables kept stay within a byte
// budget: when a new one passes it, the least recently used go first, except those that
// a caller still holds (they are in memory anyway); a table larger than the budget, or of
// more points than the largest size kept, is built for its caller and not kept.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The kinds of table the analysis keeps, each by the points of its transform.
enum TableKind : int {
    TableRealTwiddles,    // split-radix real transform of 2^m points
    TableComplexTwiddles, // complex transform of 2^a 3^b 5^c points
    TableChirp,           // chirp-z transform of n complex values, every output
    TableHalfTurns,       // unfolding of a real transform of n points from its pairs
    TableHannWindow,      // symmetric Hann window of n points
    TableRader,           // transform of a real series of n points (n an odd prime)
    TableColumnTurns,     // turns between the rows and columns of an odd transform of n points
};

class CTableCache {
public:
    using Table = std::shared_ptr<const std::vector<double>>;
    using Builder = std::function<void(std::vector<double>& out)>;

    // The cache of the analysis' transforms: 24 MiB (the tables of a day-long trial twice
    // over), sizes up to 2^20 points.
    static constexpr size_t kBudgetBytes = size_t { 24 } << 20;
    static constexpr long long kMaxPoints = 1LL << 20;
    static CTableCache& Transforms();

    CTableCache(size_t budgetBytes, long long maxPoints);
    CTableCache(const CTableCache&) = delete;
    CTableCache& operator=(const CTableCache&) = delete;

    // The table of the kind for a transform of size points; build fills it when it is not
    // kept. Two threads may build the same table at once: the first one kept is used.
    Table Get(int kind, long long size, const Builder& build);

    size_t Bytes() const;
    size_t Count() const;
    // Tables built since the cache was made (for tests and benchmarks).
    long long Builds() const;
    void Clear();

private:
    using Key = std::pair<int, long long>;
    struct Entry {
        Key key;
        Table table;
    };
    void Evict();

    const size_t nBudget;
    const long long nMaxPoints;
    mutable std::mutex lock;
    std::list<Entry> order; // most recently used first
    std::map<Key, std::list<Entry>::iterator> index;
    size_t nBytes = 0;
    long long nBuilds = 0;
};

// A work buffer of one thread keeps its storage from call to call unless a call needed
// more than this (a day-long trial's transforms need about half of it).
constexpr size_t kKeptWorkBytes = size_t { 16 } << 20;

// Gives the buffer's storage back when it holds more than kKeptWorkBytes; true when it did.
template <typename T> bool ReleaseIfLarge(std::vector<T>& buffer)
{
    if (buffer.capacity() * sizeof(T) <= kKeptWorkBytes)
        return false;
    std::vector<T>().swap(buffer);
    return true;
}
