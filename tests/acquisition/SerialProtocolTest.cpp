// The serial sensors' byte streams: the ECG unit's parser, the pulse sensor's word and
// frame parsers and the probe's tests, the channel buffers and the repeat counter.
#include "acquisition/PulseSensorPort.h"
#include "acquisition/RepeatCounter.h"
#include "acquisition/serial/ActiveEcgProtocol.h"
#include "acquisition/serial/ChannelBuffers.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "support/SensorEmulators.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A sink that records each value the parser puts out: channel 0 takes the samples and channel 1
// the beat intervals. Put refuses a value by returning false once the channel holds room values,
// so a test can lower room to make the parser meet a full channel.
struct EcgValues : IEcgChannelSink {
    std::vector<short> channel[2];
    size_t room = 1000000; // values a channel takes before it is full
    bool Put(int c, short v) override
    {
        if (channel[c].size() >= room)
            return false;
        channel[c].push_back(v);
        return true;
    }
};

// Keeps one parser with its sink, so parser state lives on from one Feed to the next and a reply
// may be split between two calls.
struct EcgRun {
    ActiveEcgParser parser;
    EcgValues values;
    void Feed(const Bytes& b) { parser.Parse(b.data(), b.size(), values); }
};

TEST(ActiveEcgParser, SamplesBeatsAndReplies)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<short> samples, intervals;
    };
    // In these rows a sample is the first byte x 16 plus bits 3 to 6 of the second: 0x12, 0x98
    // gives 18 x 16 + 3 = 291, and 0x3F, 0xF8 gives 63 x 16 + 15 = 1023. Bit 0 of the second byte
    // marks a beat. The first beat still gives interval 0, since there is no earlier beat to
    // measure from.
    const Case cases[] = {
        { "a sample", { 0x12, 0x98 }, { 291 }, { 0 } },
        { "a sample with the first beat", { 0x12, 0x99 }, { 291 }, { 0 } },
        { "the highest sample", { 0x3F, 0xF8 }, { 1023 }, { 0 } },
        { "an unfinished sample is dropped by the next", { 0x12, 0x13, 0x98 }, { 307 }, { 0 } },
        { "payload bytes in idle are dropped", { 0x98, 0xFF, 0x12, 0x98 }, { 291 }, { 0 } },
        { "a status byte repeats the sample", { 0x12, 0x98, 0x40, 0x88 }, { 291, 291 }, { 0, 0 } },
        { "an unknown letter returns to idle", { 0x47, 0x85, 0x86, 0x12, 0x98 }, { 291 }, { 0 } },
        { "a reply cut by a sample is dropped", { 'N', 0x81, 0x82, 0x10, 0x80 }, { 256 }, { 0 } },
        { "B carries nothing", { 'B', 0x81, 0x82, 0x10, 0x80 }, { 256 }, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each case, so an unfinished sample or reply can't leak into the next
        // one.
        EcgRun run;
        run.Feed(c.bytes);
        EXPECT_EQ(run.values.channel[0], c.samples);
        EXPECT_EQ(run.values.channel[1], c.intervals);
        // Holds for the cut 'N' reply too: two of its four payload bytes came before the sample,
        // and that must not raise the flag.
        EXPECT_FALSE(run.parser.bReplyN);
    }
}

TEST(ActiveEcgParser, BeatsTwoHundredSamplesApartGiveEightHundredMilliseconds)
{
    EcgRun run;
    Bytes b;
    // 401 samples put beats at indices 0, 200 and 400. Three beats make two intervals, each 200
    // samples x 4 ms = 800 ms.
    for (int i = 0; i < 401; ++i) {
        b.push_back(0x20);
        b.push_back(static_cast<unsigned char>(0x80 | (i % 200 == 0 ? 1 : 0)));
    }
    // A status byte in place of a sample counts as one: it keeps the interval.
    b[20] = 0x40;
    // Bytes 20 and 21 are sample 10, which lies between the first two beats. If the status byte
    // weren't counted, the first interval would come out 4 ms short, at 796.
    b[21] = 0x80;
    run.Feed(b);
    std::vector<short> beats;
    // Channel 1 gets one value for every sample, 0 where no beat ended an interval, so the zeros
    // are skipped to leave the intervals alone.
    for (short v : run.values.channel[1])
        if (v != 0)
            beats.push_back(v);
    EXPECT_EQ(beats, (std::vector<short> { 800, 800 }));
    EXPECT_EQ(run.parser.nEcgSampleCounter, 401);
}

