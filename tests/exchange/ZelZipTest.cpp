// The packer: round trips, packing in blocks on several threads, the files it refuses,
// damaged and hostile packed files, a disk that fills up half-way, a block that fails,
// cancellation, and the bytes of a small packed file.
#include "exchange/ZelZip.h"

#include "ExchangeSupport.h"
#include "platform/Files.h"
#include "support/MemoryDevice.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using namespace ExchangeTest;

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The literal is 23 characters long with its trailing space, so `i % 23` wraps before the
// terminating zero. The text repeats at a short distance, which makes it shrink to a small
// fraction of its size.
Bytes Repeated(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>("heart rate variability "[i % 23]);
    return data;
}

// A packed file made by hand: the header with `length`, then `stream`.
Bytes PackedFile(uint32_t length, const Bytes& stream, uint8_t padding = 0)
{
    // The header's bytes come first as zeros and are then filled in by `Write`; the stream is
    // appended as it is. Nothing ties `length` to the stream, so callers can make a header that
    // lies about its data.
    Bytes file(ZelZipHeader::kSize);
    ZelZipHeader h;
    h.length = length;
    h.padding = padding;
    h.Write(file.data());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

Bytes Compressed(const Bytes& data)
{
    // `n` goes in as the room in `out`, here zlib's worst case for this length, and comes back as
    // the bytes used. Without the `resize` the result would carry unused bytes at its end and no
    // comparison with a packed stream would hold.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    EXPECT_EQ(compress(out.data(), &n, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(n);
    return out;
}

constexpr size_t kBlock = CZelZip::kBlockSize;

// `source` packed on `threads` threads into "packed", allowed to grow (a byte never shrinks).
int PackOn(unsigned threads, const std::string& source, CZelZip* zip = nullptr)
{
    // `own` is built in either case, but when the caller passes `zip` it does the work and
    // `threads` has no effect. Callers pass their own packer to read `Error()` afterwards, so they
    // must build it with the same number of threads.
    CZelZip own(threads);
    CZelZip& z = zip ? *zip : own;
    Files::AtomicFile out("packed");
    // -1000 and -1001 lie outside zlib's result codes, so a failure to open or commit the target
    // can't be taken for a failed compression.
    if (!out.Open())
        return -1000;
    // With `kMayGrow` a stream longer than its source is accepted; a source of one byte needs
    // this, since the zlib header and checksum alone take six.
    const int rc = z.Pack(source, out, nullptr, CZelZip::kMayGrow);
    // The condition groups as `(rc == Z_OK && !out.Commit())`, so the target is committed only
    // after a successful pack, and a failed pack returns its own code.
    return rc == Z_OK && !out.Commit() ? -1001 : rc;
}

// `packed` must hold at least a whole header, or the range would start beyond its end. Callers
// check first that the pack succeeded.
Bytes StreamOf(const Bytes& packed)
{
    return Bytes(packed.begin() + ZelZipHeader::kSize, packed.end());
}

} // namespace

