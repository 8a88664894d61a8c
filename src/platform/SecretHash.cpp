/*
 * Turns a secret into a salted PBKDF2 digest, stores it as one line of text, and checks a secret
 * against such a line later. Make draws the salt and has Derive compute the digest, and Format
 * writes the line. Parse reads it back, and Matches derives again with the stored salt and count.
 * Both paths reach Fold through Derive, so changing the folding would make digests already stored
 * stop matching. No state is kept between calls.
 */
#include "platform/SecretHash.h"

#include <QString>
#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace SecretHash {

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";

std::string Hex(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    // High nibble first, so 0x3A becomes "3a", the order in which FromHex reads the pairs.
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <size_t N> bool FromHex(std::string_view text, std::array<uint8_t, N>& out)
{
    // The exact length is required, so a shortened or overlong field fails here and the loop can
    // index the text without further checks.
    if (text.size() != 2 * N)
        return false;
    for (size_t i = 0; i < N; ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

} // namespace

std::string Fold(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper().toStdString();
}

bool RandomBytes(uint8_t* out, size_t size)
{
    // RAND_bytes takes its length as an int, so a size that would not survive the cast is refused
    // first.
    return size <= static_cast<size_t>(INT32_MAX) && RAND_bytes(out, static_cast<int>(size)) == 1;
}

bool Derive(const std::string& secret, const Salt& salt, uint32_t iterations, Digest& out)
{
    // The upper bound also keeps the count within int for the cast below.
    if (iterations == 0 || iterations > kMaxIterations)
        return false;
    const std::string folded = Fold(secret);
    return PKCS5_PBKDF2_HMAC(folded.data(), static_cast<int>(folded.size()), salt.data(), static_cast<int>(salt.size()),
               static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()), out.data())
        == 1;
}

std::optional<Hash> Make(const std::string& secret, uint32_t iterations)
{
    Hash h;
    h.iterations = iterations;
    if (!RandomBytes(h.salt.data(), h.salt.size()) || !Derive(secret, h.salt, iterations, h.digest))
        return std::nullopt;
    return h;
}

bool Matches(const Hash& hash, const std::string& secret)
{
    Digest d {};
    // A failed derivation counts as no match; the zeroed digest is then not compared at all.
    return Derive(secret, hash.salt, hash.iterations, d) && CRYPTO_memcmp(d.data(), hash.digest.data(), d.size()) == 0;
}

std::string Format(const Hash& hash)
{
    return std::string(kScheme) + "$" + std::to_string(hash.iterations) + "$" + Hex(hash.salt.data(), hash.salt.size())
        + "$" + Hex(hash.digest.data(), hash.digest.size());
}

std::optional<Hash> Parse(const std::string& text)
{
    std::string_view s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    const std::string_view scheme = std::string_view(kScheme);
    // The size test must come before the index: substr quietly returns less when the text is
    // short.
    if (s.substr(0, scheme.size()) != scheme || s.size() <= scheme.size() || s[scheme.size()] != '$')
        return std::nullopt;
    s.remove_prefix(scheme.size() + 1);
    const size_t a = s.find('$');
    if (a == std::string_view::npos)
        return std::nullopt;
    const size_t b = s.find('$', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    Hash h;
    const std::string_view count = s.substr(0, a);
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), h.iterations);
    // The number must fill its whole field: "600x" stops at the x and is refused, as are an empty
    // field and a count that overflows.
    if (ec != std::errc() || end != count.data() + count.size() || h.iterations == 0 || h.iterations > kMaxIterations)
        return std::nullopt;
    // A further '$' stays in the digest part, where FromHex refuses it.
    if (!FromHex(s.substr(a + 1, b - a - 1), h.salt) || !FromHex(s.substr(b + 1), h.digest))
        return std::nullopt;
    return h;
}

} // namespace SecretHash