TEST(ActiveEcgParser, RepliesFillTheStatus)
{
    EcgRun run;
    // The low seven bits of the payload are 1, 2, 0 and 5. The expected serial fits (1 x 128 + 2)
    // x 10000 + (0 x 128 + 5) = 1300005.
    run.Feed({ 'N', 0x81, 0x82, 0x80, 0x85 });
    EXPECT_TRUE(run.parser.bReplyN);
    EXPECT_EQ(run.parser.Serial(), 1300005);

    // The reply is split over two Feed calls on purpose: the parser has to remember the letter and
    // the first payload byte between calls, as a serial read can end anywhere.
    run.Feed({ 'P', 0xC4 });
    EXPECT_FALSE(run.parser.bReplyP) << "the second byte is still to come";
    run.Feed({ 0x85 });
    EXPECT_TRUE(run.parser.bReplyP);
    // 0xC4 without its top bit has bits 6 and 2 set, and both one-bit fields read 1. The value
    // comes from the second byte, 0x85 & 0x7F = 5.
    EXPECT_EQ(run.parser.Status.bReplyFlag, 1);
    EXPECT_EQ(run.parser.Status.nReplyBit, 1);
    EXPECT_EQ(run.parser.Status.nReplyValue, 5);

    // Bit 5: a third byte follows before the reply counts.
    run.parser.bReplyP = false;
    // bReplyP was cleared by hand just before, since otherwise the flag left by the previous reply
    // would hide whether this one is complete. 0xA0 has bit 5 set, so 0x81 is not yet the end.
    run.Feed({ 'P', 0xA0, 0x81 });
    EXPECT_FALSE(run.parser.bReplyP);
    // 0x82 ends the three-byte reply. The sample right behind it shows that the parser is back in
    // idle and doesn't swallow the next bytes as payload.
    run.Feed({ 0x82, 0x12, 0x98 });
    EXPECT_TRUE(run.parser.bReplyP);
    EXPECT_EQ(run.values.channel[0], (std::vector<short> { 291 }));

    run.Feed({ 'K', 0x85, 0x80, 0xB5 }); // 5 x 8 + 3, (0x35 >> 1) & 7, 1
    EXPECT_EQ(run.parser.Status.nKValueA, 43);
    EXPECT_EQ(run.parser.Status.nKValueB, 2);
    EXPECT_EQ(run.parser.Status.bKFlag, 1);
    // Each of these values is the first payload byte's low bits x 8 plus bits 4 to 6 of the
    // second. For 'H', 2 x 8 + (0x30 >> 4) = 19; for 'V', 3 x 8 + 4 = 28; for 'X', 4 x 8 + 7 = 39;
    // for 'R', 5 x 8 + 0 = 40.
    run.Feed({ 'H', 0x82, 0xB0, 'V', 0x83, 0xC0, 'X', 0x84, 0xF0, 'R', 0x85, 0x80 });
    EXPECT_EQ(run.parser.Status.nHValue, 19);
    EXPECT_EQ(run.parser.Status.nVValue, 28);
    EXPECT_EQ(run.parser.Status.nXValue, 39);
    EXPECT_EQ(run.parser.Status.nRValue, 40);
    run.Feed({ 'S', 0xE0, 0x81, 0x82, 0x12, 0x98 }); // bit 5: three bytes
    // One sample came after the 'P' reply and one after this one; none of the reply bytes in
    // between may turn into a sample.
    EXPECT_EQ(run.values.channel[0].size(), 2u);

    // The lead-off bit of a sample, when channel 1 takes it.
    run.Feed({ 0x12, 0x9A });
    // 0x9A is 0x98 with bit 1 added, so the sample value stays 291 and only the lead-off state
    // changes.
    EXPECT_EQ(run.parser.Status.bLeadOff, 1);
    // Setting room to the present size makes the next Put on channel 1 fail. The sample that
    // follows has bit 1 clear and would reset bLeadOff to 0 if it were taken, so a 1 afterwards
    // proves that the status moves only with an accepted value.
    run.values.room = run.values.channel[1].size();
    run.Feed({ 0x12, 0x98 });
    EXPECT_EQ(run.parser.Status.bLeadOff, 1) << "channel 1 was full";
}

