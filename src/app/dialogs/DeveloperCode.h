#pragma once
// The developer access code: a setting of the installation, the file "developer.access"
// in the program's folder, which holds one line with the salted hash of the code (never
// the code itself). Without a valid file no text is the developer code.
#include <string>

namespace DeveloperCode {

inline constexpr const char* kFileName = "developer.access";

// The text is the developer access code, without regard to case.
bool Matches(const std::string& text);

// The folder the setting is read from; empty means the program's folder (tests point it
// elsewhere).
void SetFolder(const std::string& folder);

} // namespace DeveloperCode
