#pragma once
// The program's container for series of numbers and for pointers. An index outside the
// array never touches memory outside it: the access is reported to ArrayDiagnostic and
// yields element 0 (or zero), a shared dummy element, or nothing.
#include "platform/WinTypes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// Receives "<type name>:<message>" for every out-of-range access. Discards it unless a
// hook is installed (tests install one to see the reports).
void ArrayDiagnostic(const std::string& text);
using ArrayDiagnosticHook = std::function<void(const std::string&)>;
ArrayDiagnosticHook SetArrayDiagnosticHook(ArrayDiagnosticHook hook);

namespace detail {
template <typename T> const char* CheckedArrayTypeName()
{
    if constexpr (std::is_same_v<T, float>)
        return "float ";
    else if constexpr (std::is_same_v<T, DWORD>)
        return "dword ";
    else
        return "";
}
} // namespace detail

template <typename T> class CCheckedArray {
public:
    CCheckedArray() = default;

    int GetSize() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }

    // New elements are zero. A count of 0 frees the storage.
    void SetSize(int count, int growBy = -1)
    {
        if (growBy != -1)
            nGrowBy = growBy;
        if (count <= 0) {
            std::vector<T>().swap(items);
            return;
        }
        Reserve(static_cast<size_t>(count));
        items.resize(static_cast<size_t>(count), T{});
    }

    void Add(const T& value)
    {
        Reserve(items.size() + 1);
        items.push_back(value);
    }

    T Get(int index) const
    {
        if (!InRange(index)) {
            Report("Get!");
            return items.empty() ? T{} : items[0];
        }
        return items[static_cast<size_t>(index)];
    }
    T GetAt(int index) const { return Get(index); }

    T& operator[](int index)
    {
        if (!InRange(index)) {
            Report("operator[]!");
            static T dummy{};
            return dummy;
        }
        return items[static_cast<size_t>(index)];
    }
    T operator[](int index) const
    {
        if (!InRange(index)) {
            Report("operator[]!");
            return T{};
        }
        return items[static_cast<size_t>(index)];
    }

    // The caller keeps index + count within the array; the part beyond it is ignored.
    void RemoveAt(int index, int count = 1)
    {
        if (!InRange(index)) {
            Report("Remove!");
            return;
        }
        const size_t first = static_cast<size_t>(index);
        const size_t last = std::min(items.size(), first + static_cast<size_t>(std::max(count, 0)));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last));
    }
    void RemoveAll() { SetSize(0); }

    void Copy(const CCheckedArray& source)
    {
        if (&source == this)
            return;
        SetSize(source.GetSize());
        std::copy(source.items.begin(), source.items.end(), items.begin());
    }

    T* GetData() { return items.empty() ? nullptr : items.data(); }
    const T* GetData() const { return items.empty() ? nullptr : items.data(); }
    size_t GetCapacity() const { return items.capacity(); }

    typename std::vector<T>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T>::const_iterator end() const { return items.end(); }

private:
    bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < items.size(); }
    static void Report(const char* message) { ArrayDiagnostic(std::string(detail::CheckedArrayTypeName<T>()) + ":" + message); }

    // Growth of the framework arrays: exactly the count on the first allocation, then
    // the larger of the new count and the capacity plus the grow-by value (0: 4). The
    // step is never less than an eighth of the count, so that a long run of appends
    // copies each element a bounded number of times whatever the grow-by value.
    void Reserve(size_t needed)
    {
        const size_t cap = items.capacity();
        if (needed <= cap)
            return;
        size_t next = needed;
        if (cap > 0) {
            const size_t grow = nGrowBy > 0 ? static_cast<size_t>(nGrowBy) : 4;
            next = std::max(needed, cap + std::max(grow, items.size() / 8));
        }
        items.reserve(next);
    }

    std::vector<T> items;
    int nGrowBy = 0;
};
