#pragma once
// ZEL.CFG: the 716-byte settings block, mirrored into members of the application object.
#include "platform/BinaryIO.h"

#include <string>

class CConfig {
public:
    static constexpr size_t kSize = 716;
    // A file name field: its characters and the terminating zero.
    static constexpr size_t kFileNameField = 260;
    static constexpr int kFileNameChars = static_cast<int>(kFileNameField) - 1;

    CConfig();

    // The new-block values.
    void SetDefaults();
    void SetFileName(const std::string& name) { strFileName = name; }
    const std::string& GetFileName() const { return strFileName; }

    // Reads the file (new-block values when it is missing or shorter than the block)
    // and publishes it to the application members. A damaged block (IsSound), or a link,
    // a FIFO, a device or a folder at the name, gives the new-block values too: it is
    // kept aside as "<name>.bad" and the user is told.
    void Load();
    // The fields whose stored values come from a fixed set hold one of them: the flags
    // 0 or 1, the list order 0 or 1, and each file name ends inside its field.
    static bool IsSound(const Bytes& data);
    // A start of the program: a damaged file is reported again (once).
    void ResetDamageNotice() { bDamageReported = false; }
    // Collects the members into the block and writes the file whole, by atomic replace.
    // Does nothing before the first Load of this run. Returns false when the file could
    // not be written (the old file stays).
    bool Save();

    const Bytes& Block() const { return block; }

private:
    void Publish();
    void Collect();
    // `standingThere`: what stands at the name instead of a file ("a FIFO"), else empty.
    void SetAsideDamaged(const std::string& path, const std::string& standingThere = {});

    std::string strFileName;
    Bytes block;
    bool bLoaded = false;
    bool bDamageReported = false;
};