TEST(ZelZip, PacksAndUnpacksFilesOrRefusesThemAsTheFormatSays)
{
    // `packed` is the result expected from `Pack` in its default mode, which refuses a source that
    // doesn't shrink. For example "abcde" becomes 13 bytes: 2 of zlib header, 7 of deflate data (3
    // + 5 * 8 + 7 = 50 bits) and 4 of checksum, so the answer is `Z_BUF_ERROR`.
    struct Case {
        const char* what;
        Bytes source;
        bool sourceExists;
        int packed;
    };
    const Case cases[] = {
        { "a text file", Repeated(300000), true, Z_OK },
        { "a file of one chunk and one byte", Repeated(256 * 1024 + 1), true, Z_OK },
        { "digits that halve", HalfCompressible(100000), true, Z_OK },
        { "an empty file", {}, true, CZelZip::kFileError },
        { "a few bytes", Text("abcde"), true, Z_BUF_ERROR },
        { "data packed already", Compressed(HalfCompressible(50000)), true, Z_BUF_ERROR },
        { "no file", {}, false, CZelZip::kFileError },
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own, so a "packed" or "back" left by one case can't
        // satisfy the next or upset the listing of entries.
        TempFolder dir;
        if (c.sourceExists)
            WriteBytes("source", c.source);
        CZelZip zip;
        EXPECT_EQ(zip.Pack("source", "packed"), c.packed) << c.what;
        // A refusal must give a reason and leave the folder as it was: just the source, or nothing
        // at all where there was no source.
        if (c.packed != Z_OK) {
            EXPECT_FALSE(zip.Error().empty()) << c.what;
            EXPECT_EQ(Entries("."),
                std::set<std::string>(c.sourceExists ? std::set<std::string> { "source" } : std::set<std::string> {}))
                << c.what << ": no target, no temporary";
            continue;
        }
        const Bytes packed = FileOf("packed");
        ZelZipHeader h;
        // An `ASSERT` here, because the checks below read the length from this header and would
        // mean nothing if it were not recognised.
        ASSERT_TRUE(h.Read(packed.data())) << c.what;
        EXPECT_EQ(h.length, c.source.size()) << c.what;
        EXPECT_LE(packed.size() - ZelZipHeader::kSize, c.source.size()) << c.what;
        // The stream is what zlib's compress makes of the file.
        EXPECT_EQ(Bytes(packed.begin() + ZelZipHeader::kSize, packed.end()), Compressed(c.source)) << c.what;
        EXPECT_EQ(zip.Unpack("packed", "back"), Z_OK) << c.what;
        EXPECT_EQ(FileOf("back"), c.source) << c.what;
    }
    TempFolder dir;
    WriteBytes("source", Repeated(1000));
    CZelZip zip;
    // `Pack` doesn't create folders: a target in one that doesn't exist is a file error, even
    // though the source itself would pack.
    EXPECT_EQ(zip.Pack("source", "missing/packed"), CZelZip::kFileError);
    EXPECT_EQ(zip.Unpack("source", "missing/back"), CZelZip::kFileError);
}

