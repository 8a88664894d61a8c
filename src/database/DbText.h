#pragma once
// Text widths of the database: a Text(n) column holds at most n characters.
#include <cstddef>
#include <string>

// The first `maxChars` characters of UTF-8 text (never a split character).
std::string CutChars(const std::string& utf8, size_t maxChars);

// A Windows-1252 character field of `width` bytes: the text up to its NUL, or all
// `width` bytes when the field is full, as UTF-8.
std::string FieldToUtf8(const char* field, size_t width);
// Stores UTF-8 text in a Windows-1252 field of `width` bytes, at most `keep` characters
// (width for a field that may be full, width - 1 for one that stays terminated); the
// rest of the field becomes NUL.
void Utf8ToField(const std::string& utf8, char* field, size_t width, size_t keep);
