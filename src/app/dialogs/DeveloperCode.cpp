#include "app/dialogs/DeveloperCode.h"

#include "platform/BinaryIO.h"
#include "platform/Files.h"
#include "platform/SecretHash.h"

namespace DeveloperCode {

namespace {
std::string g_folder;
// A line of the hash is far shorter; a larger file is not the setting.
constexpr size_t kMaxFileSize = 4096;
} // namespace

void SetFolder(const std::string& folder)
{
    g_folder = folder;
}

bool Matches(const std::string& text)
{
    if (text.empty())
        return false;
    const std::string path = Files::Find(kFileName, g_folder.empty() ? Files::ProgramFolder() : g_folder);
    Bytes data;
    if (path.empty() || !Files::Read(path, data, kMaxFileSize + 1) || data.size() > kMaxFileSize)
        return false;
    const std::optional<SecretHash::Hash> hash = SecretHash::Parse(std::string(data.begin(), data.end()));
    return hash && SecretHash::Matches(*hash, text);
}

} // namespace DeveloperCode