TEST(ActiveEcgParser, AnyByteSequenceIsTaken)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(22);
    for (int round = 0; round < 200; ++round) {
        EcgRun run;
        // The length runs from 0 to 3999, so an empty input is allowed as well.
        Bytes b(static_cast<size_t>(random() % 4000));
        for (auto& x : b)
            x = static_cast<unsigned char>(random());
        run.Feed(b);
        ASSERT_GE(run.parser.nPayloadIndex, 0);
        // Four is the payload length of the longest reply used here, the 'N' reply; a higher index
        // would mean that the parser counted past the end of a reply.
        ASSERT_LE(run.parser.nPayloadIndex, 4);
        for (short v : run.values.channel[0])
            ASSERT_TRUE(v >= 0 && v <= 1023) << v;
        // Sample and interval must stay paired by index. The sink can't upset this here, because
        // 3999 bytes hold far fewer values than its default room.
        ASSERT_EQ(run.values.channel[0].size(), run.values.channel[1].size());
    }
}

TEST(ActiveEcgProbe, OnlyAWholeReplyAmongTheUnitsOwnFramesIsTheUnit)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool unit;
        int replyValue;
    };
    // A pulse sensor's frame with 0x50 in channel 2, as the ECG unit's line reads it.
    const uint16_t pulse[4] = { 0x9A50, 0x8581, 0x5050, 0x0000 };
    // Words go out low byte first, so the frame starts 0x49, 0x50, 0x9A, 0x81, 0x85. The middle of
    // that reads as 'P' with two payload bytes, a complete reply by itself, and only the bytes
    // around it show that it isn't one.
    const std::string frame = PulseSensorEmulator::FrameBytes(pulse);
    Bytes frames;
    for (int i = 0; i < 6; ++i)
        frames.insert(frames.end(), frame.begin(), frame.end());
    // The expected result is strict about the surroundings: a tail of payload bytes is allowed at
    // the very start, because listening can begin in mid-frame, but after that everything before
    // and behind the reply has to be whole frames of the unit. A missed reply leaves the status
    // value at 0.
    const Case cases[] = {
        { "the reply", { 'P', 0x80, 0x81 }, true, 1 },
        { "its first byte alone", { 'P', 0x80 }, false, 0 },
        { "a lone 'P'", { 'P' }, false, 0 },
        { "bit 5: a third byte still to come", { 'P', 0xA0, 0x81 }, false, 0 },
        { "bit 5 and its third byte", { 'P', 0xA0, 0x81, 0x82 }, true, 1 },
        { "after the end of a frame the look began in", { 0x85, 0x99, 'P', 0x80, 0x83 }, true, 3 },
        { "after whole samples of a unit still streaming", { 0x12, 0x98, 0x13, 0x80, 'P', 0x80, 0x81 }, true, 1 },
        { "a letter the unit never sends before it", { 'I', 'P', 0x80, 0x81 }, false, 0 },
        { "a letter the unit never sends after it", { 'P', 0x80, 0x81, 'I' }, false, 0 },
        { "a sample cut short before it", { 0x12, 'P', 0x80, 0x81 }, false, 0 },
        { "a reply cut short by a sample", { 'P', 0x80, 0x12, 0x81 }, false, 0 },
        { "a payload byte without its frame after it", { 'P', 0x80, 0x81, 0x81 }, false, 0 },
        { "a pulse sensor's frames full of 0x50", frames, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveEcgStatus status;
        EXPECT_EQ(ActiveEcgProtocol::FindReply(c.bytes.data(), c.bytes.size(), status), c.unit);
        // The status is checked along with the return value, so a rejected candidate may not leave
        // a half-filled status behind.
        EXPECT_EQ(status.bDetected, c.unit ? 1 : 0);
        EXPECT_EQ(status.nReplyValue, c.replyValue);
    }
}