TEST(ZelZip, AFilePackedOnAnyNumberOfThreadsIsOneStreamThatZlibAndTheUnpackerReadBack)
{
    // The sizes sit on either side of the block boundaries, where a block could be lost, left
    // empty or not marked as the last. The largest makes seven blocks, one for each of seven
    // threads; the smaller ones leave threads without work.
    struct Case {
        const char* what;
        size_t size;
    };
    const Case cases[] = {
        { "one byte", 1 },
        { "one block less a byte", kBlock - 1 },
        { "one block", kBlock },
        { "one block and a byte", kBlock + 1 },
        { "two blocks", 2 * kBlock },
        { "many blocks and a piece", 6 * kBlock + 4321 },
    };
    for (const Case& c : cases) {
        TempFolder dir;
        // The size is also the seed, so each size has its own data, made once and shared by the
        // three thread counts. The comparison with `first` depends on that.
        const Bytes source = HalfCompressible(c.size, static_cast<uint32_t>(c.size));
        WriteBytes("source", source);
        Bytes first;
        for (const unsigned threads : { 1u, 2u, 7u }) {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(threads) + " threads");
            CZelZip zip(threads);
            ASSERT_EQ(PackOn(threads, "source", &zip), Z_OK) << zip.Error();
            const Bytes packed = FileOf("packed");
            ZelZipHeader h;
            ASSERT_TRUE(h.Read(packed.data()));
            EXPECT_EQ(h.length, c.size);
            // zlib alone reads the stream, into exactly the file's length.
            const Bytes stream = StreamOf(packed);
            Bytes back(c.size);
            // `n` limits `uncompress` to the file's length, so a stream that holds more ends in
            // `Z_BUF_ERROR`; the check of `n` afterwards catches one that holds less.
            uLongf n = static_cast<uLongf>(back.size());
            EXPECT_EQ(uncompress(back.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
            EXPECT_EQ(n, c.size);
            // Compared with `==` inside `EXPECT_TRUE`, so a mismatch doesn't print whole blocks of
            // bytes into the test log.
            EXPECT_TRUE(back == source);
            ASSERT_EQ(zip.Unpack("packed", "back"), Z_OK) << zip.Error();
            EXPECT_TRUE(FileOf("back") == source);
            // Equality with `compress` is required only up to one block. Beyond that the stream is
            // joined from blocks, and what must hold is that zlib reads it back and that its bytes
            // don't depend on the threads.
            if (c.size <= kBlock) {
                EXPECT_TRUE(stream == Compressed(source)) << "one block is what compress makes";
            }
            if (first.empty()) {
                first = packed;
            } else {
                EXPECT_TRUE(packed == first) << "the same bytes whatever the number of threads";
            }
        }
    }
}

TEST(ZelZip, EachBlockFindsItsMatchesInTheBlockBefore)
{
    // A random pattern of 24 KiB over several blocks: compress makes little more than the
    // pattern of it; blocks packed without the end of the one before would repeat it each.
    TempFolder dir;
    std::mt19937 random(7);
    // 24 KiB is below deflate's 32 KiB window, so each repetition can be matched 24576 bytes back.
    // The pattern has to be random: if it shrank by itself, packing it again in each block would
    // cost too little to notice.
    Bytes pattern(24 * 1024);
    for (uint8_t& b : pattern)
        b = static_cast<uint8_t>(random());
    // Four whole blocks and a piece of five bytes, so the last block has almost nothing of its own
    // to find matches in.
    Bytes source(4 * kBlock + 5);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = pattern[i % pattern.size()];
    WriteBytes("source", source);
    ASSERT_EQ(PackOn(4, "source"), Z_OK);
    const size_t packed = FileOf("packed").size() - ZelZipHeader::kSize;
    // The 1024 bytes allow for the joins between blocks. A block that started without the end of
    // the one before would have to store the pattern again, up to 24 KiB each time, far beyond
    // that allowance.
    EXPECT_LE(packed, Compressed(source).size() + 1024);
}

TEST(ZelZip, ABlockThatFailsEndsThePackWithItsReasonAndWritesNothing)
{
    // `block` counts from 0. The source of five blocks and ten bytes makes six, so 5 is the short
    // last one. The cases cover the first block, one in the middle with others under way, and the
    // last.
    struct Case {
        unsigned threads;
        uint64_t block;
        int code;
    };
    const Case cases[] = {
        { 1, 0, Z_MEM_ERROR },
        { 4, 0, Z_MEM_ERROR },
        { 4, 3, Z_MEM_ERROR },
        { 4, 5, Z_STREAM_ERROR }, // the last block
    };
    TempFolder dir;
    WriteBytes("source", HalfCompressible(5 * kBlock + 10));
    WriteText("target", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + " on " + std::to_string(c.threads) + " threads");
        // Declared before the packer, so it is in place when `Pack` runs and is destroyed after
        // it, locals being destroyed in reverse order.
        FailingBlock fault(c.block, c.code);
        CZelZip zip(c.threads);
        // The block's own zlib code must come out of `Pack`, not a general file error, and the
        // message must hold both the source's name and zlib's text for that code.
        EXPECT_EQ(zip.Pack("source", "target"), c.code);
        EXPECT_NE(zip.Error().find("source"), std::string::npos) << zip.Error();
        EXPECT_NE(zip.Error().find(zError(c.code)), std::string::npos) << zip.Error();
        EXPECT_EQ(ReadText("target"), "old");
        EXPECT_EQ(Entries("."), (std::set<std::string> { "source", "target" })) << "no temporary";
    }
}

