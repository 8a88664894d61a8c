#include "analysis/FftTables.h"

namespace {

size_t BytesOf(const std::vector<double>& table)
{
    return table.size() * sizeof(double);
}

} // namespace

CTableCache& CTableCache::Transforms()
{
    static CTableCache cache(kBudgetBytes, kMaxPoints);
    return cache;
}

CTableCache::CTableCache(size_t budgetBytes, long long maxPoints)
    : nBudget(budgetBytes)
    , nMaxPoints(maxPoints)
{
}

CTableCache::Table CTableCache::Get(int kind, long long size, const Builder& build)
{
    const Key key { kind, size };
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto it = index.find(key); it != index.end()) {
            order.splice(order.begin(), order, it->second);
            return it->second->table;
        }
    }
    // Built outside the lock: a builder may itself ask for another table.
    auto made = std::make_shared<std::vector<double>>();
    build(*made);
    Table table = std::move(made);

    const std::lock_guard<std::mutex> guard(lock);
    ++nBuilds;
    if (const auto it = index.find(key); it != index.end()) {
        order.splice(order.begin(), order, it->second);
        return it->second->table;
    }
    if (size > nMaxPoints || BytesOf(*table) > nBudget)
        return table;
    order.push_front({ key, table });
    index.emplace(key, order.begin());
    nBytes += BytesOf(*table);
    Evict();
    return table;
}

// Least recently used first; a table that a caller still holds stays, or a call whose
// tables together pass the budget would drop and build them again every time.
void CTableCache::Evict()
{
    for (auto it = order.end(); nBytes > nBudget && it != order.begin();) {
        --it;
        if (it->table.use_count() > 1)
            continue;
        nBytes -= BytesOf(*it->table);
        index.erase(it->key);
        it = order.erase(it);
    }
}

size_t CTableCache::Bytes() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return nBytes;
}

size_t CTableCache::Count() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return order.size();
}

long long CTableCache::Builds() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return nBuilds;
}

void CTableCache::Clear()
{
    const std::lock_guard<std::mutex> guard(lock);
    order.clear();
    index.clear();
    nBytes = 0;
}