TEST(ChannelBuffers, AFullEcgBufferDropsNewValuesAndARingItsOldest)
{
    EcgChannelBuffer buffer;
    for (int i = 0; i < EcgChannelBuffer::kCapacity; ++i)
        ASSERT_TRUE(buffer.Append(static_cast<short>(i)));
    // The buffer holds 1000 values, 0 to 999. This extra one is refused and counted, and the
    // values already stored stay as they are.
    EXPECT_FALSE(buffer.Append(1000));
    EXPECT_EQ(buffer.Overflow(), 1);
    // Take hands over what was collected, readable through Taken, and starts afresh: the overflow
    // count is back at 0 and a second Take finds nothing.
    EXPECT_EQ(buffer.Take(), 1000);
    EXPECT_EQ(buffer.Taken()[999], 999);
    EXPECT_EQ(buffer.Overflow(), 0);
    EXPECT_EQ(buffer.Take(), 0);

    PulseChannelRing ring;
    // Writes 0 to 512, one more than the 512 places. Unlike the ECG buffer, the ring accepts the
    // last value and gives up value 0 for it.
    for (int i = 0; i < PulseChannelRing::kCapacity + 1; ++i)
        ring.Write(static_cast<uint16_t>(i));
    EXPECT_EQ(ring.Overflow(), 1);
    ASSERT_EQ(ring.Take(), 512);
    EXPECT_EQ(ring.TakenAt(0), 1) << "the oldest was overwritten";
    EXPECT_EQ(ring.TakenAt(511), 512);
    EXPECT_EQ(ring.TakenAt(512), 1) << "indices wrap";
    // After a Take the ring counts from empty again, and TakenAt(0) means the first value of the
    // newest take, wherever it lies in the ring.
    ring.Write(7);
    ASSERT_EQ(ring.Take(), 1);
    EXPECT_EQ(ring.TakenAt(0), 7);
}

// ---- The pulse sensor's stream

struct PulseValues : PulseSensorStream::IChannelSink {
    std::vector<uint16_t> channel[4];
    // Returns nothing, so unlike the ECG sink this one has no way to refuse a value.
    void Put(int c, uint16_t v) override { channel[c].push_back(v); }
    // The frames delivered, as the four values of each.
    std::vector<std::vector<uint16_t>> Frames() const
    {
        std::vector<std::vector<uint16_t>> out;
        // Channel 0 sets the number of frames, so the other three channels must be at least as
        // long. That suits a parser that delivers whole frames; words can fill one channel alone
        // and must not be read this way.
        for (size_t i = 0; i < channel[0].size(); ++i)
            out.push_back({ channel[0][i], channel[1][i], channel[2][i], channel[3][i] });
        return out;
    }
};

