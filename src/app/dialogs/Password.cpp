/*
 * Keeps one access password in a fixed-size block that has the same form in memory and in the
 * file. Loading checks the bytes as the hashed form or as the old layout and takes them over
 * whole; anything else leaves a hashed block without a password. Loading converts nothing: an
 * old-layout block stays readable text until a save or a new password replaces it with a hash. The
 * block and the legacy flag change together, because the flag decides how the other methods read
 * the block. Without a file name nothing is saved.
 */
#include "app/dialogs/Password.h"

#include "context/ZelApp.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

#include <QString>
#include <cstring>

namespace {

// The old layout: filler at 0 to 16, the length at 20, 30 cells of 11 bytes from 24 (ten
// filler bytes, then character i at 34 + 11 i), filler at 354 to 372.
constexpr size_t kLegacyHeadFiller = 17;
constexpr size_t kLegacyLength = 20;
constexpr size_t kLegacyFirstCell = 24;
constexpr size_t kLegacyFirstChar = 34;
constexpr size_t kLegacyCell = 11;
// The 30 cells end exactly here: 24 + 30 * 11 = 354.
constexpr size_t kLegacyTailFiller = 354;
constexpr size_t kLegacyTailEnd = 373;

// The hashed form. The old layout's length field stays 0, so that a reader of that
// layout finds no password; the marker cannot start an old file, whose first 17 bytes
// are all below 40.
constexpr char kMarker[8] = { 'Z', 'E', 'L', '-', 'P', 'B', 'K', '2' };
constexpr size_t kVersion = 8;
constexpr size_t kIsSet = 12;
constexpr size_t kIterations = 16;
// The iterations fill bytes 16 to 19, so starting at 24 leaves bytes 20 to 23, the old length
// field, at zero.
constexpr size_t kSalt = 24;
constexpr size_t kDigest = kSalt + SecretHash::kSaltSize;
constexpr uint32_t kFormatVersion = 1;

// The size is tested first, so that memcmp never reads past the end of a short block.
bool HasMarker(const Bytes& data)
{
    return data.size() >= sizeof(kMarker) && std::memcmp(data.data(), kMarker, sizeof(kMarker)) == 0;
}

} // namespace

// Gives the block its full size at once: the readers go to fixed offsets and may be called before
// any load.
CPassword::CPassword()
{
    Reset();
}

// The result is dropped here, but Save reports to theApp, which must therefore outlive a store
// that has a file name.
CPassword::~CPassword()
{
    Save();
}

void CPassword::Reset()
{
    StoreHash(nullptr);
}

void CPassword::StoreHash(const SecretHash::Hash* hash)
{
    // Starting from zeros overwrites any old characters and leaves the "is set" field at 0, which
    // is all that a null hash needs.
    block.assign(kSize, 0);
    bLegacy = false;
    BlockWriter w(block);
    w.PutBytes(0, kMarker, sizeof(kMarker));
    w.PutU32(kVersion, kFormatVersion);
    if (hash) {
        w.PutU32(kIsSet, 1);
        w.PutU32(kIterations, hash->iterations);
        w.PutBytes(kSalt, hash->salt.data(), hash->salt.size());
        w.PutBytes(kDigest, hash->digest.data(), hash->digest.size());
    }
}

void CPassword::Load()
{
    Bytes data;
    const std::string path = Files::Find(strFileName);
    if (path.empty() || !Files::Read(path, data, kSize, nullptr, Files::Links::Refuse))
        data.clear();
    LoadBlock(data);
}

bool CPassword::LoadBlock(const Bytes& data)
{
    // The size comes first because both readers use fixed offsets. Bytes beyond kSize are ignored.
    // A block with the marker is never tried as the old layout, even if its version is refused.
    if (data.size() >= kSize && (HasMarker(data) ? ReadHashed(data) : ReadLegacy(data)))
        return true;
    Reset();
    return false;
}

bool CPassword::ReadHashed(const Bytes& data)
{
    BlockReader r(data);
    if (r.U32(kVersion) != kFormatVersion)
        return false;
    const uint32_t isSet = r.U32(kIsSet);
    if (isSet > 1)
        return false;
    if (isSet) {
        // This count later drives the hashing in Matches, so a damaged file must not bring in zero
        // or an unbounded amount of work.
        const uint32_t iterations = r.U32(kIterations);
        if (iterations == 0 || iterations > SecretHash::kMaxIterations)
            return false;
    }
    block.assign(data.begin(), data.begin() + kSize);
    bLegacy = false;
    return true;
}

