#pragma once
// ZEL.ADP: the store of the user's access password, a block of 376 bytes. Files of the
// old layout hold the password's characters among filler bytes; they are read as they
// are, and every save writes the salted one-way hash of the password instead.
#include "platform/BinaryIO.h"
#include "platform/SecretHash.h"
#include "platform/WinTypes.h"

#include <string>

class CPassword {
public:
    static constexpr size_t kSize = 376;
    static constexpr size_t kMaxLength = 30;

    CPassword();
    // Saves the store.
    ~CPassword();
    CPassword(const CPassword&) = delete;
    CPassword& operator=(const CPassword&) = delete;

    void SetFileName(const std::string& name) { strFileName = name; }
    const std::string& GetFileName() const { return strFileName; }

    // Reads the file; a missing, short or invalid file means no password.
    void Load();
    // Takes a block as the file would hold it; false (and no password) when it is not a
    // valid store.
    bool LoadBlock(const Bytes& data);
    // Writes the hashed form whole, by atomic replace (an old-layout store is hashed
    // first). False when nothing was written; the previous file then stays.
    bool Save();

    // No password.
    void Reset();
    BOOL HasPassword() const;
    // The stored characters, only while the store is in the old layout; else empty.
    std::string GetPassword() const;
    // Stores the first 30 characters of the text (empty: no password). FALSE when no
    // random salt could be had; the store then holds no password.
    BOOL SetPassword(const std::string& text);
    // The text is the stored password, without regard to case.
    bool Matches(const std::string& text) const;
    // The store holds the password's characters (a file of the old layout).
    bool IsLegacy() const { return bLegacy; }

    const Bytes& Block() const { return block; }

    // The work factor of new hashes.
    uint32_t nIterations = SecretHash::kDefaultIterations;

private:
    bool ReadHashed(const Bytes& data);
    bool ReadLegacy(const Bytes& data);
    void StoreHash(const SecretHash::Hash* hash);
    std::string LegacyText() const;

    Bytes block;
    std::string strFileName;
    bool bLegacy = false;
};