TEST(PulseSensorStream, WordsCarryTheChannelInTheHighByte)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int channel;
        std::vector<uint16_t> values;
    };
    // The byte with bit 7 clear comes first and gives the low seven bits of the value. The byte
    // with bit 7 set ends the word: bits 5 and 6 are the channel and bits 0 to 4 the upper part.
    // For 0x05, 0xA3 that is channel 1 and 3 x 128 + 5 = 389; for 0x7F, 0xFF it is channel 3 and
    // 31 x 128 + 127 = 4095.
    const Case cases[] = {
        { "channel 1", { 0x05, 0xA3 }, 1, { 389 } },
        { "a high byte without its low byte is dropped", { 0x85 }, 0, {} },
        { "the last low byte counts", { 0x05, 0x07, 0xA3 }, 1, { 391 } },
        { "channel 3, all bits", { 0x7F, 0xFF }, 3, { 4095 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulseSensorStream::WordParser parser;
        PulseValues values;
        parser.Parse(c.bytes.data(), c.bytes.size(), values);
        EXPECT_EQ(values.channel[c.channel], c.values);
        size_t total = 0;
        for (const auto& ch : values.channel)
            total += ch.size();
        // The total over all four channels shows that no value landed in a channel other than the
        // expected one.
        EXPECT_EQ(total, c.values.size());
    }
}

TEST(PulseSensorStream, AFrameGivesItsFourValuesWhateverItsCheckByte)
{
    const Bytes data = { 0x49, 0x01, 0x00, 0x20, 0x03, 0x00, 0x00, 0x10, 0x00 };
    // -1 stands for the correct XOR, which is 0x7B for this data. The value 0x49 is the awkward
    // one, as it puts a false 'I' directly before the true start of the next frame.
    for (const int check : { 0x00, 0xFF, 0x49, -1 }) {
        SCOPED_TRACE(check);
        Bytes frame = data;
        unsigned char x = 0x49;
        for (size_t i = 1; i < frame.size(); ++i)
            x ^= frame[i];
        frame.push_back(check < 0 ? x : static_cast<unsigned char>(check));
        // A frame counts with the next 'I'; the frames after it decide where the first began.
        Bytes stream;
        for (int i = 0; i < 3; ++i)
            stream.insert(stream.end(), frame.begin(), frame.end());
        // The closing 'I' makes the third frame count; without it only two would be delivered.
        stream.push_back(0x49);
        PulseSensorStream::FrameParser parser;
        PulseValues values;
        parser.Parse(stream.data(), stream.size(), values);
        EXPECT_EQ(values.Frames(), std::vector<std::vector<uint16_t>>(3, { 1, 800, 0, 16 }));
    }
}

// A stream of frames whose values are given; returns the stream and the frames.
struct FrameStream {
    Bytes bytes;
    std::vector<std::vector<uint16_t>> frames;
    // Adds the same four values to the bytes and to the expected list, so the two stay in step. It
    // doesn't add the closing 'I'; a test does that itself after its last frame.
    void Add(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        const uint16_t v[4] = { a, b, c, d };
        const std::string f = PulseSensorEmulator::FrameBytes(v);
        bytes.insert(bytes.end(), f.begin(), f.end());
        frames.push_back({ a, b, c, d });
    }
};

// Feeds the stream in random pieces.
PulseValues Parse(const Bytes& bytes, uint32_t seed, PulseSensorStream::FrameParser* out = nullptr)
{
    PulseSensorStream::FrameParser parser;
    PulseValues values;
    std::mt19937 random(seed);
    for (size_t at = 0; at < bytes.size();) {
        // Pieces are 1 to 23 bytes long, cut down at the end of the stream. Ten-byte frames are
        // thus split at changing places, and one piece can also span two whole frames, so the
        // parser has to carry its state between calls.
        const size_t n = std::min<size_t>(1 + random() % 23, bytes.size() - at);
        parser.Parse(bytes.data() + at, n, values);
        at += n;
    }
    // Hands back a copy of the parser as it stands after the last byte, for tests that look at its
    // counters.
    if (out)
        *out = parser;
    return values;
}

TEST(PulseSensorStream, A0x49AtAnyPositionOfAFrameLosesNothing)
{
    // The byte 0x49 at each data position in turn, and as the check byte.
    for (int position = 1; position <= 9; ++position) {
        SCOPED_TRACE(position);
        FrameStream s;
        std::mt19937 random(static_cast<uint32_t>(position));
        for (int i = 0; i < 40; ++i) {
            uint16_t v[4];
            for (auto& x : v)
                x = static_cast<uint16_t>(random() & 0x3F3F); // no 0x49 of its own
            if (position <= 8) {
                // Data positions 1 to 8 map to channels 0 to 3, with odd positions the low byte
                // and even ones the high byte. Position 4 gives c = 1 and an even position, so the
                // high byte of channel 1 becomes 0x49.
                const int c = (position - 1) / 2;
                v[c] = (position % 2) ? static_cast<uint16_t>((v[c] & 0xFF00) | 0x49)
                                      : static_cast<uint16_t>((v[c] & 0x00FF) | 0x4900);
            } else {
                // The check byte: XOR of 'I' and the data, made 0x49 by the last byte.
                unsigned char x = 0;
                for (int c = 0; c < 3; ++c)
                    x ^= static_cast<unsigned char>(v[c] ^ (v[c] >> 8));
                x ^= static_cast<unsigned char>(v[3]);
                // x is the XOR of the first seven data bytes. Using it as the eighth brings the
                // XOR of all data to 0, which leaves the check byte equal to the leading 0x49.
                v[3] = static_cast<uint16_t>((v[3] & 0x00FF) | (x << 8));
            }
            s.Add(v[0], v[1], v[2], v[3]);
        }
        s.bytes.push_back(0x49);
        const PulseValues values = Parse(s.bytes, 7);
        EXPECT_EQ(values.Frames(), s.frames);
    }
}

TEST(PulseSensorStream, IntervalsWhoseValueHolds0x49AreAllDelivered)
{
    // 584 to 591 ms: channel 1 is 0x49xx in frame mode.
    FrameStream s;
    // Five frames for each of eight intervals. Together with 0x4949 and 0x0049 in the next
    // channels, frame bytes 4 to 7 are all 0x49, so four neighbouring columns compete with the
    // true start.
    for (int ms = 584; ms <= 591; ++ms)
        for (int i = 0; i < 5; ++i)
            s.Add(static_cast<uint16_t>(1000 + i),
                PulseSensorEmulator::IntervalValue(ms, PulseSensorEmulator::Format::Frames), 0x4949, 0x0049);
    s.bytes.push_back(0x49);
    const PulseValues values = Parse(s.bytes, 3);
    EXPECT_EQ(values.Frames(), s.frames);
    // Converts back to milliseconds with truncating integer division: 18816 (0x4980) x 2048 /
    // 65535 gives 588. i / 5 picks the interval that frame i was built from.
    for (size_t i = 0; i < values.channel[1].size(); ++i)
        EXPECT_EQ(values.channel[1][i] * 2048 / 65535, 584 + static_cast<int>(i / 5));
}

TEST(PulseSensorStream, ADroppedByteLosesAtMostTwoFrames)
{
    // A lone 0x49 column, and three columns side by side (channel 2 0x4949, channel 3
    // 0x0049); the byte lost at each position of a frame in turn.
    for (const bool dense : { false, true }) {
        FrameStream s;
        for (int i = 0; i < 30; ++i)
            s.Add(static_cast<uint16_t>(100 + i), static_cast<uint16_t>(26000 + 7 * i), dense ? 0x4949 : 0x0049,
                static_cast<uint16_t>(dense ? 0x0049 : i));
        s.bytes.push_back(0x49);
        // Bytes 100 to 109 are exactly the eleventh frame, so its start byte, each data byte and
        // its check byte are lost in turn, with good frames before and after.
        for (size_t drop = 100; drop < 110; ++drop) {
            SCOPED_TRACE(testing::Message() << (dense ? "three columns" : "one column") << ", byte " << drop);
            Bytes cut = s.bytes;
            cut.erase(cut.begin() + static_cast<long>(drop));
            const PulseValues values = Parse(cut, static_cast<uint32_t>(drop));
            const auto frames = values.Frames();
            EXPECT_GE(frames.size(), s.frames.size() - 2);
            // Only true frames, in order.
            size_t at = 0;
            // Searches forward only, starting behind the last match. Channel 0 differs in every
            // sent frame, so a made-up, repeated or reordered frame runs the search off the end
            // and fails.
            for (const auto& f : frames) {
                while (at < s.frames.size() && s.frames[at] != f)
                    ++at;
                ASSERT_LT(at, s.frames.size()) << "a frame that was never sent";
                ++at;
            }
        }
    }
}

TEST(PulseSensorStream, AConstant0x49ColumnLocksOntoTheTrueStart)
{
    // Channel 2's low byte is 0x49 in every frame: an 'I' ten bytes on everywhere in that
    // column. The stream is entered at each byte of a frame.
    FrameStream s;
    std::mt19937 random(5);
    for (int i = 0; i < 30; ++i)
        s.Add(static_cast<uint16_t>(random() & 0x3F3F), static_cast<uint16_t>(random() & 0x3F3F), 0x1149,
            static_cast<uint16_t>(random() & 0x3F3F));
    s.bytes.push_back(0x49);
    for (size_t offset = 0; offset < 10; ++offset) {
        SCOPED_TRACE(offset);
        const Bytes entered(s.bytes.begin() + static_cast<long>(offset), s.bytes.end());
        PulseSensorStream::FrameParser parser;
        const PulseValues values = Parse(entered, static_cast<uint32_t>(offset), &parser);
        const auto frames = values.Frames();
        // Entered at offset 0, the stream gives all frames. At any other offset the first frame
        // lacks its start and can't be recovered, so the expected list begins with the second.
        const std::vector<std::vector<uint16_t>> expected(s.frames.begin() + (offset == 0 ? 0 : 1), s.frames.end());
        EXPECT_EQ(frames, expected);
        // The partial frame at the entry point must not be counted as lost.
        EXPECT_EQ(parser.nLost, 0);
    }
}

TEST(PulseSensorStream, ALineFloodedWith0x49CarriesNoFrame)
{
    // True frames, then the flood, then true frames again: every true frame and nothing else.
    FrameStream s;
    for (int i = 0; i < 20; ++i)
        s.Add(static_cast<uint16_t>(1000 + i), 27000, 0x1111, static_cast<uint16_t>(i));
    const size_t half = s.bytes.size();
    for (int i = 0; i < 20; ++i)
        s.Add(static_cast<uint16_t>(2000 + i), 26000, 0x1111, static_cast<uint16_t>(i));
    Bytes stream(s.bytes.begin(), s.bytes.begin() + static_cast<long>(half));
    // 5003 is not a multiple of ten, so the frames after the flood sit three bytes off the old
    // rhythm and the parser has to find the start anew. The flood's first 0x49 also closes the
    // last frame before it.
    stream.insert(stream.end(), 5003, 0x49);
    stream.insert(stream.end(), s.bytes.begin() + static_cast<long>(half), s.bytes.end());
    stream.push_back(0x49);
    for (const uint32_t seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        // In a pure flood every byte has another 'I' ten bytes on, so spacing alone would accept
        // it anywhere; the parser must deliver nothing all the same.
        EXPECT_TRUE(Parse(Bytes(5000, 0x49), seed).Frames().empty());
        EXPECT_EQ(Parse(stream, seed).Frames(), s.frames);
    }
}

TEST(PulseSensorStream, TheProbeTellsFramesFromWords)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool frames, words;
    };
    Bytes at3and13(64, 0x20);
    // Two 'I' bytes exactly ten apart are the least evidence of a frame; the 0x20 filler holds no
    // other.
    at3and13[3] = at3and13[13] = 0x49;
    Bytes alternating(64);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = static_cast<unsigned char>(i % 2 ? 0x90 : 0x10);
    Bytes badPair = alternating;
    // Index 40 is the first byte of a pair, so that pair becomes 0x90, 0x90. One bad pair among 32
    // is enough to fail the word test.
    badPair[40] = 0x90;
    const Case cases[] = {
        { "'I' at 3 and 13 of 64", at3and13, true, false },
        { "alternating below and above 0x80", alternating, false, true },
        { "a pair with bit 7 in both", badPair, false, false },
        { "an 'I' and another ten on in 11 bytes", { 0x49, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x49 }, true, false },
        { "fewer than 11 bytes hold no frame", { 0x49, 1, 2, 3, 4, 5, 6, 7, 8, 0x49 }, false, false },
        { "one byte", { 0x49 }, false, false },
        { "nothing but 0x49", Bytes(64, 0x49), false, false },
        { "nothing", {}, false, false },
        { "an odd last byte is not paired", { 0x05, 0x85, 0x85 }, false, true },
        { "a single byte is no word", { 0x05 }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tests run on the same bytes, and no row expects both to succeed, so the table also
        // shows that the two formats are told apart.
        EXPECT_EQ(PulseSensorStream::FrameTest(c.bytes.data(), c.bytes.size()), c.frames);
        EXPECT_EQ(PulseSensorStream::WordTest(c.bytes.data(), c.bytes.size()), c.words);
    }
}

