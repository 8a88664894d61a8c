#pragma once
// A disk with only so much room left, for the engine's files: while the object lives, the
// default SQLite file system is one over the real one whose named files may grow, all
// together, by no more than the free space given. A write past it writes what fits and
// fails with SQLITE_FULL, as a full disk does; removing or shortening a file gives its
// room back. Connections opened while it lives use it (a connection keeps the file system
// it was opened with).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>

class FullDisk {
public:
    static constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();

    FullDisk()
    {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "zel-full-disk";
        vfs.pAppData = this;
        vfs.pNext = nullptr;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = &FullDisk::Open;
        vfs.xDelete = &FullDisk::Delete;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // From now on the files may grow by `bytes` more in all.
    void SetFree(int64_t bytes)
    {
        nFree = bytes;
        nFillAt = 0;
    }
    void Unlimit() { SetFree(kUnlimited); }
    // The disk fills at the `write`-th write from now on that makes a file longer (1: the
    // first): that write finds half the room it needs, and after it there is no more room
    // than removals give back.
    void FillAt(int write)
    {
        Unlimit();
        nFillAt = write;
        nGrowingWrites = 0;
    }
    // The writes that made a file longer since FillAt.
    int GrowingWrites() const { return nGrowingWrites; }

private:
    struct File {
        sqlite3_file base;
        FullDisk* disk;
        bool counted; // a named file (temporary files live elsewhere)
        sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    void Grew(int64_t by)
    {
        if (by > 0 && nFree != kUnlimited)
            nFree -= by;
    }
    void Shrank(int64_t by)
    {
        if (by > 0 && nFree != kUnlimited)
            nFree += by;
    }

    static int Open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* disk = static_cast<FullDisk*>(v->pAppData);
        File* file = Of(f);
        file->disk = disk;
        file->counted = name != nullptr;
        const int rc = disk->real->xOpen(disk->real, name, file->Real(), flags, outFlags);
        file->base.pMethods = file->Real()->pMethods ? &kMethods : nullptr;
        return rc;
    }
    static int Delete(sqlite3_vfs* v, const char* name, int syncDir)
    {
        auto* disk = static_cast<FullDisk*>(v->pAppData);
        struct stat st;
        const int64_t size = stat(name, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        const int rc = disk->real->xDelete(disk->real, name, syncDir);
        if (rc == SQLITE_OK)
            disk->Shrank(size);
        return rc;
    }

    static int64_t SizeOf(sqlite3_file* real)
    {
        sqlite3_int64 size = 0;
        return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? size : 0;
    }

    static int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
    {
        File* file = Of(f);
        sqlite3_file* real = file->Real();
        if (!file->counted)
            return real->pMethods->xWrite(real, buffer, amount, offset);
        FullDisk& disk = *file->disk;
        const int64_t size = SizeOf(real);
        const int64_t growth = std::max<int64_t>(0, offset + amount - size);
        if (growth > 0 && disk.nFillAt > 0 && ++disk.nGrowingWrites == disk.nFillAt)
            disk.nFree = growth / 2;
        if (growth <= disk.nFree) {
            const int rc = real->pMethods->xWrite(real, buffer, amount, offset);
            if (rc == SQLITE_OK)
                disk.Grew(growth);
            return rc;
        }
        // What fits is written, as a full disk takes it.
        const int64_t fits = std::clamp<int64_t>(size + std::max<int64_t>(disk.nFree, 0) - offset, 0, amount);
        if (fits > 0 && real->pMethods->xWrite(real, buffer, static_cast<int>(fits), offset) == SQLITE_OK)
            disk.Grew(std::max<int64_t>(0, offset + fits - size));
        return SQLITE_FULL;
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size)
    {
        File* file = Of(f);
        sqlite3_file* real = file->Real();
        const int64_t before = SizeOf(real);
        const int rc = real->pMethods->xTruncate(real, size);
        if (rc == SQLITE_OK && file->counted)
            file->disk->Shrank(before - SizeOf(real));
        return rc;
    }
    static int FileControl(sqlite3_file* f, int op, void* arg)
    {
        // A size hint would grow the file without a write: declined, as a disk without
        // preallocation does.
        if (op == SQLITE_FCNTL_SIZE_HINT)
            return SQLITE_NOTFOUND;
        sqlite3_file* real = Of(f)->Real();
        return real->pMethods->xFileControl(real, op, arg);
    }

    // A method of the real file, called as it is.
    template <auto Method> struct Pass;
    template <typename... Args, int (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)> struct Pass<Method> {
        static int Call(sqlite3_file* f, Args... args)
        {
            sqlite3_file* real = Of(f)->Real();
            return (real->pMethods->*Method)(real, args...);
        }
    };

    // Version 1: no shared memory (the files keep rollback journals) and no memory maps.
    using M = sqlite3_io_methods;
    static constexpr sqlite3_io_methods kMethods = { 1, &Pass<&M::xClose>::Call, &Pass<&M::xRead>::Call, &Write,
        &Truncate, &Pass<&M::xSync>::Call, &Pass<&M::xFileSize>::Call, &Pass<&M::xLock>::Call, &Pass<&M::xUnlock>::Call,
        &Pass<&M::xCheckReservedLock>::Call, &FileControl, &Pass<&M::xSectorSize>::Call,
        &Pass<&M::xDeviceCharacteristics>::Call, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs {};
    int64_t nFree = kUnlimited;
    int nFillAt = 0;
    int nGrowingWrites = 0;
};
