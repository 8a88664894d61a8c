#pragma once
// Windows-1252 text of character fields in binary files and blobs, UTF-8 everywhere else.
#include <string>

// Characters with no Windows-1252 form become '?'.
std::string Utf8To1252(const std::string& utf8);
// The characters of UTF-8 text that have no Windows-1252 form, each once, in the order
// they first come.
std::string Unstorable1252(const std::string& utf8);
// The five unassigned bytes map to the C1 code points of the same value.
std::string Cp1252ToUtf8(const std::string& cp1252);
// Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
std::string Utf8Cut(const std::string& utf8, size_t maxBytes);
// The text without its control characters (C0, DEL and C1); `keepLineBreaks` keeps tabs,
// carriage returns and line feeds, as a text of several lines holds them.
std::string WithoutControls(const std::string& utf8, bool keepLineBreaks = false);