TEST(PulseSensorPort, IntervalsScaleByTheFormatAndLatchModeHoldsStableOnes)
{
    CPulseSensorPort port;
    port.bPortOpen = 1; // the rings are filled by hand
    // Frame mode: 800 raw is 25 ms; word mode: 1600 raw is 800 ms.
    port.nFullScale = 65535;
    // Update moves what the rings hold into the port, and the getters read that result, so each
    // round writes first and updates next. With full scale 65535, 800 x 2048 / 65535 is just over
    // 25 and is cut to 25.
    port.Rings[1].Write(800);
    port.Rings[0].Write(65535);
    port.Update();
    EXPECT_EQ(port.GetSampleCount(1), 1);
    EXPECT_EQ(port.GetInterval(0), 25);
    EXPECT_FLOAT_EQ(port.GetWaveValue(0), 1000.0f);
    EXPECT_EQ(port.GetIntValue(), 25);
    port.nFullScale = 4096;
    // The same conversion with full scale 4096: 1600 x 2048 / 4096 = 800.
    port.Rings[1].Write(1600);
    port.Update();
    EXPECT_EQ(port.GetInterval(0), 800);

    // Latch mode: 1000 x 2048 / 4096 until one value has come 11 times in a row.
    port.SetShortTimeouts();
    // Ten equal values are one short of the eleven needed, and the single 1700 then breaks the
    // run, so neither value is latched.
    for (int i = 0; i < 10; ++i)
        port.Rings[1].Write(1600);
    port.Rings[1].Write(1700);
    for (int i = 0; i < 11; ++i)
        port.Rings[1].Write(1800);
    port.Update();
    std::vector<int> got;
    for (int j = 0; j < port.GetSampleCount(1); ++j)
        got.push_back(port.GetInterval(j));
    // 22 values went in. The first 21 still show the starting 1000, as 1000 x 2048 / 4096 = 500;
    // the eleventh 1800 in a row latches and gives 1800 x 2048 / 4096 = 900.
    std::vector<int> expected(21, 500);
    expected.push_back(900);
    EXPECT_EQ(got, expected);
    // Takes back the flag set by hand at the start before the port goes out of scope.
    port.bPortOpen = 0;
}

TEST(RepeatCounter, LatchesAValueThatCameMoreThanTenTimesInARow)
{
    CRepeatCounter counter;
    // 1000 is what the counter reports until a first value has latched.
    EXPECT_EQ(counter.Get(), 1000.0f);
    for (int i = 0; i < 10; ++i)
        counter.Feed(700.0f);
    EXPECT_EQ(counter.Get(), 1000.0f);
    counter.Feed(700.0f);
    EXPECT_EQ(counter.Get(), 700.0f);
    // A single different value starts a new run but doesn't undo the latched 700, which stays
    // until another value has repeated often enough.
    counter.Feed(650.0f);
    EXPECT_EQ(counter.Get(), 700.0f);
}

} // namespace
