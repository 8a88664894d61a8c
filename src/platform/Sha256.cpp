/*
 * Wraps an OpenSSL digest context that is initialised on construction, fed by Add, then finished
 * and re-initialised by Result.
 */
#include "platform/Sha256.h"

#include <new>
#include <openssl/evp.h>

struct CSha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

CSha256::CSha256()
    : state(std::make_unique<State>())
{
    if (!state->ctx || EVP_DigestInit_ex(state->ctx, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

CSha256::~CSha256() = default;

void CSha256::Add(const void* data, size_t size)
{
    if (size > 0)
        EVP_DigestUpdate(state->ctx, data, size);
}

CSha256::Digest CSha256::Result()
{
    Digest out {};
    unsigned int n = 0;
    EVP_DigestFinal_ex(state->ctx, out.data(), &n);
    // A finalised context takes no more data until it is initialised again; this makes the object
    // reusable.
    EVP_DigestInit_ex(state->ctx, EVP_sha256(), nullptr);
    return out;
}
