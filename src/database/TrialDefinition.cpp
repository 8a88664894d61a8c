/*
 * Converts trial definitions between their in-memory form and the packed bytes of a database
 * column. Write and Read handle one record and share one set of offsets; ToBlob and FromBlob
 * repeat them at multiples of the record size. The functions at the end turn the fixed character
 * fields into UTF-8 text and back.
 */
#include "database/TrialDefinition.h"

#include "database/DbText.h"

namespace {
constexpr size_t kShowAtStart = 0;
constexpr size_t kShowAtEnd = 4;
constexpr size_t kDuration = 8;
constexpr size_t kName = 12;
// Derived from the name's size, 12 + 80 = 92, so a changed field size that breaks the 332-byte
// total fails the build instead of shifting stored data.
constexpr size_t kDescription = kName + CTrialDefinition::kNameSize;
static_assert(kDescription + CTrialDefinition::kDescriptionSize == CTrialDefinition::kSize);
} // namespace

namespace TrialBlock {

void Write(const CTrialDefinition& trial, Bytes& block, size_t offset)
{
    BlockWriter w(block);
    w.PutI32(offset + kShowAtStart, trial.ShowAtStart);
    w.PutI32(offset + kShowAtEnd, trial.ShowAtEnd);
    w.PutF32(offset + kDuration, trial.DurationSec);
    w.PutBytes(offset + kName, trial.Name.data(), trial.Name.size());
    w.PutBytes(offset + kDescription, trial.Description.data(), trial.Description.size());
}

CTrialDefinition Read(const uint8_t* record)
{
    BlockReader r(record, kSize);
    CTrialDefinition t;
    t.ShowAtStart = r.I32(kShowAtStart);
    t.ShowAtEnd = r.I32(kShowAtEnd);
    t.DurationSec = r.F32(kDuration);
    r.Bytes(kName, t.Name.data(), t.Name.size());
    r.Bytes(kDescription, t.Description.data(), t.Description.size());
    return t;
}

Bytes ToBlob(const std::vector<CTrialDefinition>& trials)
{
    // Allocated in full first, because Write needs a block that already holds the record; the
    // third one starts at byte 664.
    Bytes blob(trials.size() * kSize, 0);
    for (size_t i = 0; i < trials.size(); ++i)
        Write(trials[i], blob, i * kSize);
    return blob;
}

std::vector<CTrialDefinition> FromBlob(const Bytes& blob)
{
    std::vector<CTrialDefinition> trials;
    // Integer division: 700 bytes give 2 definitions, an empty blob gives none.
    const size_t count = blob.size() / kSize;
    trials.reserve(count);
    for (size_t i = 0; i < count; ++i)
        trials.push_back(Read(blob.data() + i * kSize));
    return trials;
}

} // namespace TrialBlock

std::string GetTrialName(const CTrialDefinition& trial) { return FieldToUtf8(trial.Name.data(), trial.Name.size()); }

std::string GetTrialDescription(const CTrialDefinition& trial)
{
    return FieldToUtf8(trial.Description.data(), trial.Description.size());
}

void SetTrialName(CTrialDefinition& trial, const std::string& utf8)
{
    // The limit of size - 1 keeps the last byte for the NUL.
    Utf8ToField(utf8, trial.Name.data(), trial.Name.size(), trial.Name.size() - 1);
}

void SetTrialDescription(CTrialDefinition& trial, const std::string& utf8)
{
    Utf8ToField(utf8, trial.Description.data(), trial.Description.size(), trial.Description.size() - 1);
}
