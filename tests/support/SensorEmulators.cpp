/*
 * Plays serial sensors on pseudo-terminals, each with a thread that wakes about every 2 ms, hands
 * received bytes to the derived class and sends the bytes due for the time that has passed. Time
 * goes through Next, which takes either the flood's bytes or the derived class's Produce, and the
 * result goes out through Send. One mutex guards the state shared with the test's calls, and the
 * virtual methods run with it held, so they must not lock it again. Because the thread makes
 * virtual calls, derived constructors start it after their data is ready and derived destructors
 * join it.
 */
#include "support/SensorEmulators.h"

#include "platform/Clock.h"
#include "support/SyntheticEcg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <utility>

// ---- SensorEmulator

SensorEmulator::SensorEmulator() = default;

SensorEmulator::~SensorEmulator()
{
    // By now the derived destructor has joined the thread, and a second stop does nothing.
    StopThread();
}

void SensorEmulator::StartThread()
{
    // Set before the thread starts, so that the first period covers only the time since this call.
    nLastRealMs = Clock::RealTickMs();
    bRunning = true;
    thread = std::thread([this] { Run(); });
}

void SensorEmulator::StopThread()
{
    bRunning = false;
    if (thread.joinable())
        thread.join();
}

void SensorEmulator::Run()
{
    while (bRunning) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Must not wait, because the lock is held. The bytes are recorded even when the
            // emulator is silent.
            const std::string in = peer.ReadSome(0);
            received += in;
            if (!in.empty() && !bSilent)
                OnReceived(in);
            if (!bStepped) {
                const int64_t now = Clock::RealTickMs();
                if (now > nLastRealMs) {
                    // Asks for the whole gap since the last pass, so a late wake-up delays the
                    // signal but loses none of it.
                    const std::string out = Next(now - nLastRealMs);
                    nLastRealMs = now;
                    Send(out);
                }
            }
        }
        // Sleeps without the lock, which gives the test's calls their chance to take it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SensorEmulator::Send(const std::string& bytes)
{
    // The bytes have been produced by this point, so the signal's time and counters move on even
    // when nothing goes out.
    if (bSilent || bytes.empty() || !peer.IsOpen())
        return;
    if (nPiece == 0) {
        peer.WriteWithin(bytes.data(), bytes.size(), 200);
        return;
    }
    // With nPiece 3, ten bytes go out as 3, 3, 3 and 1.
    for (size_t at = 0; at < bytes.size(); at += nPiece) {
        peer.WriteWithin(bytes.data() + at, std::min(nPiece, bytes.size() - at), 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SensorEmulator::Step()
{
    std::lock_guard<std::mutex> hold(lock);
    bStepped = true;
}

void SensorEmulator::Advance(int ms)
{
    std::lock_guard<std::mutex> hold(lock);
    // Does nothing before Step, as real time would otherwise be counted as well.
    if (bStepped && ms > 0)
        Send(Next(ms));
}

std::string SensorEmulator::Next(int64_t ms)
{
    // During a flood Produce is not called, so the signal's own time stands still.
    if (nFloodPerMs <= 0)
        return Produce(ms);
    // At 50 bytes a millisecond, a 2 ms period gives 100 bytes. For random bytes the fill is
    // overwritten; the generator's fixed seed repeats the same sequence in each emulator.
    std::string out(static_cast<size_t>(ms * nFloodPerMs), static_cast<char>(nFloodByte));
    if (nFloodByte < 0)
        for (char& b : out)
            b = static_cast<char>(floodBytes() & 0xFF);
    return out;
}

void SensorEmulator::Flood(int bytesPerMs, int byte)
{
    std::lock_guard<std::mutex> hold(lock);
    nFloodPerMs = bytesPerMs;
    nFloodByte = byte;
}

void SensorEmulator::FallSilent()
{
    std::lock_guard<std::mutex> hold(lock);
    bSilent = true;
}

void SensorEmulator::HangUp()
{
    std::lock_guard<std::mutex> hold(lock);
    // The thread keeps running after this, but its reads come back empty and Send returns early.
    peer.Close();
}

std::string SensorEmulator::Received() const
{
    std::lock_guard<std::mutex> hold(lock);
    return received;
}

// ---- EcgUnitEmulator

EcgUnitEmulator::EcgUnitEmulator(const SyntheticEcg& ecg, Answers answers)
    : answers(answers)
{
    // The lowest sample maps to 40 and the highest to 980, inside the 10-bit range of 0 to 1023. A
    // flat signal uses a span of 1 to avoid dividing by zero, and all its samples become 40.
    const auto [lo, hi] = std::minmax_element(ecg.samples.begin(), ecg.samples.end());
    const float from = lo == ecg.samples.end() ? 0.0f : *lo;
    const float span = lo == ecg.samples.end() || *hi <= *lo ? 1.0f : *hi - *lo;
    for (const float s : ecg.samples)
        samples.push_back(static_cast<short>(std::lround(40.0 + 940.0 * (s - from) / span)));
    // One sample at least is needed, since the signal repeats modulo its length.
    if (samples.empty())
        samples.push_back(512);
    beats.assign(samples.size(), false);
    nearBeat.assign(samples.size(), false);
    // A beat at 100.4 marks sample 100 and makes 88 to 112 its neighbourhood, clipped to the
    // signal.
    for (const double b : ecg.beats) {
        const long at = std::lround(b);
        if (at >= 0 && static_cast<size_t>(at) < beats.size())
            beats[static_cast<size_t>(at)] = true;
        for (long i = at - kQrsSamples; i <= at + kQrsSamples; ++i)
            if (i >= 0 && static_cast<size_t>(i) < nearBeat.size())
                nearBeat[static_cast<size_t>(i)] = true;
    }
    StartThread();
}

EcgUnitEmulator::~EcgUnitEmulator()
{
    StopThread();
}

void EcgUnitEmulator::SetStatusEvery(int n)
{
    std::lock_guard<std::mutex> hold(lock);
    nStatusEvery = n;
}

bool EcgUnitEmulator::Streaming() const
{
    std::lock_guard<std::mutex> hold(lock);
    return bStreaming;
}

int64_t EcgUnitEmulator::SamplesSent() const
{
    std::lock_guard<std::mutex> hold(lock);
    return nSent;
}

int64_t EcgUnitEmulator::StatusSent() const
{
    std::lock_guard<std::mutex> hold(lock);
    return nStatusSent;
}

short EcgUnitEmulator::Sample(int64_t i) const
{
    // The samples do not change after construction, so no lock is taken; i must not be negative.
    return samples[static_cast<size_t>(i % static_cast<int64_t>(samples.size()))];
}

std::string EcgUnitEmulator::SampleBytes(int value, bool beat)
{
    std::string out;
    // The high six bits go first with the top bit clear, then the low four with the top bit set. A
    // value of 677 (0x2A5) on a beat gives 0x2A 0xA9.
    out.push_back(static_cast<char>((value >> 4) & 0x3F));
    out.push_back(static_cast<char>(0x80 | ((value & 0x0F) << 3) | (beat ? 1 : 0)));
    return out;
}

void EcgUnitEmulator::OnReceived(const std::string& bytes)
{
    for (const char c : bytes) {
        // The count outlives the call, because a command and its payload may arrive in separate
        // reads. Without it a payload byte could be taken for a command.
        if (nSkip > 0) {
            --nSkip;
            continue;
        }
        switch (static_cast<unsigned char>(c)) {
        case 'Q':
            if (answers != Answers::Nothing)
                Send(std::string("P\x80\x81", 3));
            break;
        case 'M':
            // 130 x 10000 + 5: the high part 1 x 128 + 2, the low part 0 x 128 + 5.
            if (answers == Answers::All)
                Send(std::string("N\x81\x82\x80\x85", 5));
            break;
        case 'E':
            nSkip = 2;
            if (answers != Answers::Nothing) {
                // A repeated start begins again at sample 0 with fresh counts, while 'Z' leaves
                // the counts readable.
                bStreaming = true;
                nStreamMs = 0;
                nSent = nStatusSent = 0;
                bStatusDue = false;
            }
            break;
        case 'A':
            nSkip = 1;
            break;
        case 'Z':
            bStreaming = false;
            break;
        default:
            break;
        }
    }
}

std::string EcgUnitEmulator::Produce(int64_t ms)
{
    std::string out;
    if (!bStreaming)
        return out;
    nStreamMs += ms;
    // Computed from the total time, so fractions are not lost: 2 ms gives 0 samples due, 4 ms
    // gives 1.
    const int64_t due = nStreamMs * kRate / 1000;
    for (; nSent < due; ++nSent) {
        const size_t i = static_cast<size_t>(nSent % static_cast<int64_t>(samples.size()));
        if (nStatusEvery > 0 && (nSent + 1) % nStatusEvery == 0)
            bStatusDue = true;
        // The status bytes use up the sample's slot and nSent still advances, so the signal keeps
        // its timing. One flag holds the wait, so several falling due near a beat yield a single
        // status.
        if (bStatusDue && !nearBeat[i]) {
            out.append("\x40\x80", 2);
            bStatusDue = false;
            ++nStatusSent;
        } else {
            out += SampleBytes(samples[i], beats[i]);
        }
    }
    return out;
}

// ---- PulseSensorEmulator

PulseSensorEmulator::PulseSensorEmulator(Format format, std::vector<int> intervalsMs)
    : format(format)
    , intervals(std::move(intervalsMs))
{
    // The list is indexed modulo its size, so it must not be empty; its intervals must be positive
    // for the beat loop in Produce to move on.
    if (intervals.empty())
        intervals.push_back(800);
    nNextBeatMs = intervals[0];
    StartThread();
}

PulseSensorEmulator::~PulseSensorEmulator()
{
    StopThread();
}

void PulseSensorEmulator::SetChannel(int channel, uint16_t constant)
{
    std::lock_guard<std::mutex> hold(lock);
    // The mask keeps the index within 0 to 3. Only constants 2 and 3 reach the output.
    constants[channel & 3] = constant;
}

void PulseSensorEmulator::CountFramesOnChannel3()
{
    std::lock_guard<std::mutex> hold(lock);
    bCount = true;
}

void PulseSensorEmulator::SplitWrites(size_t piece)
{
    std::lock_guard<std::mutex> hold(lock);
    nPiece = piece;
}

void PulseSensorEmulator::DropByte(int64_t index)
{
    std::lock_guard<std::mutex> hold(lock);
    nDrop = index;
}

uint16_t PulseSensorEmulator::LastCount() const
{
    std::lock_guard<std::mutex> hold(lock);
    return nLastCount;
}

uint16_t PulseSensorEmulator::IntervalValue(int ms, Format format)
{
    // Words carry half milliseconds, so 800 gives 1600. In frames 800 gives 25600, which converts
    // back to 800, while 25599 would give 799. Both forms stop at their largest value.
    if (format == Format::Words)
        return static_cast<uint16_t>(std::clamp(2 * ms, 0, 4095));
    // The smallest value whose interval (value x 2048 / 65535, truncated) is `ms`.
    return static_cast<uint16_t>(std::min<int64_t>((static_cast<int64_t>(ms) * 65535 + 2047) / 2048, 65535));
}

std::string PulseSensorEmulator::FrameBytes(const uint16_t values[4])
{
    std::string out(1, '\x49');
    // The check byte is the XOR of the marker and the eight value bytes, low byte first in each
    // value.
    unsigned char check = 0x49;
    for (int c = 0; c < 4; ++c) {
        const unsigned char lo = values[c] & 0xFF, hi = values[c] >> 8;
        out.push_back(static_cast<char>(lo));
        out.push_back(static_cast<char>(hi));
        check ^= lo ^ hi;
    }
    out.push_back(static_cast<char>(check));
    return out;
}

std::string PulseSensorEmulator::WordBytes(const uint16_t values[4])
{
    std::string out;
    for (int c = 0; c < 4; ++c) {
        // The top bit tells the two bytes apart, and the second also carries the channel in bits 5
        // and 6. Channel 1 with 1600 gives 0x40 0xAC.
        out.push_back(static_cast<char>(values[c] & 0x7F));
        out.push_back(static_cast<char>(0x80 | (c << 5) | ((values[c] >> 7) & 0x1F)));
    }
    return out;
}

std::string PulseSensorEmulator::Produce(int64_t ms)
{
    std::string out;
    nTimeMs += ms;
    const bool words = format == Format::Words;
    // A frame is due once time has passed its start: 16 ms in total yields frame 0 alone, 17 ms
    // adds frame 1.
    for (; nFrames * kFrameMs < nTimeMs; ++nFrames) {
        const int64_t t = nFrames * kFrameMs;
        // The beats that have come by this frame; the list repeats.
        while (nNextBeatMs <= t) {
            nLastBeatMs = nNextBeatMs;
            ++nBeat;
            nNextBeatMs += intervals[nBeat % intervals.size()];
        }
        // With intervals 800 and 900, this is 0 until 800 ms, then 800 until the beat at 1700 ms,
        // then 900.
        const int current = nBeat == 0 ? 0 : intervals[(nBeat - 1) % intervals.size()];
        const double length = current > 0 ? current : intervals[0];
        // The phase is measured from the exact beat time, not from the frame, over the length of
        // the finished interval. If the next interval is longer, the phase passes 1 and the decay
        // simply goes on. The wave rises to 1 at phase 0.15 and falls to about 0.08 at phase 1.
        const double phase = static_cast<double>(t - nLastBeatMs) / length;
        const double shape
            = phase < 0.15 ? std::sin(std::numbers::pi / 2 * phase / 0.15) : std::exp(-(phase - 0.15) * 3.0);
        uint16_t values[4];
        // Gives 1000 to 3000 in words, which fits their 12 bits, and 16000 to 48000 in frames.
        values[0] = static_cast<uint16_t>(words ? 1000 + 2000 * shape : 16000 + 32000 * shape);
        values[1] = IntervalValue(current, format);
        values[2] = constants[2];
        values[3] = bCount ? static_cast<uint16_t>(nFrames & (words ? 0x0FFF : 0xFFFF)) : constants[3];
        if (words)
            for (uint16_t& v : values)
                v &= 0x0FFF;
        nLastCount = values[3];
        const std::string bytes = words ? WordBytes(values) : FrameBytes(values);
        // Dropped bytes are counted too, so the index refers to the stream as produced.
        for (const char b : bytes)
            if (nBytes++ != nDrop)
                out.push_back(b);
    }
    return out;
}

// ---- SilentPorts

SilentPorts::SilentPorts(int n)
{
    // These emulators still read and record what the port sends, but their stream never starts
    // because the start command is ignored.
    for (int i = 0; i < n; ++i)
        ports.push_back(std::make_unique<EcgUnitEmulator>(
            MakeSyntheticEcg(EcgUnitEmulator::kRate, { 800 }), EcgUnitEmulator::Answers::Nothing));
}

std::string SilentPorts::List() const
{
    std::string list;
    // Names are joined with colons, with none before the first.
    for (const auto& port : ports)
        list += (list.empty() ? "" : ":") + port->PortName();
    return list;
}
