/*
 * Cuts UTF-8 text by characters and moves it into and out of fixed-width Windows-1252 fields, one
 * byte a character.
 */
#include "database/DbText.h"

#include "platform/Text1252.h"

#include <algorithm>
#include <cstring>

std::string CutChars(const std::string& utf8, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Cutting only where the next character starts keeps the last one whole: "aéb" cut to
            // 2 returns the 3 bytes of "aé".
            if (chars == maxChars)
                return utf8.substr(0, i);
            ++chars;
        }
    }
    return utf8;
}

std::string FieldToUtf8(const char* field, size_t width)
{
    const char* end = static_cast<const char*>(std::memchr(field, 0, width));
    return Cp1252ToUtf8(std::string(field, end ? static_cast<size_t>(end - field) : width));
}

void Utf8ToField(const std::string& utf8, char* field, size_t width, size_t keep)
{
    const std::string text = Utf8To1252(utf8);
    // With `keep` at width - 1, the last zeroed byte stays as terminator.
    const size_t n = std::min({text.size(), keep, width});
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), n);
}
