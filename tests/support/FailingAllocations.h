#pragma once
// While one lives, every allocation through operator new of at least `bytes` bytes fails
// with std::bad_alloc, on every thread, as when the memory runs out for a large block; the
// smaller ones go on. Only a test program that links FailingAllocations.cpp has it: that
// file replaces the global operator new and delete (with malloc and free).
#include <cstddef>

class FailingAllocations {
public:
    explicit FailingAllocations(size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The allocations that failed since it was made.
    size_t Failed() const;
};
