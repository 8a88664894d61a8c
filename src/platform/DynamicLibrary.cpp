/*
 * Load() checks the name and folder, has Files::Find() turn them into one absolute path and opens
 * that; Symbol() then looks exports up through the handle until Free() or the destructor closes
 * it.
 */
#include "platform/DynamicLibrary.h"

#include "platform/Files.h"

#include <dlfcn.h>

bool DynamicLibrary::Load(const std::string& name, const std::string& folder)
{
    // Addresses taken from the earlier library must not be used after this, even when the new load
    // fails.
    Free();
    strError.clear();
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        strError = "not a plain library file name: \"" + name + "\"";
        return false;
    }
    const std::string dir = folder.empty() ? Files::ProgramFolder() : folder;
    if (dir.empty() || dir.front() != '/') {
        strError = "the library folder is not an absolute path: \"" + dir + "\"";
        return false;
    }
    const std::string path = Files::Find(name, dir);
    if (path.empty()) {
        strError = name + " not found in " + dir;
        return false;
    }
    // The path holds a '/', so the loader opens exactly this file and searches nothing.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        strError = why ? why : ("cannot load " + path);
        return false;
    }
    strPath = path;
    return true;
}

void DynamicLibrary::Free()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
    strPath.clear();
}

void* DynamicLibrary::Symbol(const char* exportName) const
{
    if (!handle || !exportName)
        return nullptr;
    // Clears any older error, so a later dlerror() speaks of this lookup only.
    dlerror();
    return dlsym(handle, exportName);
}
