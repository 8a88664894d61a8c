#pragma once
// Run-time libraries the program loads by name ("norm.dll", "Pacer.dll", ...). A library
// is opened only by absolute path from one folder, by default the program's own folder:
// never from the working folder, the library search path or a path the name carries.
#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Free(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Opens the file `name` (a plain file name, found regardless of case) in `folder`,
    // which must be absolute; an empty folder means Files::ProgramFolder(). Any library
    // held before is freed first. False, with Error() telling why, when it fails.
    bool Load(const std::string& name, const std::string& folder = {});
    void Free();
    bool IsLoaded() const { return handle != nullptr; }

    // The address of a plain C export, nullptr when the library has no such export.
    void* Symbol(const char* exportName) const;
    template <typename F> F Function(const char* exportName) const
    {
        return reinterpret_cast<F>(Symbol(exportName));
    }

    const std::string& Error() const { return strError; }
    // The absolute path of the loaded file (empty when none is loaded).
    const std::string& Path() const { return strPath; }

private:
    void* handle = nullptr;
    std::string strPath;
    std::string strError;
};
