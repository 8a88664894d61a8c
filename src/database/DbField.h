#pragma once
// One column of a recordset's row buffer, and the exchange that moves every bound column
// between the buffer and the engine in one fixed order.
#include "platform/BinaryIO.h"
#include "platform/OleDateTime.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSqlStatement;

// A column value that knows whether it is NULL and whether it was set since the row was
// read, so that an update writes exactly the columns that were set.
template <typename T> class CField {
public:
    CField& operator=(const T& v)
    {
        value = v;
        bNull = false;
        bDirty = true;
        return *this;
    }
    CField& operator=(T&& v)
    {
        value = std::move(v);
        bNull = false;
        bDirty = true;
        return *this;
    }

    const T& Get() const { return value; }
    operator const T&() const { return value; }
    bool IsNull() const { return bNull; }
    bool IsDirty() const { return bDirty; }

    // Written as NULL by the next update.
    void SetNull()
    {
        value = T{};
        bNull = true;
        bDirty = true;
    }
    // The value to change in place; the column counts as set.
    T& Edit()
    {
        bNull = false;
        bDirty = true;
        return value;
    }

    // For the exchange.
    void Loaded(T v, bool isNull)
    {
        value = std::move(v);
        bNull = isNull;
        bDirty = false;
    }
    void Clear() { Loaded(T{}, true); }
    void Clean() { bDirty = false; }

private:
    T value{};
    bool bNull = true;
    bool bDirty = false;
};

using LongField = CField<int32_t>;
using ShortField = CField<int16_t>;
using SingleField = CField<float>;
using DateField = CField<COleDateTime>;
using TextField = CField<std::string>;
using BinaryField = CField<Bytes>;

class CFieldExchange {
public:
    enum Mode {
        Names,      // collects every column name, in order
        Load,       // reads the columns of a row, from column `firstColumn` on
        Reset,      // every column NULL and not set
        DirtyNames, // collects the names of the columns that were set
        BindDirty,  // binds the columns that were set, from parameter 1 on
        Clean,      // marks every column as not set
    };

    explicit CFieldExchange(Mode m) : mode(m) {}

    void Field(const char* name, LongField& f) { Exchange(name, f); }
    void Field(const char* name, ShortField& f) { Exchange(name, f); }
    void Field(const char* name, SingleField& f) { Exchange(name, f); }
    void Field(const char* name, DateField& f) { Exchange(name, f); }
    void Field(const char* name, TextField& f) { Exchange(name, f); }
    void Field(const char* name, BinaryField& f) { Exchange(name, f); }

    Mode mode;
    std::vector<const char*> names;           // Names, DirtyNames
    const CSqlStatement* row = nullptr;       // Load
    int firstColumn = 0;                      // Load
    CSqlStatement* statement = nullptr;       // BindDirty
    const std::vector<int>* widths = nullptr; // BindDirty: characters per column, 0 unlimited
    int nBound = 0;                           // BindDirty: parameters bound so far
    const char* beyond = nullptr;             // Load: the first column whose value its field cannot hold

private:
    template <typename T> void Exchange(const char* name, CField<T>& f);

    int nOrdinal = 0;
};
