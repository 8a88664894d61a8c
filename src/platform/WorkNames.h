#pragma once
// The names of the files the program makes for its own work beside the user's files: the
// temporaries of files written whole, the old files a swap keeps aside, the copies and
// unpacked files of backups, restores, exports and imports. Each starts with a mark no
// user writes and ends in six unique letters or digits, so that the start-up tidy takes a
// file for a leftover only when the program made it ("Report.xlsx.backup" never is).
// Header only: the export library, which links nothing of the platform, forms them too.
#include <cctype>
#include <string>

namespace WorkNames {

// The mark every such name starts with: a hidden name whose second character is a tilde.
inline constexpr const char kMark[] = ".zel~";
// What mkostemp replaces with the unique characters.
inline constexpr const char kUnique[] = "XXXXXX";
inline constexpr size_t kUniqueChars = sizeof kUnique - 1;

// The name pattern (for mkostemp) of a work file of the kind `stem` in `folder`:
// "folder/.zel~stem-XXXXXX".
inline std::string InFolder(const std::string& folder, const std::string& stem)
{
    return (folder.empty() ? std::string(".") : folder) + "/" + kMark + stem + "-" + kUnique;
}

// The name pattern of a file of the kind `kind` ("tmp", "old", "restore") beside `path`,
// in its folder: "folder/.zel~name.kind-XXXXXX".
inline std::string Beside(const std::string& path, const std::string& kind)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + kMark + name + "." + kind + "-" + kUnique;
}

// Whether the name ends in six letters or digits, as mkostemp leaves them (and has more
// before them).
inline bool EndsUnique(const std::string& name)
{
    if (name.size() <= kUniqueChars)
        return false;
    for (size_t i = name.size() - kUniqueChars; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Whether the file name `name` (no folder) is of the form above: the mark, something, a
// dash and six letters or digits.
inline bool IsWorkName(const std::string& name)
{
    const size_t mark = sizeof kMark - 1;
    return name.size() >= mark + 2 + kUniqueChars && name.compare(0, mark, kMark) == 0
        && name[name.size() - kUniqueChars - 1] == '-' && EndsUnique(name);
}

// Whether the file name `name` is one Beside() forms for the file named `target` and the
// kind `kind` (any kind when empty).
inline bool IsBeside(const std::string& name, const std::string& target, const std::string& kind = {})
{
    const std::string head = std::string(kMark) + target + ".";
    if (!IsWorkName(name) || name.size() < head.size() + kUniqueChars + 2 || name.compare(0, head.size(), head) != 0)
        return false;
    const size_t kindChars = name.size() - head.size() - kUniqueChars - 1;
    return kind.empty() ? kindChars > 0 : kindChars == kind.size() && name.compare(head.size(), kindChars, kind) == 0;
}

} // namespace WorkNames
