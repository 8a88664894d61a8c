#pragma once
// Allocations through operator new that fail with std::bad_alloc (null for the nothrow
// forms), for as long as the object lives, on every thread. Only a test program that links
// FailingAllocations.cpp has them: that file replaces the global operator new and delete
// (with malloc and free). One object of either kind at a time.
#include <cstddef>

// Every allocation of at least `bytes` bytes fails, as when the memory runs out for a large
// block; the smaller ones go on.
class FailingAllocations {
public:
    explicit FailingAllocations(size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The allocations that failed since it was made.
    size_t Failed() const;
};

// The `k`-th allocation from its making on (counted from 1) fails, and only that one, as
// the engine's own tests fail each allocation in turn.
class FailingAllocation {
public:
    explicit FailingAllocation(size_t k);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // The k-th allocation came (and failed).
    bool Failed() const;
    // The allocations made or refused since it was made.
    size_t Counted() const;
};
