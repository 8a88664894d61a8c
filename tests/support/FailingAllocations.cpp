#include "support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_failFrom { 0 }; // 0: none fails
std::atomic<size_t> g_failed { 0 };

void* Allocate(size_t n) noexcept
{
    const size_t from = g_failFrom.load(std::memory_order_relaxed);
    if (from != 0 && n >= from) {
        g_failed.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::malloc(n != 0 ? n : 1);
}

void* AllocateOrThrow(size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}

} // namespace

FailingAllocations::FailingAllocations(size_t bytes)
{
    g_failed = 0;
    g_failFrom = bytes;
}

FailingAllocations::~FailingAllocations()
{
    g_failFrom = 0;
}

size_t FailingAllocations::Failed() const
{
    return g_failed;
}

// Every form but the aligned ones, which stay the library's own (with their own delete).
void* operator new(size_t n)
{
    return AllocateOrThrow(n);
}
void* operator new[](size_t n)
{
    return AllocateOrThrow(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
