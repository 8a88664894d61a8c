// The SHA-256 digest: the standard's test vectors, whole and fed in pieces of every size.
#include "platform/Sha256.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Gives each byte two lowercase digits, high half first, so 0xBA becomes "ba" and matches the case
// of the expected strings.
std::string Hex(const CSha256::Digest& d)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace

TEST(Sha256, TheStandardVectorsWholeAndInPieces)
{
    const struct {
        std::string data;
        const char* digest;
    } cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    // One object serves every message, so the test also needs Result() to leave it ready for a new
    // one.
    CSha256 sha;
    for (const auto& c : cases) {
        sha.Add(c.data.data(), c.data.size());
        EXPECT_EQ(Hex(sha.Result()), c.digest) << c.data.size() << " bytes whole";
        // SHA-256 works in 64-byte blocks: these are single bytes, one short of a block, exactly
        // one, and 1024 blocks plus a byte.
        for (const size_t piece : { size_t { 1 }, size_t { 63 }, size_t { 64 }, size_t { 65537 } }) {
            // Empty data never enters this loop, so Result() is then checked without an Add().
            for (size_t at = 0; at < c.data.size(); at += piece)
                sha.Add(c.data.data() + at, std::min(piece, c.data.size() - at));
            EXPECT_EQ(Hex(sha.Result()), c.digest) << c.data.size() << " bytes in pieces of " << piece;
        }
    }
}
