#pragma once
// A SHA-256 digest of data fed in pieces, through OpenSSL's implementation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CSha256 {
public:
    static constexpr size_t kSize = 32;
    using Digest = std::array<uint8_t, kSize>;

    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Add(const void* data, size_t size);
    // The digest of everything added; the object starts afresh.
    Digest Result();

private:
    struct State;
    std::unique_ptr<State> state;
};
