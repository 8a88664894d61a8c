#pragma once
// One-way storage of passwords and access codes: PBKDF2 with HMAC-SHA-256 over a random
// salt. Secrets are upper-cased before hashing, so that comparisons ignore case.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace SecretHash {

constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
// The work factor given to new hashes.
constexpr uint32_t kDefaultIterations = 600000;
// Stored hashes with a larger work factor are refused: a damaged count would hang the
// program in the comparison.
constexpr uint32_t kMaxIterations = 10000000;

using Salt = std::array<uint8_t, kSaltSize>;
using Digest = std::array<uint8_t, kDigestSize>;

struct Hash {
    uint32_t iterations = 0;
    Salt salt {};
    Digest digest {};
};

// The secret as it is hashed: UTF-8, upper case (every script that has case).
std::string Fold(const std::string& utf8);

// Random bytes from the system's generator; false when it fails.
bool RandomBytes(uint8_t* out, size_t size);

// The digest of the folded secret; false when the work factor is 0 or too large, or the
// library failed.
bool Derive(const std::string& secret, const Salt& salt, uint32_t iterations, Digest& out);
// A new hash of the secret with a fresh salt; empty when no random salt could be had.
std::optional<Hash> Make(const std::string& secret, uint32_t iterations = kDefaultIterations);
// The secret, folded, gives the stored digest (compared in constant time).
bool Matches(const Hash& hash, const std::string& secret);

// One line of text: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
std::string Format(const Hash& hash);
// The hash of such a line (trailing white space allowed); empty when it is malformed.
std::optional<Hash> Parse(const std::string& text);

} // namespace SecretHash
