/*
 * Replaces the global operator new and delete so that allocations can be refused on demand. The
 * constructors store a size threshold or an ordinal in process-wide atomics, the new operators
 * consult these in one shared function before calling malloc, and the destructors store zero to
 * end the fault. The counts live in the same atomics, not in the objects, so two objects alive
 * together would overwrite each other's settings.
 */
#include "support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

std::atomic<size_t> g_failFrom { 0 }; // 0: none fails
std::atomic<size_t> g_failed { 0 };
std::atomic<size_t> g_failAt { 0 }; // the allocation that fails, counted from 1; 0: none
std::atomic<size_t> g_counted { 0 };

void* Allocate(size_t n) noexcept
{
    const size_t from = g_failFrom.load(std::memory_order_relaxed);
    if (from != 0 && n >= from) {
        g_failed.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // Counts only while an ordinal is set. fetch_add gives the value before the addition, so with
    // k = 3 the third call gets 2 and matches; concurrent callers get distinct numbers, so one of
    // them fails.
    if (const size_t at = g_failAt.load(std::memory_order_relaxed);
        at != 0 && g_counted.fetch_add(1, std::memory_order_relaxed) + 1 == at) {
        g_failed.fetch_add(1, std::memory_order_relaxed);
#if defined(__SANITIZE_ADDRESS__)
        // ZEL_SWEEP_TRACE: where the failing allocation is asked for.
        if (std::getenv("ZEL_SWEEP_TRACE"))
            __sanitizer_print_stack_trace();
#endif
        return nullptr;
    }
    // malloc(0) may return null, which AllocateOrThrow would take for a failure.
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

FailingAllocation::FailingAllocation(size_t k)
{
    g_failed = 0;
    g_counted = 0;
    // Set last, so that counting starts from the zeroed counters.
    g_failAt = k;
}

FailingAllocation::~FailingAllocation()
{
    g_failAt = 0;
}

bool FailingAllocation::Failed() const
{
    return g_failed > 0;
}

size_t FailingAllocation::Counted() const
{
    return g_counted;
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