TEST(ZelZip, AFileLongerThanTheCapIsRefusedBeforeAnythingIsWritten)
{
    TempFolder dir;
    const Bytes plain = Repeated(200000);
    // 10 MB of zeros in a few kilobytes, claiming 4 GiB.
    WriteBytes("bomb", PackedFile(0xFFFFFFFF, Compressed(Bytes(10 * 1024 * 1024, 0))));
    WriteBytes("honest", PackedFile(200000, Compressed(plain)));
    WriteText("target", "old");
    // `says` is the part of the message that can be known beforehand. In the last case it stops
    // after "its ", because what follows depends on the packed size.
    struct Case {
        const char* what;
        const char* source;
        uint64_t cap; // kNoCap: the cap of the packed size and the folder
        const char* says;
    };
    const Case cases[] = {
        { "a header beyond the caller's cap", "bomb", 1024 * 1024,
            "bomb unpacks to 4294967295 bytes; at most 1048576 bytes may be unpacked here." },
        { "a header one byte beyond the cap", "honest", 199999, "honest unpacks to 200000 bytes; at most 199999" },
        { "a header beyond what the packed data can hold", "bomb", CZelZip::kNoCap,
            "bomb unpacks to 4294967295 bytes; its " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Into a device that takes not one byte: the refusal is the cap's, not a failed write.
        const Bytes packed = FileOf(c.source);
        MemoryDevice from(std::string(packed.begin(), packed.end())), nowhere;
        nowhere.FailAfter(0);
        // Streams have no file names of their own, so the names for the messages are passed in.
        // They match those of the file calls below, and one `says` serves both.
        const CZelZip::Names names { c.source, "target" };
        CZelZip zip;
        // `kNoCap` in the table selects `UnpackSafely`, which works out a cap itself; other values
        // go to `Unpack` as they are. Deflate expands by at most about 1032 to 1, so the ten or so
        // kilobytes of "bomb" can't hold the 4294967295 bytes its header claims.
        EXPECT_EQ(c.cap == CZelZip::kNoCap ? zip.UnpackSafely(from.In(), nowhere.Out(), ".", nullptr, names)
                                           : zip.Unpack(from.In(), nowhere.Out(), c.cap, nullptr, names),
            Z_BUF_ERROR);
        EXPECT_NE(zip.Error().find(c.says), std::string::npos) << zip.Error();
        // The device fails at its first byte, so a device that has not failed proves that the
        // refusal came before any write.
        EXPECT_FALSE(nowhere.Failed()) << "nothing was written";

        EXPECT_EQ(c.cap == CZelZip::kNoCap ? zip.UnpackSafely(c.source, "target") : zip.Unpack(c.source, "target", c.cap),
            Z_BUF_ERROR);
        EXPECT_NE(zip.Error().find(c.says), std::string::npos) << zip.Error();
        EXPECT_EQ(ReadText("target"), "old");
        EXPECT_EQ(Entries("."), (std::set<std::string> { "bomb", "honest", "target" }));
    }
}

TEST(ZelZip, DamagedOrHostilePackedFilesLeaveTheTargetAsItWas)
{
    const Bytes plain = Repeated(200000);
    const Bytes stream = Compressed(plain);
    Bytes damaged = stream;
    // XOR with a value other than zero changes the byte whatever it was, so the stream is sure to
    // differ. The damage is in the middle, leaving the zlib header and the checksum intact.
    damaged[damaged.size() / 2] ^= 0x5A;
    damaged[damaged.size() / 2 + 1] ^= 0xA5;
    const Bytes zeros(10 * 1024 * 1024, 0);
    Bytes wrongMagic = PackedFile(200000, stream);
    wrongMagic[0] = 'Z';
    struct Case {
        const char* what;
        Bytes file;
        uint64_t cap;
        int result;
    };
    const Bytes whole = PackedFile(200000, stream);
    // The length in the header is not taken as exact: data up to twice that length is accepted.
    // The 200000 bytes fit a header of 100000, as 2 * 100000 = 200000, but not one of 99999, which
    // allows 199998. A caller's cap is inclusive: 200000 passes and 199999 is refused.
    const Case cases[] = {
        { "any padding byte", PackedFile(200000, stream, 0xC3), CZelZip::kNoCap, Z_OK },
        { "an empty file", {}, CZelZip::kNoCap, CZelZip::kFileError },
        { "eleven bytes", Bytes(whole.begin(), whole.begin() + 11), CZelZip::kNoCap, CZelZip::kFileError },
        { "the header alone", PackedFile(200000, {}), CZelZip::kNoCap, CZelZip::kFileError },
        { "another magic", wrongMagic, CZelZip::kNoCap, CZelZip::kFileError },
        { "a damaged stream", PackedFile(200000, damaged), CZelZip::kNoCap, Z_DATA_ERROR },
        { "a stream cut short", PackedFile(200000, Bytes(stream.begin(), stream.begin() + 40)), CZelZip::kNoCap,
            Z_DATA_ERROR },
        { "a length under half the data", PackedFile(99999, stream), CZelZip::kNoCap, Z_BUF_ERROR },
        { "a length of half the data", PackedFile(100000, stream), CZelZip::kNoCap, Z_OK },
        // 10 MB of zeros in a few kilobytes, claiming 4 GiB: stopped at the caller's cap.
        { "a small bomb", PackedFile(0xFFFFFFFF, Compressed(zeros)), 1024 * 1024, Z_BUF_ERROR },
        { "the data exactly at the cap", PackedFile(200000, stream), 200000, Z_OK },
        { "the data one byte over the cap", PackedFile(200000, stream), 199999, Z_BUF_ERROR },
    };
    for (const Case& c : cases) {
        TempFolder dir;
        WriteBytes("packed", c.file);
        // The listing at the end expects an entry "packed" in every case, so the empty one needs a
        // file too, only without content.
        if (c.file.empty())
            WriteText("packed", "");
        WriteText("target", "the old target");
        CZelZip zip;
        EXPECT_EQ(zip.Unpack("packed", "target", c.cap), c.result) << c.what << ": " << zip.Error();
        // Success means the whole of `plain`, also where the header gave only half its length; a
        // failure must leave the old target's text in place and say why.
        if (c.result == Z_OK) {
            EXPECT_EQ(FileOf("target"), plain) << c.what;
        } else {
            EXPECT_EQ(ReadText("target"), "the old target") << c.what;
            EXPECT_FALSE(zip.Error().empty()) << c.what;
        }
        EXPECT_EQ(Entries("."), (std::set<std::string> { "packed", "target" })) << c.what << ": no temporary";
    }
}

TEST(ZelZip, ADiskThatFillsUpHalfWayLeavesTheOldTargetAsItWas)
{
    TempFolder dir;
    WriteBytes("source", HalfCompressible(4 * 1024 * 1024));
    CZelZip zip;
    // Packed before any limit applies, because the unpacking below needs a complete packed file as
    // its source.
    ASSERT_EQ(zip.Pack("source", "good.zel"), Z_OK);
    // The old targets are 5000 bytes, well under the limit, and differ from anything the jobs
    // would write, so a target that was replaced or cut short would show.
    const Bytes oldPacked = Repeated(5000);
    WriteBytes("target.zel", oldPacked);
    WriteBytes("target.bin", oldPacked);
    // The packed file is about 2 MB, the unpacked one 4 MB: both writes stop at 1 MB.
    const uint64_t limit = 1024 * 1024;
    for (const unsigned threads : { 1u, 4u }) {
        EXPECT_EQ(WithFileSizeLimit(limit, [threads] { return CZelZip(threads).Pack("source", "target.zel"); }),
            CZelZip::kFileError)
            << threads;
        // It says which file and why, each once.
        EXPECT_EQ(WithFileSizeLimit(limit,
                      [threads] {
                          // The message is compared inside the lambda because only a number comes
                          // back from it: 1 stands for an exact match. `EFBIG` is the error the
                          // system gives for a write beyond the file size limit.
                          CZelZip zip(threads);
                          zip.Pack("source", "target.zel");
                          return zip.Error() == std::string("target.zel: cannot write: ") + std::strerror(EFBIG);
                      }),
            1)
            << threads;
    }
    EXPECT_EQ(WithFileSizeLimit(limit, [] { return CZelZip().Unpack("good.zel", "target.bin"); }), CZelZip::kFileError);
    EXPECT_EQ(FileOf("target.zel"), oldPacked);
    EXPECT_EQ(FileOf("target.bin"), oldPacked);
    EXPECT_EQ(Entries("."), (std::set<std::string> { "source", "good.zel", "target.zel", "target.bin" }));
    // The same in this process says why.
    EXPECT_EQ(zip.Pack("source", "/dev/full/x"), CZelZip::kFileError);
}

TEST(ZelZip, StreamsPackAsFilesDoAndADeviceThatFailsHalfWayEndsTheJobWithItsReason)
{
    TempFolder dir;
    // One and a half blocks make two, so both threads have work and the stream has a join in it.
    const Bytes data = HalfCompressible(CZelZip::kBlockSize * 3 / 2);
    const std::string plain(data.begin(), data.end());
    WriteBytes("source", data);
    CZelZip zip(2);
    ASSERT_EQ(zip.Pack("source", "file.zel"), Z_OK) << zip.Error();
    const Bytes file = FileOf("file.zel");
    const std::string packedFile(file.begin(), file.end());

    MemoryDevice source(plain), packed;
    ASSERT_EQ(zip.Pack(source.In(), packed.Out()), Z_OK) << zip.Error();
    EXPECT_EQ(packed.Bytes(), packedFile);
    MemoryDevice again(packed.Bytes()), unpacked;
    ASSERT_EQ(zip.Unpack(again.In(), unpacked.Out()), Z_OK) << zip.Error();
    EXPECT_EQ(unpacked.Bytes(), plain);

    // The first name is the source and the second the target, whichever way the job goes. When
    // unpacking, "data.bin" therefore stands for the packed input and "data.zel" for the output,
    // which is why both directions expect the same messages.
    const CZelZip::Names names { "data.bin", "data.zel" };
    // The failures fall before the first byte, inside the twelve bytes of magic and length, just
    // after them, half-way, and one byte before the end of the packed form. The last shows that
    // even a single missing byte is an error and not a short success.
    for (const size_t n : { size_t { 0 }, size_t { 11 }, size_t { 14 }, packedFile.size() / 2, packedFile.size() - 1 }) {
        SCOPED_TRACE(n);
        MemoryDevice in(plain), out;
        out.FailAfter(n);
        EXPECT_EQ(zip.Pack(in.In(), out.Out(), nullptr, CZelZip::kMustShrink, names), CZelZip::kFileError);
        EXPECT_EQ(zip.Error(), "data.zel: input/output error");
        MemoryDevice from(packedFile), to;
        to.FailAfter(n);
        EXPECT_EQ(zip.Unpack(from.In(), to.Out(), CZelZip::kNoCap, nullptr, names), CZelZip::kFileError);
        EXPECT_EQ(zip.Error(), "data.zel: input/output error");

        // Now the source fails instead of the target. The message must name the source and the
        // device's error; a read that breaks off must not pass for the end of the data or for a
        // damaged stream.
        MemoryDevice failingPlain(plain), sink;
        failingPlain.FailAfter(n);
        EXPECT_EQ(zip.Pack(failingPlain.In(), sink.Out(), nullptr, CZelZip::kMustShrink, names), CZelZip::kFileError);
        EXPECT_EQ(zip.Error(), "Cannot read data.bin: input/output error");
        MemoryDevice failingPacked(packedFile);
        failingPacked.FailAfter(n);
        EXPECT_EQ(zip.Unpack(failingPacked.In(), sink.Out(), CZelZip::kNoCap, nullptr, names), CZelZip::kFileError);
        EXPECT_EQ(zip.Error(), "Cannot read data.bin: input/output error");
    }
}

TEST(ZelZip, ACancelledJobWritesNothingAndASourceTooLargeForTheHeaderIsRefused)
{
    TempFolder dir;
    WriteBytes("source", HalfCompressible(2 * 1024 * 1024));
    WriteText("target", "old");
    CZelZip zip;
    // The argument is the number of the report at which the job is cancelled, as the count of
    // positions further down shows.
    RecordingProgress cancelling(2);
    EXPECT_EQ(zip.Pack("source", "target", &cancelling), CZelZip::kCancelled);
    EXPECT_EQ(ReadText("target"), "old");
    // The range is set once, to 1000, so positions are thousandths of the whole job. A completed
    // job must end at 1000 and never go backwards.
    EXPECT_EQ(cancelling.ranges, std::vector<int> { 1000 });

    RecordingProgress watching;
    ASSERT_EQ(zip.Pack("source", "packed", &watching), Z_OK);
    ASSERT_FALSE(watching.positions.empty());
    EXPECT_EQ(watching.positions.back(), 1000);
    EXPECT_TRUE(std::is_sorted(watching.positions.begin(), watching.positions.end()));

    // Stopped while blocks are under way on the threads.
    WriteBytes("large", HalfCompressible(8 * kBlock));
    for (const unsigned threads : { 1u, 4u }) {
        RecordingProgress stopping(2);
        CZelZip packer(threads);
        EXPECT_EQ(packer.Pack("large", "target", &stopping), CZelZip::kCancelled) << threads;
        // No third report may follow the cancelling one, even with four threads that still have
        // blocks in hand.
        EXPECT_EQ(stopping.positions.size(), 2u) << threads << ": it stops at once";
        EXPECT_EQ(ReadText("target"), "old") << threads;
        EXPECT_EQ(Entries("."), (std::set<std::string> { "source", "packed", "large", "target" })) << threads;
    }
    // Removed so that the listing after the cancelled unpack holds just the three files it names.
    std::remove("large");

    RecordingProgress cancellingUnpack(1);
    EXPECT_EQ(zip.Unpack("packed", "target", CZelZip::kNoCap, &cancellingUnpack), CZelZip::kCancelled);
    EXPECT_EQ(ReadText("target"), "old");
    EXPECT_EQ(Entries("."), (std::set<std::string> { "source", "packed", "target" }));

    // A source whose length the 32-bit header cannot hold (a sparse file of 4 GiB).
    WriteText("huge", "");
    // `truncate` lengthens the file without writing data, so the test needs no 4 GiB of disk.
    // 0x100000000 is 4294967296, one more than the largest length 32 bits can hold.
    ASSERT_EQ(truncate("huge", 0x100000000LL), 0);
    EXPECT_EQ(zip.Pack("huge", "target"), CZelZip::kFileError);
    EXPECT_EQ(ReadText("target"), "old");
}

TEST(ZelZip, CompressAndUncompressAnswerZlibsResults)
{
    const Bytes plain = Repeated(10000);
    CZelZip zip;
    // A buffer of the plain size is enough because this text shrinks. As with zlib, `n` goes in as
    // the room and comes back as the length, but here the source comes before the destination.
    Bytes packed(plain.size());
    uLongf n = static_cast<uLongf>(packed.size());
    ASSERT_EQ(zip.Compress(plain.data(), packed.data(), static_cast<uLong>(plain.size()), &n), Z_OK);
    packed.resize(n);
    EXPECT_EQ(packed, Compressed(plain));
    Bytes back(plain.size());
    uLongf m = static_cast<uLongf>(back.size());
    EXPECT_EQ(zip.Uncompress(packed.data(), back.data(), static_cast<uLong>(packed.size()), &m), Z_OK);
    EXPECT_EQ(back, plain);
    // Room for 100 bytes of the 10000, and below it 10 bytes for a stream that needs more: both
    // must answer `Z_BUF_ERROR`. These calls may overwrite `back` and `packed`, so they come after
    // the comparisons.
    uLongf small = 100;
    EXPECT_EQ(zip.Uncompress(packed.data(), back.data(), static_cast<uLong>(packed.size()), &small), Z_BUF_ERROR);
    uLongf tiny = 10;
    EXPECT_EQ(zip.Compress(plain.data(), packed.data(), static_cast<uLong>(plain.size()), &tiny), Z_BUF_ERROR);
}

// tests/data/exchange/small.zel: the packed form of small.txt. To make it again after a
// deliberate change of the format, run this test with ZEL_REGENERATE_GOLDEN=1.
TEST(ZelZip, ASmallPackedFileIsTheHeaderAndCompressOutput)
{
    TempFolder dir;
    const Bytes plain = FileOf(TestDataPath("exchange/small.txt"));
    // An empty sample would only be refused by `Pack`, so the test stops here with the cause in
    // view.
    ASSERT_FALSE(plain.empty());
    WriteBytes("small.txt", plain);
    CZelZip zip;
    ASSERT_EQ(zip.Pack("small.txt", "small.zel"), Z_OK);
    const Bytes packed = FileOf("small.zel");
    // Written before the comparison, so a run that regenerates the file compares it with itself.
    // The two checks after it don't use the stored file and still hold the format to the header
    // and zlib's output.
    if (std::getenv("ZEL_REGENERATE_GOLDEN"))
        WriteBytes(TestDataPath("exchange/small.zel"), packed);
    EXPECT_EQ(packed, FileOf(TestDataPath("exchange/small.zel")));
    EXPECT_EQ(packed, PackedFile(static_cast<uint32_t>(plain.size()), Compressed(plain)));
    // The length is stored with its low byte first: 300 bytes, 0x012C, would give 0x2C, 0x01, 0,
    // 0. The two zeros at the end require the sample to stay below 65536 bytes.
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 12),
        (Bytes { 'z', 'e', 'l', 'z', 'i', 'p', 0, 0, static_cast<uint8_t>(plain.size()),
            static_cast<uint8_t>(plain.size() >> 8), 0, 0 }));
}
