#pragma once
// The 332-byte record of one trial definition, as stored in a protocol's Trial column:
// ShowAtStart int32 at 0, ShowAtEnd int32 at 4, DurationSec float at 8, Name char[80]
// at 12, Description char[240] at 92, little-endian. Names and descriptions are
// Windows-1252; every byte of the two fields round-trips, the bytes after the NUL too.
#include "context/Records.h"
#include "platform/BinaryIO.h"

#include <string>
#include <vector>

namespace TrialBlock {

constexpr size_t kSize = CTrialDefinition::kSize;

// Writes the record at `offset` of `block` (which must hold it).
void Write(const CTrialDefinition& trial, Bytes& block, size_t offset);
CTrialDefinition Read(const uint8_t* record);

// The whole column: one record after another, no header.
Bytes ToBlob(const std::vector<CTrialDefinition>& trials);
// One definition per whole 332 bytes; bytes after the last whole record are ignored.
std::vector<CTrialDefinition> FromBlob(const Bytes& blob);

} // namespace TrialBlock

// The name and description as UTF-8, up to their NUL.
std::string GetTrialName(const CTrialDefinition& trial);
std::string GetTrialDescription(const CTrialDefinition& trial);
// Stores the text, cut so that the field stays terminated; the rest of the field is NUL.
void SetTrialName(CTrialDefinition& trial, const std::string& utf8);
void SetTrialDescription(CTrialDefinition& trial, const std::string& utf8);