bool CPassword::ReadLegacy(const Bytes& data)
{
    // Read as signed, so a length with its top bit set comes out negative and is refused.
    const int32_t length = BlockReader(data).I32(kLegacyLength);
    if (length < 0 || length > static_cast<int32_t>(kMaxLength))
        return false;
    // Every filler byte lies in its range; a file of other bytes is no store (random
    // bytes would otherwise give a password nobody knows).
    auto within = [&](size_t from, size_t to, uint8_t low, uint8_t high) {
        for (size_t i = from; i < to; ++i)
            if (data[i] < low || data[i] > high)
                return false;
        return true;
    };
    if (!within(0, kLegacyHeadFiller, 0, 39) || !within(kLegacyTailFiller, kLegacyTailEnd, 0, 127))
        return false;
    for (size_t cell = 0; cell < kMaxLength; ++cell) {
        const size_t start = kLegacyFirstCell + kLegacyCell * cell;
        // In a used cell the eleventh byte is a password character and is not checked; in an
        // unused cell all eleven are filler. With length 2, cell 1 is checked from 35 to 44 and
        // cell 2 from 46 to 56.
        const size_t end = cell < static_cast<size_t>(length) ? start + kLegacyCell - 1 : start + kLegacyCell;
        if (!within(start, end, 'A', 'A' + 39))
            return false;
    }
    block.assign(data.begin(), data.begin() + kSize);
    bLegacy = true;
    return true;
}

std::string CPassword::LegacyText() const
{
    const int32_t length = BlockReader(block).I32(kLegacyLength);
    std::string text;
    // ReadLegacy has limited the length to 30, so the last byte read is at most 34 + 11 * 29 =
    // 353, inside the block.
    for (int32_t i = 0; i < length; ++i)
        text += static_cast<char>(block[kLegacyFirstChar + kLegacyCell * static_cast<size_t>(i)]);
    return Cp1252ToUtf8(text);
}

bool CPassword::Save()
{
    if (strFileName.empty())
        return false;
    if (bLegacy) {
        // The characters never reach the disk again.
        const std::string text = LegacyText();
        // SetPassword overwrites the block, which is why the text was copied out of it first.
        if (!SetPassword(text)) {
            theApp.NoteSettingsSave(strFileName, false, "no random salt could be had for the password");
            return false;
        }
    }
    std::string why;
    const bool saved = Files::WriteAtomicIfChanged(Files::Resolve(strFileName), block, &why);
    theApp.NoteSettingsSave(strFileName, saved, why);
    return saved;
}

BOOL CPassword::HasPassword() const
{
    if (bLegacy)
        return BlockReader(block).I32(kLegacyLength) != 0 ? TRUE : FALSE;
    return BlockReader(block).U32(kIsSet) != 0 ? TRUE : FALSE;
}

std::string CPassword::GetPassword() const
{
    return bLegacy ? LegacyText() : std::string();
}

BOOL CPassword::SetPassword(const std::string& text)
{
    const QString all = QString::fromStdString(text);
    // At most 30 characters, never half of a surrogate pair.
    qsizetype cut = 0;
    // A surrogate pair counts as one character but moves the cut by two units: 29 letters and one
    // emoji are kept whole, as 31 units.
    for (int count = 0; cut < all.size() && count < static_cast<int>(kMaxLength); ++count)
        cut += all.at(cut).isHighSurrogate() && cut + 1 < all.size() ? 2 : 1;
    const std::string kept = all.left(cut).toStdString();
    if (kept.empty()) {
        Reset();
        return TRUE;
    }
    const std::optional<SecretHash::Hash> hash = SecretHash::Make(kept, nIterations);
    StoreHash(hash ? &*hash : nullptr);
    return hash ? TRUE : FALSE;
}

bool CPassword::Matches(const std::string& text) const
{
    if (!HasPassword())
        return false;
    // The old layout holds no digest, so both texts are folded and compared directly.
    if (bLegacy)
        return SecretHash::Fold(text) == SecretHash::Fold(LegacyText());
    BlockReader r(block);
    SecretHash::Hash hash;
    // The stored count is used, not nIterations, so changing the work factor does not invalidate
    // existing hashes.
    hash.iterations = r.U32(kIterations);
    std::memcpy(hash.salt.data(), block.data() + kSalt, hash.salt.size());
    std::memcpy(hash.digest.data(), block.data() + kDigest, hash.digest.size());
    return SecretHash::Matches(hash, text);
}
