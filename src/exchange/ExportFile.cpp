#include "exchange/ExportFile.h"

#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "exchange/FileSwap.h"
#include "platform/FileStreams.h"
#include "platform/Progress.h"
#include "platform/Sha256.h"
#include "platform/Text1252.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#if defined(__x86_64__)
#include <nmmintrin.h>
#endif
#include <streambuf>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace {

// Offsets of the header image.
namespace H {
constexpr size_t ClientRecID = 0;
constexpr size_t Birthday = 4;
constexpr size_t City = 24;
constexpr size_t ClientId = 44;
constexpr size_t FirstName = 64;
constexpr size_t HomePhone = 84;
constexpr size_t LastName = 104;
constexpr size_t NoCnildren = 124;
constexpr size_t ParentsName = 144;
constexpr size_t ReferredBy = 164;
constexpr size_t SpouseName = 184;
constexpr size_t State = 204;
constexpr size_t Street = 224;
constexpr size_t WorkPhone = 244;
constexpr size_t Zip = 264;
constexpr size_t Marital = 284;
constexpr size_t Sex = 288;
constexpr size_t Name = 2336;
constexpr size_t Descriptor = 2416;
constexpr size_t ProtocolRecID = 2496;
constexpr size_t Questionary = 2500;
constexpr size_t TrialCount = 2508;
constexpr size_t SessionCount = 2512;
// In the reserved part that readers pass over: the mark of the companion written with
// the file (a tag, its raw-record blocks, its unpacked length and SHA-256 digest).
constexpr size_t CompanionTag = 292;
constexpr size_t CompanionBlocks = 300;
constexpr size_t CompanionLength = 304;
constexpr size_t CompanionDigest = 308;
} // namespace H

constexpr char kCompanionTag[8] = { 'e', 'c', 'g', 'm', 'a', 'r', 'k', '\0' };
constexpr size_t kDigestSize = CSha256::kSize;

constexpr size_t kTextWidth = ExportHeader::kTextWidth;
constexpr size_t kLongWidth = ExportHeader::kProtocolTextWidth;
constexpr size_t kBlockHead = 12;         // SessionRecID, TrialNmb, n of a raw-record block
constexpr size_t kValuesPerRead = 65536;  // pool values parsed per piece
constexpr uint64_t kLargestImage = UINT32_MAX;

// The text fields of the client, in header order.
struct ClientText {
    size_t offset;
    std::string CClientRecord::*field;
};
constexpr ClientText kClientTexts[] = {
    { H::City, &CClientRecord::City },
    { H::ClientId, &CClientRecord::ClientId },
    { H::FirstName, &CClientRecord::FirstName },
    { H::HomePhone, &CClientRecord::HomePhone },
    { H::LastName, &CClientRecord::LastName },
    { H::NoCnildren, &CClientRecord::NoCnildren },
    { H::ParentsName, &CClientRecord::ParentsName },
    { H::ReferredBy, &CClientRecord::ReferredBy },
    { H::SpouseName, &CClientRecord::SpouseName },
    { H::State, &CClientRecord::State },
    { H::Street, &CClientRecord::Street },
    { H::WorkPhone, &CClientRecord::WorkPhone },
    { H::Zip, &CClientRecord::Zip },
};

// The locale's short date form with the year in four digits.
QString FourDigitYearFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    return format;
}

COleDateTime DateOf(const QDate& q)
{
    COleDateTime date;
    date.SetDate(q.year(), q.month(), q.day());
    return date;
}

void PutDate(StreamWriter& w, const COleDateTime& date)
{
    w.F64(date.m_dt);
    w.I32(static_cast<int32_t>(date.m_status));
}

COleDateTime GetDate(StreamReader& r)
{
    COleDateTime date(r.F64());
    const int32_t status = r.I32();
    date.SetStatus(status == COleDateTime::valid || status == COleDateTime::null
            ? static_cast<COleDateTime::DateTimeStatus>(status)
            : COleDateTime::invalid);
    return date;
}

void AppendValues(std::vector<float>& pool, const CCheckedArray<float>& values)
{
    pool.insert(pool.end(), values.begin(), values.end());
}

// The definition with its name and description rid of control characters (the
// description keeps its lines); untouched, bytes after the NUL included, when clean.
CTrialDefinition CleanDefinition(CTrialDefinition trial)
{
    const std::string name = GetTrialName(trial);
    const std::string description = GetTrialDescription(trial);
    if (const std::string clean = WithoutControls(name); clean != name)
        SetTrialName(trial, clean);
    if (const std::string clean = WithoutControls(description, true); clean != description)
        SetTrialDescription(trial, clean);
    return trial;
}

// The largest interval a stored series can hold: what a text import reads at most.
constexpr float kLargestInterval = 2147483647.0f;

// What in a trial no recording or import could have stored; empty when nothing.
std::string TrialFault(const CTrialData& trial, size_t trialCount)
{
    if (trial.nTrial < 0 || static_cast<size_t>(trial.nTrial) >= trialCount)
        return trialCount == 0 ? "its protocol has no trials"
                               : "trial index " + std::to_string(trial.nTrial) + " outside its protocol of "
                + std::to_string(trialCount) + (trialCount == 1 ? " trial" : " trials");
    if (!std::isfinite(trial.fDuration) || trial.fDuration < 0.0f)
        return "a trial duration that is no number of seconds";
    // An interval below 0 is one marked as an artifact; it still has to be one.
    bool beat = false;
    for (const float v : trial.Ibi) {
        if (!std::isfinite(v) || std::fabs(v) > kLargestInterval)
            return "an interval that is not a finite number of milliseconds";
        beat = beat || v > 0.0f;
    }
    if (!beat)
        return "a trial without one positive interval";
    for (const CCheckedArray<float>* series : { &trial.Gsr, &trial.Tmp, &trial.Results })
        for (const float v : *series)
            if (!std::isfinite(v))
                return "a value that is not a finite number";
    return {};
}

} // namespace

std::string ExportBirthdayText(const COleDateTime& date, const QLocale& locale)
{
    COleDateTime::Parts p {};
    if (!date.IsValid() || !date.GetParts(p))
        return {};
    return locale.toString(QDate(p.year, p.month, p.day), FourDigitYearFormat(locale)).toStdString();
}

COleDateTime ExportBirthdayFromText(const std::string& text, const QLocale& locale)
{
    const QString q = QString::fromStdString(text);
    for (const QDate& d : { locale.toDate(q, FourDigitYearFormat(locale)), QDate::fromString(q, Qt::ISODate),
             locale.toDate(q, QLocale::ShortFormat) })
        if (d.isValid())
            return DateOf(d);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
}

namespace {

constexpr const char* kNothingText = "The file holds no client, no protocol and no session.";

// Whether an export file's header names nothing: no client name or alias, no protocol
// name or trial definition, no session.
bool NamesNothing(const uint8_t* header)
{
    BlockReader h(header, ExportHeader::kSize);
    const auto blank = [](const std::string& text) {
        return WithoutControls(text).find_first_not_of(' ') == std::string::npos;
    };
    return h.I32(H::TrialCount) == 0 && h.I32(H::SessionCount) == 0 && blank(h.Text(H::FirstName, kTextWidth))
        && blank(h.Text(H::LastName, kTextWidth)) && blank(h.Text(H::ClientId, kTextWidth))
        && blank(h.Text(H::Name, kLongWidth));
}

// The unpacked export file on its way into `target`: once its header is through, a
// header that names nothing (NamesNothing) fails the writing, so that the rest, all of
// whatever size its packed file claims, is not unpacked for nothing.
class HeaderWatch final : public std::streambuf {
public:
    explicit HeaderWatch(std::ostream& target)
        : out(target)
    {
    }
    bool HoldsNothing() const { return bNothing; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize n) override
    {
        if (bNothing)
            return 0;
        if (head.size() < ExportHeader::kSize) {
            const size_t take = std::min(ExportHeader::kSize - head.size(), static_cast<size_t>(n));
            head.insert(head.end(), data, data + take);
            if (head.size() == ExportHeader::kSize && NamesNothing(head.data())) {
                bNothing = true;
                return 0;
            }
        }
        return out.write(data, n) ? n : 0;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return out.flush() ? 0 : -1; }

private:
    std::ostream& out;
    bool bNothing = false;
    Bytes head;
};

#if defined(__x86_64__)
// The CRC-32C of the bytes after `crc` by the processor's instruction (SSE 4.2).
__attribute__((target("sse4.2"))) uint32_t Crc32cByInstruction(uint32_t crc, const uint8_t* p, size_t n)
{
    uint64_t c = ~crc & 0xffffffffu;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
    }
    auto c32 = static_cast<uint32_t>(c);
    for (; n > 0; ++p, --n)
        c32 = _mm_crc32_u8(c32, *p);
    return ~c32;
}
#endif

// A check of bytes taken in pieces, and of runs of them one after another (Join): it tells
// whether raw records read again are those read first. A run's check is the CRC-32C of its
// bytes where the processor has the instruction for it, else zlib's CRC-32 (the same for
// both readings, which one run of the program makes); the checks of runs joined are
// chained in their order.
class RunCheck {
public:
    void Add(const uint8_t* p, size_t n)
    {
#if defined(__x86_64__)
        static const bool byInstruction = __builtin_cpu_supports("sse4.2");
        if (byInstruction) {
            nCrc = Crc32cByInstruction(nCrc, p, n);
            nBytes += n;
            return;
        }
#endif
        for (size_t done = 0; done < n;) {
            const uInt piece = static_cast<uInt>(std::min<size_t>(n - done, UINT32_MAX));
            nCrc = static_cast<uint32_t>(crc32(nCrc, p + done, piece));
            done += piece;
        }
        nBytes += n;
    }
    // The check of these runs followed by `next`.
    void Join(const RunCheck& next)
    {
        uint64_t x = (uint64_t { nCrc } << 32 | next.nCrc) ^ (next.nBytes * 0x9E3779B97F4A7C15u);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        nCrc = static_cast<uint32_t>(x ^ (x >> 31) ^ (x >> 32));
        nBytes += next.nBytes;
    }
    uint32_t Value() const { return nCrc; }

private:
    uint32_t nCrc = 0;
    uint64_t nBytes = 0;
};

// The sample of a raw-record block at `p` (12 bytes: value, beat, state, padding).
uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}
EcgSample SampleAt(const uint8_t* p)
{
    EcgSample sample;
    sample.value = std::bit_cast<float>(LittleEndian32(p));
    sample.beat = std::bit_cast<float>(LittleEndian32(p + 4));
    sample.state = p[8];
    return sample;
}

// The raw-record blocks of a companion's unpacked bytes, taken piece by piece. Each
// block's head is checked: a session the export file holds, no more samples than the rest
// of the companion can hold (`most` bytes in all) nor than a raw record can (`largest`
// bytes). The first block that fails stops the parse; what came before stays taken. With
// `digestAll` every byte taken goes into the digest (Digest()). The listener hears of each
// block with samples (a raw record) as it begins, may have its samples kept and its bytes
// checked, or its bytes as they come (head and samples), and hears of it as it ends.
class EcgBlocks {
public:
    enum class Verdict { Whole, Damaged, NotThisFile, TooLarge, NoMemory };
    struct Record {
        int32_t session = 0;
        int32_t trial = 0;
        uint32_t count = 0; // its samples
        uint64_t index = 0; // among the raw records with samples, from 0
    };
    enum class Action { Pass, Keep, Stop };
    struct Heard {
        Action action = Action::Pass; // its samples passed over, kept (Samples()), or the
                                      // parse stopped (as damage)
        bool check = false;           // its bytes checked
        bool copy = false;            // its bytes handed to the listener (Copies)
    };
    class IListener {
    public:
        virtual ~IListener() = default;
        // A raw record begins.
        virtual Heard Begins(const Record& record) = 0;
        // It has ended, its bytes checked (when Begins asked): false pauses the parse.
        virtual bool Ends(const Record& record, const RunCheck& check) = 0;
        // The next of its bytes, when Begins asked for them.
        virtual void Copies(const uint8_t*, size_t) { }
    };

    EcgBlocks(const std::vector<ExportSessionEntry>& sessions, uint64_t most, uint64_t largest, bool digestAll,
        IListener& heard)
        : nMost(most)
        , nLargest(largest)
        , bDigest(digestAll)
        , listener(heard)
    {
        for (const ExportSessionEntry& e : sessions)
            known.insert(e.Record.SessionRecID);
    }

    // Takes the bytes up to the stop of the parse, or up to the end of a raw record whose
    // listener paused it; the bytes taken.
    size_t Take(const uint8_t* data, size_t n)
    {
        const uint8_t* p = data;
        const uint8_t* unhashed = data;
        const auto hash = [&] {
            if (bDigest)
                digest.Add(unhashed, static_cast<size_t>(p - unhashed));
            unhashed = p;
        };
        try {
            bool paused = false;
            while (p < data + n && !Stopped() && !paused) {
                const size_t left = static_cast<size_t>(data + n - p);
                if (!bInRecord) {
                    const size_t take = std::min(kBlockHead - nHead, left);
                    std::memcpy(head + nHead, p, take);
                    nHead += take;
                    nLength += take;
                    p += take;
                    if (nHead == kBlockHead)
                        BlockBegins();
                    continue;
                }
                const size_t take = static_cast<size_t>(std::min<uint64_t>(nLeftBytes, left));
                if (bKeep)
                    KeepSamples(p, take);
                if (bCheck)
                    recordCheck.Add(p, take);
                if (bCopy)
                    listener.Copies(p, take);
                p += take;
                nLength += take;
                nLeftBytes -= take;
                if (nLeftBytes == 0) {
                    bInRecord = false;
                    paused = !listener.Ends(record, recordCheck);
                }
            }
        } catch (const std::bad_alloc&) {
            verdict = Verdict::NoMemory;
        }
        hash();
        return static_cast<size_t>(p - data);
    }
    // Once the unpacking has ended: a block cut short is damage.
    Verdict Finish()
    {
        if (verdict == Verdict::Whole && (nHead > 0 || bInRecord))
            verdict = Verdict::Damaged;
        return verdict;
    }
    bool Stopped() const { return verdict != Verdict::Whole; }
    // The bytes taken and the blocks begun up to the stop (those without samples among
    // them).
    uint64_t Length() const { return nLength; }
    uint32_t Blocks() const { return nBlocks; }
    // The samples the block last begun claims.
    uint32_t Claimed() const { return nClaimed; }
    CSha256::Digest Digest() { return digest.Result(); }
    // The samples of the raw record kept last.
    const EcgSampleArray& Samples() const { return samples; }

private:
    void BlockBegins()
    {
        nHead = 0;
        StreamReader r(head, kBlockHead);
        const uint32_t session = r.U32();
        const uint32_t trial = r.U32();
        const uint32_t count = r.U32();
        nClaimed = count;
        if (session > INT32_MAX || trial > INT32_MAX || nLength + uint64_t { count } * EcgSample::kSize > nMost) {
            verdict = Verdict::Damaged;
            return;
        }
        if (uint64_t { count } * EcgSample::kSize > nLargest) {
            verdict = Verdict::TooLarge;
            return;
        }
        // A record of a session the file does not hold: a companion of another export.
        if (!known.count(static_cast<int32_t>(session))) {
            verdict = Verdict::NotThisFile;
            return;
        }
        ++nBlocks;
        // A record without samples holds nothing to keep.
        if (count == 0)
            return;
        record = { static_cast<int32_t>(session), static_cast<int32_t>(trial), count, nRecords++ };
        const Heard heard = listener.Begins(record);
        if (heard.action == Action::Stop) {
            verdict = Verdict::Damaged;
            return;
        }
        bCheck = heard.check;
        recordCheck = {};
        if (bCheck)
            recordCheck.Add(head, kBlockHead);
        bCopy = heard.copy;
        if (bCopy)
            listener.Copies(head, kBlockHead);
        bKeep = heard.action == Action::Keep;
        if (bKeep) {
            samples.clear();
            samples.reserve(count);
            nPart = 0;
        }
        bInRecord = true;
        nLeftBytes = uint64_t { count } * EcgSample::kSize;
    }
    // Whole samples straight from the piece; one split between pieces waits in `part`.
    void KeepSamples(const uint8_t* p, size_t n)
    {
        while (n > 0) {
            if (nPart > 0 || n < EcgSample::kSize) {
                const size_t take = std::min(EcgSample::kSize - nPart, n);
                std::memcpy(part + nPart, p, take);
                nPart += take;
                p += take;
                n -= take;
                if (nPart == EcgSample::kSize) {
                    AddSample(part);
                    nPart = 0;
                }
                continue;
            }
            AddSample(p);
            p += EcgSample::kSize;
            n -= EcgSample::kSize;
        }
    }
    void AddSample(const uint8_t* p) { samples.push_back(SampleAt(p)); }

    std::unordered_set<int32_t> known;
    uint64_t nMost;
    uint64_t nLargest;
    bool bDigest;
    IListener& listener;
    Verdict verdict = Verdict::Whole;
    CSha256 digest;
    uint64_t nLength = 0;
    uint32_t nBlocks = 0;
    uint32_t nClaimed = 0;
    uint64_t nRecords = 0;
    uint8_t head[kBlockHead] = {};
    size_t nHead = 0;
    bool bInRecord = false; // a raw record in hand
    bool bKeep = false;
    bool bCheck = false;
    bool bCopy = false;
    RunCheck recordCheck;
    Record record;
    uint64_t nLeftBytes = 0; // its bytes still to come
    EcgSampleArray samples;
    uint8_t part[EcgSample::kSize] = {};
    size_t nPart = 0;
};

// What a read keeps of the raw records: for each session, how many, of which trials and
// samples, and the check of their bytes.
class EcgSummary final : public EcgBlocks::IListener {
public:
    EcgBlocks::Heard Begins(const EcgBlocks::Record&) override { return { EcgBlocks::Action::Pass, true }; }
    bool Ends(const EcgBlocks::Record& record, const RunCheck& recordCheck) override
    {
        ExportEcgOfSession& e = of[record.session];
        RunCheck& check = checks[record.session];
        if (e.nRecords == 0) {
            e.nFirst = record.index;
            e.nLowestTrial = e.nHighestTrial = record.trial;
        }
        ++e.nRecords;
        e.nLowestTrial = std::min(e.nLowestTrial, record.trial);
        e.nHighestTrial = std::max(e.nHighestTrial, record.trial);
        e.nSamples += record.count;
        e.nLast = record.index;
        check.Join(recordCheck);
        e.nCrc = check.Value();
        ++nRecords;
        return true;
    }

    std::unordered_map<int32_t, ExportEcgOfSession> of;
    size_t nRecords = 0;

private:
    std::unordered_map<int32_t, RunCheck> checks;
};

// What the thread that unpacks reports of its progress and how it hears the Cancel,
// passed on to the job's progress (which is the taking thread's) at each piece taken.
class RelayedProgress final : public IProgress {
public:
    void SetRange(int range) override
    {
        nRange = range;
        nPos = 0;
        ++nRangeSet;
    }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return bCancelled; }
    // On the taking thread.
    void RelayTo(IProgress& job)
    {
        if (const unsigned set = nRangeSet; set != nRangeSeen) {
            nRangeSeen = set;
            job.SetRange(nRange);
        }
        if (const int pos = nPos; pos != job.GetPos())
            job.SetPos(pos);
        if (job.Cancelled())
            bCancelled = true;
    }

private:
    std::atomic<int> nRange { 0 };
    std::atomic<int> nPos { 0 };
    std::atomic<unsigned> nRangeSet { 0 };
    unsigned nRangeSeen = 0;
    std::atomic<bool> bCancelled { false };
};

// The pieces a packed stream unpacks to (CZelZip::Reader), unpacked on a thread of their
// own a few pieces ahead of the one that takes them, so that the unpacking and what is done
// with the bytes go on at once; without a thread to be had, unpacked as they are taken.
// Next() answers as CZelZip::Reader's, a piece valid until the next call; memory that runs
// out on the thread is std::bad_alloc there. The progress (none: nullptr) follows the
// unpacking as the reader's does, and its Cancel is heard as the pieces are taken. The
// stream, the CZelZip and the progress outlive it; none of them is touched meanwhile.
class UnpackAhead {
public:
    UnpackAhead(CZelZip& zip, std::istream& in, uint64_t cap, IProgress* progress, const ZelZipNames& names)
        : job(progress)
        , reader(zip, in, cap, progress ? &relay : nullptr, names)
        , nOpened(reader.Status())
    {
        if (nOpened != 0)
            return;
        for (Piece& piece : ring)
            piece.bytes.reserve(kPieceBytes);
        try {
            worker = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: unpacked as they are taken.
        } catch (const std::bad_alloc&) {
        }
    }
    ~UnpackAhead()
    {
        if (!worker.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            bStop = true;
        }
        wake.notify_all();
        worker.join();
    }
    UnpackAhead(const UnpackAhead&) = delete;
    UnpackAhead& operator=(const UnpackAhead&) = delete;

    // How the opening went (as CZelZip::Reader::Status() then).
    int Status() const { return nOpened; }
    int Next(const uint8_t*& data, size_t& size)
    {
        if (job)
            relay.RelayTo(*job);
        if (!worker.joinable())
            return reader.Next(data, size);
        std::unique_lock<std::mutex> lock(mutex);
        // The piece handed on last is free again.
        if (bHolding) {
            bHolding = false;
            nTaken = (nTaken + 1) % kAhead;
            --nFilled;
            wake.notify_all();
        }
        wake.wait(lock, [this] { return nFilled > 0; });
        const Piece& piece = ring[nTaken];
        if (piece.rc == kNoMemory)
            throw std::bad_alloc();
        data = piece.size > 0 ? piece.bytes.data() : nullptr;
        size = piece.size;
        // The end or a failure is answered again at every later call.
        bHolding = piece.rc == 0 && piece.size > 0;
        return piece.rc;
    }

private:
    static constexpr size_t kAhead = 8;
    static constexpr size_t kPieceBytes = 256 * 1024; // what the reader unpacks at most at once
    static constexpr int kNoMemory = INT_MIN;
    struct Piece {
        std::vector<uint8_t> bytes;
        size_t size = 0;
        int rc = 0;
    };

    void Run()
    {
        for (size_t at = 0;; at = (at + 1) % kAhead) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return bStop || nFilled < kAhead; });
                if (bStop)
                    return;
            }
            // A piece no one holds: the one after those filled.
            Piece& piece = ring[at];
            int rc = 0;
            size_t size = 0;
            try {
                const uint8_t* data = nullptr;
                rc = reader.Next(data, size);
                if (rc == 0)
                    piece.bytes.assign(data, data + size);
            } catch (const std::bad_alloc&) {
                rc = kNoMemory;
            }
            piece.rc = rc;
            piece.size = rc == 0 ? size : 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++nFilled;
            }
            wake.notify_all();
            if (piece.rc != 0 || piece.size == 0)
                return;
        }
    }

    IProgress* job;
    RelayedProgress relay;
    CZelZip::Reader reader;
    int nOpened;
    Piece ring[kAhead];
    std::mutex mutex;
    std::condition_variable wake;
    size_t nFilled = 0; // pieces unpacked and not yet let go, from nTaken on
    size_t nTaken = 0;  // the piece handed on next, or held
    bool bHolding = false;
    bool bStop = false;
    std::thread worker;
};

// The companion's mark in the export file's header.
bool CompanionMarked(const uint8_t* header)
{
    char tag[sizeof kCompanionTag] = {};
    BlockReader(header, ExportHeader::kSize).Bytes(H::CompanionTag, tag, sizeof tag);
    return std::equal(std::begin(tag), std::end(tag), std::begin(kCompanionTag));
}

// What a companion read from `in` may hold: the length the export file marks, else what
// its own header allows (as much again as it says, as for any packed file); and its packed
// size. The stream stays where it stands.
struct CompanionBounds {
    uint64_t most = 0;
    uint64_t packed = 0;
};
CompanionBounds BoundsOf(std::istream& in, const uint8_t* header)
{
    CompanionBounds b;
    const std::istream::pos_type at = in.tellg();
    uint8_t head[ZelZipHeader::kSize] = {};
    ZelZipHeader zh;
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const bool read = in.gcount() == static_cast<std::streamsize>(sizeof head) && zh.Read(head);
    in.clear();
    in.seekg(0, std::ios_base::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(at);
    if (at != std::istream::pos_type(-1) && end != std::istream::pos_type(-1))
        b.packed = static_cast<uint64_t>(end - at);
    b.most = read ? 2 * static_cast<uint64_t>(zh.length) : 0;
    if (CompanionMarked(header))
        b.most = std::min<uint64_t>(b.most, BlockReader(header, ExportHeader::kSize).U32(H::CompanionLength));
    return b;
}

} // namespace

// A temporary image written or read piece by piece.
class CExportFile::ImageFile {
public:
    ImageFile(const std::string& path, bool write)
        : strPath(path)
        , file(std::fopen(path.c_str(), write ? "wb" : "rb"))
    {
        if (file && !write) {
            const int64_t size = Files::Size(path);
            nSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        }
    }
    ~ImageFile()
    {
        if (file)
            std::fclose(file);
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    const std::string& Path() const { return strPath; }

    // From now on every byte written goes into the digest as well.
    void Digest(CSha256* digest) { pDigest = digest; }

    bool Write(const void* data, size_t size)
    {
        if (!file || (size && std::fwrite(data, 1, size, file) != size))
            return false;
        nSize += size;
        if (pDigest)
            pDigest->Add(data, size);
        return true;
    }
    bool Write(const Bytes& data) { return Write(data.data(), data.size()); }
    bool WriteAt(uint64_t offset, const Bytes& data)
    {
        return file && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0
            && std::fwrite(data.data(), 1, data.size(), file) == data.size() && fseeko(file, 0, SEEK_END) == 0;
    }
    // Flushed and closed; false when any write failed.
    bool Close()
    {
        if (!file)
            return false;
        const bool ok = std::fflush(file) == 0 && !std::ferror(file);
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        return ok && closed;
    }

    // Exactly `size` bytes, else false (and nothing more is read).
    bool Read(void* out, size_t size)
    {
        if (!file || size > Remaining() || std::fread(out, 1, size, file) != size)
            return false;
        nPos += size;
        return true;
    }
    bool Read(Bytes& out, size_t size)
    {
        out.resize(size);
        return Read(out.data(), size);
    }
    // Exactly `size` bytes from `offset` on, else false; later reads go on from there.
    bool ReadAt(uint64_t offset, Bytes& out, size_t size)
    {
        if (!file || offset > nSize)
            return false;
        if (offset != nPos && fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        nPos = offset;
        return Read(out, size);
    }
    uint64_t Position() const { return nPos; }
    uint64_t Remaining() const { return nPos >= nSize ? 0 : nSize - nPos; }
    uint64_t Size() const { return nSize; }

private:
    std::string strPath;
    std::FILE* file;
    uint64_t nSize = 0;
    uint64_t nPos = 0;
    CSha256* pDigest = nullptr;
};

CExportFile::CExportFile(CFFDbase* database, CECGDatabase* ecgDatabase)
    : pDatabase(database)
    , pEcgDatabase(ecgDatabase)
{
}

CExportFile::~CExportFile() = default;

void CExportFile::Clear()
{
    Client = {};
    Protocol = {};
    Trials.clear();
    Sessions.clear();
    Header = {};
    SessionRecord = {};
    EcgOf.clear();
    strEcgPath.clear();
}

const ExportEcgOfSession* CExportFile::EcgOfSession(int32_t session) const
{
    const auto found = EcgOf.find(session);
    return found == EcgOf.end() ? nullptr : &found->second;
}

size_t CExportFile::EcgRecordCount() const
{
    size_t n = 0;
    for (const auto& [session, of] : EcgOf)
        n += of.nRecords;
    return n;
}

uint64_t CExportFile::LargestRecordBytes(int64_t maxBlobBytes)
{
    constexpr int64_t kOverhead = CSqlDatabase::kRowOverheadBytes;
    return maxBlobBytes > kOverhead ? static_cast<uint64_t>(maxBlobBytes - kOverhead) : 0;
}

std::string CExportFile::CompanionPath(const std::string& exportPath)
{
    const std::string name = Files::FileNameOf(exportPath);
    const size_t at = name.find(".exp");
    if (at == std::string::npos)
        return {};
    return exportPath.substr(0, exportPath.size() - name.size()) + name.substr(0, at) + "ecg.ex_";
}

std::string CExportFile::AddExtension(const std::string& path, const std::string& extension)
{
    const std::string name = Files::FileNameOf(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    const size_t first = name.find('.');
    if (name.empty())
        return path;
    if (first == std::string::npos)
        return path + extension;
    if (first + 1 == name.size())
        return extension.empty() ? path : folder + name.substr(0, first) + extension;
    const size_t second = name.find('.', first + 1);
    return second == std::string::npos ? path : folder + name.substr(0, second);
}

// ---- Writing

BOOL CExportFile::PackInto(const std::string& image, std::ostream& out, const std::string& name, IProgress* progress)
{
    Files::ReadStream in(image);
    if (!in.IsOpen())
        return RaiseError("Cannot open " + image + ": " + in.Reason());
    // A companion of a sample or two does not shrink; it travels all the same. The packing
    // touches only the files, so it may run apart; the bar shows it, then the job's steps.
    int rc = 0;
    const auto pack = [&](IProgress* shown) { rc = Zip.Pack(in, out, shown, CZelZip::kMayGrow, { image, name }); };
    if (progress) {
        const int at = progress->GetPos();
        progress->RunApart([&](IProgress& apart) { pack(&apart); });
        progress->SetRange(nSteps);
        progress->SetPos(at);
    } else {
        pack(nullptr);
    }
    if (rc == CZelZip::kCancelled)
        return RaiseError("Cancelled.");
    if (rc != 0) {
        // A fault of the target names it already.
        const std::string& fault = Zip.Error();
        return RaiseError(fault.rfind(name, 0) == 0 ? fault : "Cannot pack " + name + ": " + fault);
    }
    return TRUE;
}

BOOL CExportFile::Stopped(IProgress* progress)
{
    if (!progress || !progress->Cancelled())
        return FALSE;
    RaiseError("Cancelled.");
    return TRUE;
}

BOOL CExportFile::Write(
    int client, int protocol, const std::vector<int32_t>& sessions, const std::string& path, IProgress* progress)
{
    ClearError();
    strEcgFilePath.clear();
    strFilePath.clear();
    const std::string companion = CompanionPath(path);
    // Saved for others: the two take what the umask gives a new file.
    Files::AtomicStream out(path, Files::Access::Shared), ecgOut(companion, Files::Access::Shared);
    std::string why;
    if (!out.Open(&why))
        return RaiseError(path + ": " + why);
    if (!companion.empty() && !ecgOut.Open(&why))
        return RaiseError(companion + ": " + why);
    if (!Write(client, protocol, sessions, out, ecgOut, path, progress))
        return FALSE;
    // Both files are packed completely before either goes in place, and then they go in
    // together: a kill at any moment leaves the older pair or the new one once the next
    // start has carried out the plan. Without raw records an older companion goes.
    const bool withEcg = !strEcgFileName.empty();
    strFileName.clear();
    strEcgFileName.clear();
    // The waits for the disk run apart, the window's event loop going on.
    std::string failure;
    RunApartOrHere(progress, [&] {
        if (!out.Flush(&why)) {
            failure = path + ": " + why;
            return;
        }
        if (withEcg && !ecgOut.Flush(&why)) {
            failure = companion + ": " + why;
            return;
        }
        CFileSwap swap(PutPlan(Files::WorkingFolder()));
        swap.Add(path, out.File().TempPath());
        out.File().Release();
        if (!companion.empty()) {
            swap.Add(companion, withEcg ? ecgOut.File().TempPath() : std::string());
            if (withEcg)
                ecgOut.File().Release();
        }
        if (!swap.Put(why)) {
            failure = why;
            return;
        }
        swap.Finish();
    });
    if (!failure.empty())
        return RaiseError(failure);
    strFilePath = path;
    strFileName = Files::FileNameOf(path);
    if (withEcg) {
        strEcgFilePath = companion;
        strEcgFileName = Files::FileNameOf(companion);
    }
    return TRUE;
}

std::string CExportFile::PutPlan(const std::string& workingFolder)
{
    return workingFolder + "/zelexport.plan";
}

BOOL CExportFile::Write(int client, int protocol, const std::vector<int32_t>& sessions, std::ostream& out,
    std::ostream& ecgOut, const std::string& name, IProgress* progress)
{
    ClearError();
    strEcgFileName.clear();
    strEcgFilePath.clear();
    strFileName.clear();
    strFilePath.clear();
    writtenSessions.clear();
    if (!pDatabase || !pDatabase->IsOpen())
        return RaiseError("The database is not open.");

    const std::string work = Files::WorkingFolder();
    Files::TempFile imageTemp(work, "zel-export");
    Files::TempFile ecgTemp(work, "zel-export");
    const BOOL written = WriteVia(client, protocol, sessions, out, ecgOut, name, progress, imageTemp, ecgTemp);
    Files::RemoveApart(progress, { &imageTemp, &ecgTemp });
    return written;
}

BOOL CExportFile::WriteVia(int client, int protocol, const std::vector<int32_t>& sessions, std::ostream& out,
    std::ostream& ecgOut, const std::string& name, IProgress* progress, Files::TempFile& imageTemp,
    Files::TempFile& ecgTemp)
{
    std::vector<int32_t> written;
    if (!imageTemp || !ecgTemp)
        return RaiseError("Cannot make a temporary file in " + Files::WorkingFolder() + ": "
            + (imageTemp ? ecgTemp : imageTemp).Error());
    const std::string companion = CompanionPath(name);
    int blocks = 0;
    {
        ImageFile image(imageTemp.Path(), true);
        if (!image.IsOpen())
            return RaiseError("Cannot write " + imageTemp.Path() + ": " + std::strerror(errno));
        nSteps = static_cast<int>(std::min<size_t>(2 * sessions.size() + 2, INT_MAX));
        if (progress)
            progress->SetRange(nSteps);
        if (!WriteImage(client, protocol, sessions, image, written, progress))
            return FALSE;
        // The header carries the mark of the companion written with it.
        CSha256 digest;
        uint64_t length = 0;
        if (!companion.empty()) {
            ImageFile ecgImage(ecgTemp.Path(), true);
            if (!ecgImage.IsOpen())
                return RaiseError("Cannot write " + ecgTemp.Path() + ": " + std::strerror(errno));
            ecgImage.Digest(&digest);
            if (!WriteEcgImage(client, protocol, written, ecgImage, blocks, progress))
                return FALSE;
            length = ecgImage.Size();
        }
        BlockWriter mark(Header.image);
        mark.PutBytes(H::CompanionTag, kCompanionTag, sizeof kCompanionTag);
        mark.PutU32(H::CompanionBlocks, static_cast<uint32_t>(blocks));
        mark.PutU32(H::CompanionLength, blocks > 0 ? static_cast<uint32_t>(length) : 0);
        if (blocks > 0)
            mark.PutBytes(H::CompanionDigest, digest.Result().data(), kDigestSize);
        if (!image.WriteAt(0, Header.image) || !image.Close())
            return RaiseError("Cannot write " + imageTemp.Path() + ": " + std::strerror(errno));
    }

    if (Stopped(progress) || !PackInto(imageTemp.Path(), out, name, progress))
        return FALSE;
    if (progress)
        progress->Step();
    if (blocks > 0 && (Stopped(progress) || !PackInto(ecgTemp.Path(), ecgOut, companion, progress)))
        return FALSE;
    if (progress)
        progress->Step();
    // The last point where the job may stop: after it the files go in place.
    if (Stopped(progress))
        return FALSE;
    strFileName = Files::FileNameOf(name);
    if (blocks > 0)
        strEcgFileName = Files::FileNameOf(companion);
    writtenSessions = std::move(written);
    return TRUE;
}

BOOL CExportFile::WriteEcg(
    int client, int protocol, const std::vector<int32_t>& sessions, std::string path, IProgress* progress)
{
    ClearError();
    const std::string companion = CompanionPath(path);
    if (companion.empty())
        return TRUE;
    Files::TempFile temp(Files::WorkingFolder(), "zel-export");
    if (!temp)
        return RaiseError("Cannot make a temporary file: " + temp.Error());
    int blocks = 0;
    {
        ImageFile image(temp.Path(), true);
        if (!image.IsOpen())
            return RaiseError("Cannot write " + temp.Path() + ": " + std::strerror(errno));
        nSteps = static_cast<int>(std::min<size_t>(sessions.size() + 1, INT_MAX));
        if (progress)
            progress->SetRange(nSteps);
        if (!WriteEcgImage(client, protocol, sessions, image, blocks, progress))
            return FALSE;
    }
    if (Stopped(progress))
        return FALSE;
    if (blocks == 0) {
        if (unlink(companion.c_str()) != 0 && errno != ENOENT)
            return RaiseError("Cannot remove the older " + companion + ": " + std::strerror(errno));
        return TRUE;
    }
    Files::AtomicStream out(companion, Files::Access::Shared);
    std::string why;
    if (!out.Open(&why))
        return RaiseError(companion + ": " + why);
    if (!PackInto(temp.Path(), out, companion, progress))
        return FALSE;
    if (progress)
        progress->Step();
    if (Stopped(progress))
        return FALSE;
    if (!out.Commit(&why))
        return RaiseError(companion + ": " + why);
    strEcgFilePath = companion;
    strEcgFileName = Files::FileNameOf(companion);
    return TRUE;
}

BOOL CExportFile::WriteImage(int client, int protocol, const std::vector<int32_t>& sessions, ImageFile& image,
    std::vector<int32_t>& written, IProgress* progress)
{
    CFFDbase& db = *pDatabase;
    Clear();
    CMessageSink<CSqlDatabase> held(db.dbDVX.get());
    if (!db.GetClient(client, &Client))
        return RaiseError(
            held.Text().empty() ? "The client " + std::to_string(client) + " cannot be read." : held.Text());
    if (!db.GetProtocol(protocol, &Protocol))
        return RaiseError(
            held.Text().empty() ? "The protocol " + std::to_string(protocol) + " cannot be read." : held.Text());

    BlockWriter w(Header.image);
    w.PutI32(H::ClientRecID, Client.ClientRecID);
    w.PutText(H::Birthday, kTextWidth, ExportBirthdayText(Client.Birthday));
    for (const ClientText& t : kClientTexts)
        w.PutText(t.offset, kTextWidth, Client.*t.field, false);
    w.PutI32(H::Marital, Client.Marital);
    w.PutI32(H::Sex, Client.Sex);
    w.PutText(H::Name, kLongWidth, Protocol.Name, false);
    w.PutText(H::Descriptor, kLongWidth, Protocol.Descriptor, false);
    w.PutI32(H::ProtocolRecID, Protocol.ProtocolRecID);
    w.PutI32(H::Questionary, Protocol.Questionary);
    w.PutI32(H::TrialCount, static_cast<int32_t>(Protocol.Trials.size()));
    if (!image.Write(Header.image))
        return RaiseError("Cannot write " + image.Path() + ": " + std::strerror(errno));
    for (const CTrialDefinition& t : Protocol.Trials) {
        Bytes record(TrialBlock::kSize, 0);
        TrialBlock::Write(t, record, 0);
        if (!image.Write(record))
            return RaiseError("Cannot write " + image.Path() + ": " + std::strerror(errno));
    }

    std::vector<float> pool;
    written.clear();
    for (const int32_t id : sessions) {
        if (Stopped(progress))
            return FALSE;
        if (progress)
            progress->Step();
        CSessionRecord session;
        // An export file carries no questionnaire answers: they are not read.
        if (!db.GetSession(client, protocol, id, &session, nullptr))
            continue;
        db.LoadExportTrials(client, session.SessionRecID, Trials, RowState);
        if (!held.Text().empty())
            return RaiseError(held.Text());
        SessionRecord = { static_cast<int32_t>(Trials.size()), session.SessionRecID, session.ClientRecID,
            session.ProtocolRecID, session.DateCreated };
        StreamWriter block;
        block.I32(SessionRecord.nTrials);
        block.I32(SessionRecord.SessionRecID);
        block.I32(SessionRecord.ClientRecID);
        block.I32(SessionRecord.ProtocolRecID);
        PutDate(block, SessionRecord.DateCreated);
        for (const CTrialData& t : Trials) {
            PutDate(block, t.Start);
            block.F32(t.fDuration);
            block.I32(t.nTrial);
            block.I32(0);
            block.I32(t.Ibi.GetSize());
            block.I32(t.Gsr.GetSize());
            block.I32(t.Tmp.GetSize());
            block.I32(t.Results.GetSize());
            block.I32(static_cast<int32_t>(std::min<size_t>(pool.size(), INT32_MAX)));
            AppendValues(pool, t.Ibi);
            AppendValues(pool, t.Gsr);
            AppendValues(pool, t.Tmp);
            AppendValues(pool, t.Results);
        }
        if (pool.size() * 4 + image.Size() + block.data.size() > kLargestImage)
            return RaiseError("The sessions chosen are too large for one export file.");
        if (!image.Write(block.data))
            return RaiseError("Cannot write " + image.Path() + ": " + std::strerror(errno));
        written.push_back(SessionRecord.SessionRecID);
    }
    StreamWriter tail;
    tail.U32(static_cast<uint32_t>(pool.size() * 4));
    for (const float v : pool)
        tail.F32(v);
    BlockWriter counts(Header.image);
    counts.PutI32(H::SessionCount, static_cast<int32_t>(written.size()));
    if (!image.Write(tail.data) || !image.WriteAt(0, Header.image))
        return RaiseError("Cannot write " + image.Path() + ": " + std::strerror(errno));
    return TRUE;
}

BOOL CExportFile::WriteEcgImage(
    int client, int protocol, const std::vector<int32_t>& sessions, ImageFile& image, int& blocks, IProgress* progress)
{
    blocks = 0;
    if (!pEcgDatabase || !pEcgDatabase->Exists())
        return image.Close() ? TRUE : RaiseError("Cannot write " + image.Path());
    CECGDatabase& ecg = *pEcgDatabase;
    CMessageSink<CECGDatabase> held(&ecg);
    const std::string& failure = held.Text();

    std::vector<EcgTrialRef> refs;
    ecg.GetECGIds(client, protocol, refs);
    if (!failure.empty())
        return RaiseError(failure);
    EcgSampleArray samples;
    for (const int32_t id : sessions) {
        if (Stopped(progress))
            return FALSE;
        if (progress)
            progress->Step();
        for (const EcgTrialRef& ref : refs) {
            if (ref.SessionRecID != id)
                continue;
            ecg.GetECG(ref.ECGID, samples);
            if (!failure.empty())
                return RaiseError(failure);
            StreamWriter block;
            block.U32(static_cast<uint32_t>(ref.SessionRecID));
            block.U32(static_cast<uint32_t>(ref.TrialNmb));
            block.U32(static_cast<uint32_t>(samples.size()));
            block.data.reserve(kBlockHead + samples.size() * EcgSample::kSize);
            for (const EcgSample& s : samples) {
                block.F32(s.value);
                block.F32(s.beat);
                block.U8(s.state);
                block.U8(0);
                block.U16(0);
            }
            if (image.Size() + block.data.size() > kLargestImage)
                return RaiseError("The raw records of the sessions chosen are too large for one export file.");
            if (!image.Write(block.data))
                return RaiseError("Cannot write " + image.Path() + ": " + std::strerror(errno));
            ++blocks;
        }
    }
    // The last of the image goes to the file apart: a large one may wait for the disk.
    bool closed = false;
    int error = 0;
    RunApartOrHere(progress, [&] {
        closed = image.Close();
        error = errno;
    });
    return closed ? TRUE : RaiseError("Cannot write " + image.Path() + ": " + std::strerror(error));
}

// ---- Reading

CClientRecord CExportFile::AsCarried(const CClientRecord& client)
{
    CClientRecord carried = client;
    Bytes field(kTextWidth, 0);
    for (const ClientText& t : kClientTexts) {
        // Printable ASCII that fits its field is carried as it is.
        const std::string& text = client.*t.field;
        if (text.size() <= kTextWidth
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
            continue;
        BlockWriter(field).PutText(0, kTextWidth, text, false);
        carried.*t.field = WithoutControls(BlockReader(field).Text(0, kTextWidth));
    }
    return carried;
}

std::string ExportSessionFault(const CExportFile& file, size_t position, size_t trialCount)
{
    if (position >= file.Sessions.size())
        return "no such session in the file";
    const ExportSessionEntry& entry = file.Sessions[position];
    if (trialCount == 0)
        return "its protocol has no trials";
    for (const CTrialData& trial : entry.Trials)
        if (std::string fault = TrialFault(trial, trialCount); !fault.empty())
            return fault;
    if (const ExportEcgOfSession* raw = file.EcgOfSession(entry.Record.SessionRecID); raw && raw->nRecords > 0) {
        for (const int32_t trial : { raw->nLowestTrial, raw->nHighestTrial })
            if (trial < 0 || static_cast<size_t>(trial) >= trialCount)
                return "a raw record of trial index " + std::to_string(trial) + " outside its protocol";
    }
    return {};
}

BOOL CExportFile::UnpackToTemp(std::istream& in, const std::string& name, Files::TempFile& temp, IProgress* progress)
{
    Files::TempStream out(temp);
    HeaderWatch watch(out);
    std::ostream watched(&watch);
    if (Zip.UnpackSafely(in, watched, Files::FolderOf(temp.Path()), progress, { name, temp.Path() }) != 0)
        return RaiseError(watch.HoldsNothing() ? kNothingText : Zip.Error());
    return TRUE;
}

BOOL CExportFile::Read(const std::string& path, IProgress* progress)
{
    ClearError();
    strEcgNotice.clear();
    Clear();
    Files::ReadStream in(path);
    if (!in.IsOpen())
        return RaiseError("Cannot open " + path + ": " + in.Reason());
    const std::string companion = CompanionPath(path);
    std::unique_ptr<Files::ReadStream> ecgIn;
    std::string unopened;
    if (!companion.empty()) {
        ecgIn = std::make_unique<Files::ReadStream>(companion);
        if (!ecgIn->IsOpen()) {
            unopened = ecgIn->Reason();
            ecgIn.reset();
        }
    }
    if (!Read(in, ecgIn.get(), path, progress))
        return FALSE;
    if (ecgIn == nullptr)
        strEcgNotice = CompanionNotOpened(companion, path, unopened);
    return TRUE;
}

std::string CExportFile::CompanionNotOpened(
    const std::string& companion, const std::string& path, const std::string& why) const
{
    // Told only when the file says raw records were written with it.
    if (companion.empty() || !CompanionMarked(Header.image.data())
        || BlockReader(Header.image).U32(H::CompanionBlocks) == 0)
        return {};
    return "The raw records written with " + path + " cannot be read from " + companion + ": " + why
        + "; the sessions are read without raw records.";
}

BOOL CExportFile::Read(std::istream& in, std::istream* ecgIn, const std::string& name, IProgress* progress)
{
    ClearError();
    strEcgNotice.clear();
    Clear();
    // Memory that runs out anywhere in the read fails it, with an empty object.
    try {
        Files::TempFile temp(Files::WorkingFolder(), "zel-import");
        if (!temp)
            return RaiseError("Cannot make a temporary file: " + temp.Error());
        if (!UnpackToTemp(in, name, temp, progress))
            return FALSE;
        ImageFile image(temp.Path(), false);
        if (!image.IsOpen())
            return RaiseError("Cannot open " + temp.Path() + ": " + std::strerror(errno));
        if (!ReadImage(image, progress)) {
            Clear();
            return FALSE;
        }
        // A stop while the companion was read ends the read too, and so does a companion
        // that cannot be read here.
        if ((ecgIn && !ReadEcgFrom(*ecgIn, CompanionPath(name), name, progress)) || Stopped(progress)) {
            Clear();
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        strEcgNotice.clear();
        return RaiseError("There is not enough memory to read " + name + ".");
    }
    return TRUE;
}

BOOL CExportFile::ReadImage(ImageFile& image, IProgress* progress)
{
    if (!image.Read(Header.image, ExportHeader::kSize))
        return RaiseError("The file is shorter than its header.");
    BlockReader h(Header.image);
    Client.ClientRecID = h.I32(H::ClientRecID);
    Client.Birthday = ExportBirthdayFromText(h.Text(H::Birthday, kTextWidth));
    // Texts come without control characters: no dialog of ours could have typed them.
    for (const ClientText& t : kClientTexts)
        Client.*t.field = WithoutControls(h.Text(t.offset, kTextWidth));
    Client.Marital = h.I32(H::Marital);
    Client.Sex = h.I32(H::Sex);
    Protocol.Name = WithoutControls(h.Text(H::Name, kLongWidth));
    Protocol.Descriptor = WithoutControls(h.Text(H::Descriptor, kLongWidth));
    Protocol.ProtocolRecID = h.I32(H::ProtocolRecID);
    Protocol.Questionary = h.I32(H::Questionary);

    // Every count must fit the bytes that are left before anything is made for it.
    const int32_t n = h.I32(H::TrialCount);
    if (n < 0 || static_cast<uint64_t>(n) * TrialBlock::kSize > image.Remaining())
        return RaiseError("The file's count of trial definitions (" + std::to_string(n) + ") does not fit it.");
    Protocol.Trials.reserve(static_cast<size_t>(n));
    Bytes record;
    for (int32_t i = 0; i < n; ++i) {
        image.Read(record, TrialBlock::kSize);
        Protocol.Trials.push_back(CleanDefinition(TrialBlock::Read(record.data())));
    }
    const int32_t s = h.I32(H::SessionCount);
    if (s < 0 || static_cast<uint64_t>(s) * ExportSessionRecord::kSize > image.Remaining())
        return RaiseError("The file's count of sessions (" + std::to_string(s) + ") does not fit it.");
    Sessions.resize(static_cast<size_t>(s));
    for (ExportSessionEntry& e : Sessions) {
        if (!image.Read(record, ExportSessionRecord::kSize))
            return RaiseError("A session block is cut short.");
        StreamReader r(record);
        e.Record.nTrials = r.I32();
        e.Record.SessionRecID = r.I32();
        e.Record.ClientRecID = r.I32();
        e.Record.ProtocolRecID = r.I32();
        e.Record.DateCreated = GetDate(r);
        const int32_t t = e.Record.nTrials;
        if (t < 0 || static_cast<uint64_t>(t) * ExportTrialRecord::kSize > image.Remaining())
            return RaiseError("A session's count of trials (" + std::to_string(t) + ") does not fit the file.");
        e.TrialRecords.resize(static_cast<size_t>(t));
        for (ExportTrialRecord& tr : e.TrialRecords) {
            image.Read(record, ExportTrialRecord::kSize);
            StreamReader tr44(record);
            tr.Start = GetDate(tr44);
            tr.fDuration = tr44.F32();
            tr.nTrial = tr44.I32();
            tr.nSessionKey = tr44.I32();
            tr.nIbi = tr44.I32();
            tr.nGsr = tr44.I32();
            tr.nTmp = tr44.I32();
            tr.nResults = tr44.I32();
            tr.nFirstValue = tr44.I32();
        }
    }

    Bytes countBytes;
    if (!image.Read(countBytes, 4))
        return RaiseError("The value pool is missing.");
    const uint32_t b = BlockReader(countBytes).U32(0);
    if (b % 4 != 0 || b > image.Remaining())
        return RaiseError("The value pool's size (" + std::to_string(b) + " bytes) does not fit the file.");
    // Each trial's values are read where they lie, never the whole pool at once.
    const uint64_t poolAt = image.Position();
    const size_t values = b / 4;
    // The writer gives every value one trial: trials that claim more values in all than
    // the pool holds share them, and would be made of more memory than the file holds.
    uint64_t claimed = 0;
    Bytes piece;

    for (ExportSessionEntry& e : Sessions) {
        if (Stopped(progress))
            return FALSE;
        e.Trials.resize(e.TrialRecords.size());
        for (size_t i = 0; i < e.TrialRecords.size(); ++i) {
            const ExportTrialRecord& tr = e.TrialRecords[i];
            CTrialData& trial = e.Trials[i];
            trial.Start = tr.Start;
            trial.fDuration = tr.fDuration;
            trial.nTrial = tr.nTrial;
            trial.nSessionKey = tr.nSessionKey;
            const int32_t counts[] = { tr.nIbi, tr.nGsr, tr.nTmp, tr.nResults };
            int64_t end = tr.nFirstValue;
            bool valid = tr.nFirstValue >= 0;
            for (const int32_t c : counts) {
                valid = valid && c >= 0;
                end += c;
            }
            if (!valid || end > static_cast<int64_t>(values))
                return RaiseError("A trial's values lie outside the value pool.");
            claimed += static_cast<uint64_t>(end - tr.nFirstValue);
            if (claimed > values)
                return RaiseError("The trials claim more values than the value pool holds.");
            uint64_t at = poolAt + static_cast<uint64_t>(tr.nFirstValue) * 4;
            CCheckedArray<float>* series[] = { &trial.Ibi, &trial.Gsr, &trial.Tmp, &trial.Results };
            for (int k = 0; k < 4; ++k) {
                series[k]->SetSize(0);
                for (int32_t done = 0; done < counts[k];) {
                    const size_t count = std::min<size_t>(static_cast<size_t>(counts[k] - done), kValuesPerRead);
                    if (!image.ReadAt(at, piece, count * 4))
                        return RaiseError("Cannot read " + image.Path() + ": " + std::strerror(errno));
                    StreamReader r(piece);
                    for (size_t j = 0; j < count; ++j)
                        series[k]->Add(r.F32());
                    done += static_cast<int32_t>(count);
                    at += count * 4;
                }
            }
        }
    }
    return TRUE;
}

void CExportFile::ReadEcg(const std::string& path)
{
    EcgOf.clear();
    strEcgPath.clear();
    strEcgNotice.clear();
    const std::string companion = CompanionPath(path);
    if (companion.empty())
        return;
    Files::ReadStream in(companion);
    if (in.IsOpen())
        ReadEcgFrom(in, companion, path, nullptr);
    else
        strEcgNotice = CompanionNotOpened(companion, path, in.Reason());
}

BOOL CExportFile::ReadEcgFrom(
    std::istream& in, const std::string& companion, const std::string& path, IProgress* progress)
{
    EcgOf.clear();
    strEcgPath.clear();
    // Files written since the mark: the companion must be the one written with the file.
    BlockReader h(Header.image);
    const bool marked = CompanionMarked(Header.image.data());
    const CompanionBounds bounds = BoundsOf(in, Header.image.data());
    EcgSummary summary;
    // The digest of the whole companion is what the mark vouches for.
    EcgBlocks blocks(Sessions, bounds.most, nLargestRecordBytes, marked, summary);
    // A companion that cannot be unpacked is left out: no failure of the read. Once the
    // blocks have stopped, the rest is unpacked and let go (time, no memory), so that it is
    // known whether the packed file itself is damaged: it is then told damaged, whatever
    // the blocks made of the bytes it gave before the damage showed.
    // The unpacking runs ahead on a thread of its own, the parse and the digests here.
    UnpackAhead reader(Zip, in, CZelZip::RatioCap(bounds.packed), progress, { companion, "memory" });
    int unpacked = reader.Status();
    while (unpacked == 0) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        unpacked = reader.Next(data, size);
        if (unpacked != 0 || size == 0)
            break;
        if (!blocks.Stopped())
            blocks.Take(data, size);
    }
    EcgBlocks::Verdict read = blocks.Finish();
    if (unpacked != 0 && read != EcgBlocks::Verdict::NoMemory)
        read = EcgBlocks::Verdict::Damaged;
    if (read == EcgBlocks::Verdict::NoMemory)
        return RaiseError("There is not enough memory to read the raw records of " + companion + ".");
    if (read == EcgBlocks::Verdict::TooLarge) {
        strEcgNotice = companion + " claims a raw record of " + std::to_string(blocks.Claimed())
            + " samples, more than a raw record can hold; the sessions are read without raw records.";
        return TRUE;
    }
    if (marked && unpacked == 0) {
        CSha256::Digest expected {};
        h.Bytes(H::CompanionDigest, expected.data(), kDigestSize);
        const bool same = read == EcgBlocks::Verdict::Whole && h.U32(H::CompanionBlocks) == blocks.Blocks()
            && h.U32(H::CompanionLength) == blocks.Length() && blocks.Digest() == expected;
        read = same ? EcgBlocks::Verdict::Whole : EcgBlocks::Verdict::NotThisFile;
    }
    if (read == EcgBlocks::Verdict::NotThisFile)
        strEcgNotice = companion + " does not hold the raw records written with " + path
            + "; the sessions are read without raw records.";
    // Damage: a companion that does not unpack gives none; in an older writer's, whose
    // records nothing vouches for as a whole, the records before a damaged one are read.
    if (read == EcgBlocks::Verdict::Damaged) {
        const bool unpackFailed = unpacked != 0;
        const size_t before = unpackFailed ? 0 : summary.nRecords;
        std::string why = unpackFailed ? Zip.Error() : std::string();
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        strEcgNotice = companion + " is damaged" + (why.empty() ? "" : " (" + why + ")");
        if (before == 0)
            strEcgNotice += "; the sessions are read without raw records.";
        else if (before == 1)
            strEcgNotice += "; only the raw record before the damage is read.";
        else
            strEcgNotice += "; only the " + std::to_string(before) + " raw records before the damage are read.";
        if (before > 0)
            read = EcgBlocks::Verdict::Whole;
    }
    if (read == EcgBlocks::Verdict::Whole && summary.nRecords > 0) {
        EcgOf = std::move(summary.of);
        strEcgPath = companion;
    }
    return TRUE;
}

// ---- The raw records read again

namespace {

// What a temporary of gathered raw records is written through at once, at most, and read
// back in (whole samples).
constexpr size_t kGatherWrites = size_t { 1 } << 20;
constexpr size_t kGatherReads = EcgSample::kSize * 87381;

// All `n` bytes at `offset` of the file through `io` (pread or pwrite); false (errno says
// why) when they cannot be.
template <typename Byte, typename Io>
bool AllAt(Io io, int fd, Byte* p, size_t n, uint64_t offset)
{
    while (n > 0) {
        const ssize_t done = io(fd, p, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}
bool WriteAllAt(int fd, const uint8_t* p, size_t n, uint64_t offset)
{
    return AllAt(pwrite, fd, p, n, offset);
}
bool ReadAllAt(int fd, uint8_t* p, size_t n, uint64_t offset)
{
    return AllAt(pread, fd, p, n, offset);
}

// Whether the raw records of any of these sessions lie among another's: a record of one
// between the first and the last of another.
bool LieAmongEachOther(const std::vector<const ExportEcgOfSession*>& sessions)
{
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    spans.reserve(sessions.size());
    for (const ExportEcgOfSession* of : sessions)
        spans.emplace_back(of->nFirst, of->nLast);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1, reach = 0; i < spans.size(); ++i) {
        reach = std::max<uint64_t>(reach, spans[i - 1].second);
        if (spans[i].first < reach)
            return true;
    }
    return false;
}

} // namespace

// The raw records of the sessions gathered, in a temporary: each session's blocks (heads and
// samples, in the companion's order) together in a span of their own, as long as the read
// found them, the spans in the order the sessions were named.
struct CExportEcgRecords::Gathered {
    struct Span {
        const ExportEcgOfSession* of = nullptr;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint64_t written = 0;
        bool overfull = false; // the companion gave the session more than the read found
    };

    Gathered()
        : temp(Files::WorkingFolder(), "zel-records")
    {
    }

    // A raw record begins: its bytes go to its session's span when it is of a session
    // gathered and among the records the read found of it.
    EcgBlocks::Heard Begins(const EcgBlocks::Record& record)
    {
        pInto = nullptr;
        const auto found = spans.find(record.session);
        if (found == spans.end() || record.index < found->second.of->nFirst || record.index > found->second.of->nLast)
            return {};
        Span& span = found->second;
        if (span.overfull || span.written + kBlockHead + uint64_t { record.count } * EcgSample::kSize > span.size) {
            span.overfull = true;
            return {};
        }
        pInto = &span;
        return { EcgBlocks::Action::Pass, false, true };
    }
    // Its next bytes, written where they belong (those next to each other at once).
    void Copy(const uint8_t* p, size_t n)
    {
        if (!pInto || nWriteError != 0)
            return;
        const uint64_t at = pInto->offset + pInto->written;
        pInto->written += n;
        if (!pending.empty() && (nPendingAt + pending.size() != at || pending.size() + n > kGatherWrites) && !Flush())
            return;
        if (pending.empty() && n >= kGatherWrites) {
            if (!WriteAllAt(temp.Descriptor(), p, n, at))
                nWriteError = errno;
            return;
        }
        if (pending.empty())
            nPendingAt = at;
        pending.insert(pending.end(), p, p + n);
    }
    // What waits, written; false (nWriteError) when a write failed.
    bool Flush()
    {
        if (!pending.empty() && !WriteAllAt(temp.Descriptor(), pending.data(), pending.size(), nPendingAt))
            nWriteError = errno;
        pending.clear();
        return nWriteError == 0;
    }

    Files::TempFile temp;
    std::unordered_map<int32_t, Span> spans;
    uint64_t nBytes = 0; // of all the spans
    uint64_t nLast = 0;  // the last raw record of the companion that any of them takes
    // Why those not whole were cut short (the companion).
    std::string strCut;
    Span* pInto = nullptr; // the span of the raw record coming
    Bytes pending;
    uint64_t nPendingAt = 0;
    int nWriteError = 0;
    // A piece read back and the samples of the record handed on.
    Bytes piece;
    EcgSampleArray samples;
};

// One reading of the companion from its start, as the read took it.
struct CExportEcgRecords::Pass final : EcgBlocks::IListener {
    Pass(const CExportFile& file, std::istream& companion, std::unique_ptr<std::istream> owned)
        : own(std::move(owned))
        , bounds(BoundsOf(companion, file.Header.image.data()))
        , blocks(file.Sessions, bounds.most, file.nLargestRecordBytes, false, *this)
        , reader(zip, companion, CZelZip::RatioCap(bounds.packed), nullptr, { file.EcgPath(), "memory" })
    {
    }

    // From now on the raw records of this session are kept and handed on.
    void Want(int32_t session, const ExportEcgOfSession& of)
    {
        nWanted = session;
        pWanted = &of;
        nSamplesLeft = of.nSamples;
        nHanded = 0;
        check = {};
        bReady = bLastDone = false;
    }
    bool Wanted(const EcgBlocks::Record& record) const
    {
        return pWanted && record.session == nWanted && record.index >= pWanted->nFirst
            && record.index <= pWanted->nLast;
    }
    EcgBlocks::Heard Begins(const EcgBlocks::Record& record) override
    {
        if (pGathering)
            return pGathering->Begins(record);
        if (!Wanted(record))
            return {};
        // More than the read found: the companion is not what it was.
        if (record.count > nSamplesLeft)
            return { EcgBlocks::Action::Stop, false };
        nSamplesLeft -= record.count;
        return { EcgBlocks::Action::Keep, true };
    }
    bool Ends(const EcgBlocks::Record& record, const RunCheck& recordCheck) override
    {
        nNext = record.index + 1;
        if (pGathering)
            pGathering->pInto = nullptr;
        if (!Wanted(record))
            return true;
        check.Join(recordCheck);
        bReady = true;
        ready = record;
        bLastDone = record.index == pWanted->nLast;
        return false;
    }
    void Copies(const uint8_t* p, size_t n) override { pGathering->Copy(p, n); }

    std::unique_ptr<std::istream> own;
    CompanionBounds bounds;
    EcgBlocks blocks;
    CZelZip zip { 1 };
    UnpackAhead reader;
    // What the last piece unpacked holds beyond what the parse has taken.
    const uint8_t* rest = nullptr;
    size_t nRest = 0;
    uint64_t nNext = 0; // the index of the next raw record to come

    int32_t nWanted = 0;
    const ExportEcgOfSession* pWanted = nullptr;
    uint64_t nSamplesLeft = 0;
    uint32_t nHanded = 0;
    bool bReady = false; // a raw record of the session is kept, to be handed on
    EcgBlocks::Record ready;
    bool bLastDone = false; // the last of them has ended
    RunCheck check;         // of those ended so far
    // Reading through for Gather: the raw records of the sessions gathered go there.
    CExportEcgRecords::Gathered* pGathering = nullptr;
};

CExportEcgRecords::CExportEcgRecords(const CExportFile& read)
    : file(read)
{
}

CExportEcgRecords::CExportEcgRecords(const CExportFile& read, std::istream& companion)
    : file(read)
    , pStream(&companion)
    , streamStart(companion.tellg())
{
}

CExportEcgRecords::~CExportEcgRecords() = default;

BOOL CExportEcgRecords::Restart()
{
    pass.reset();
    const std::string& name = file.EcgPath();
    if (pStream) {
        pStream->clear();
        if (!pStream->seekg(streamStart))
            return RaiseError("Cannot read " + name + " again: " + Files::StreamFault(*pStream));
        pass = std::make_unique<Pass>(file, *pStream, nullptr);
    } else {
        auto in = std::make_unique<Files::ReadStream>(name);
        if (!in->IsOpen())
            return RaiseError("Cannot read " + name + " again: " + in->Reason());
        std::istream& stream = *in;
        pass = std::make_unique<Pass>(file, stream, std::move(in));
    }
    if (pass->reader.Status() != 0) {
        const std::string why = pass->zip.Error();
        pass.reset();
        return RaiseError("Cannot read " + name + " again: " + why);
    }
    return TRUE;
}

BOOL CExportEcgRecords::ReadSession(int32_t session, const Take& take, IProgress* progress)
{
    ClearError();
    const ExportEcgOfSession* of = file.EcgOfSession(session);
    if (!of || of->nRecords == 0)
        return TRUE;
    if (gathered && gathered->spans.count(session))
        return ReadGathered(session, *of, take, progress);
    const std::string changed = file.EcgPath() + " has changed since it was read.";
    // Once the companion has failed, nothing more of it is stored.
    if (strFailure.empty() && (!pass || pass->nNext > of->nFirst) && !Restart())
        strFailure = Error();
    if (!strFailure.empty())
        return RaiseError(strFailure);
    Pass& p = *pass;
    p.Want(session, *of);
    const auto fail = [&](const std::string& why) {
        p.pWanted = nullptr;
        strFailure = why;
        return RaiseError(why);
    };
    for (;;) {
        if (p.bReady) {
            p.bReady = false;
            ++p.nHanded;
            if (!take(p.ready.trial, p.blocks.Samples())) {
                p.pWanted = nullptr;
                return FALSE;
            }
            if (p.bLastDone) {
                p.pWanted = nullptr;
                return p.nHanded == of->nRecords && p.check.Value() == of->nCrc ? TRUE : fail(changed);
            }
        }
        if (p.nNext > of->nLast)
            return fail(changed);
        if (progress && progress->Cancelled()) {
            p.pWanted = nullptr;
            return RaiseError(kCancelledText);
        }
        if (p.nRest == 0) {
            const int rc = p.reader.Next(p.rest, p.nRest);
            if (rc != 0)
                return fail("Cannot read " + file.EcgPath() + " again: " + p.zip.Error());
            if (p.nRest == 0)
                return fail(changed);
        }
        const size_t taken = p.blocks.Take(p.rest, p.nRest);
        p.rest += taken;
        p.nRest -= taken;
        if (p.blocks.Stopped()) {
            if (p.blocks.Finish() != EcgBlocks::Verdict::NoMemory)
                return fail(changed);
            // Only this session goes; the next reading starts afresh.
            pass.reset();
            return RaiseError("There is not enough memory to read the raw records of " + file.EcgPath() + ".");
        }
    }
}

BOOL CExportEcgRecords::Gather(const std::vector<int32_t>& sessions, IProgress* progress)
{
    ClearError();
    gathered.reset();
    std::vector<int32_t> ids;
    std::vector<const ExportEcgOfSession*> raw;
    std::unordered_set<int32_t> named;
    for (const int32_t session : sessions)
        if (const ExportEcgOfSession* of = file.EcgOfSession(session);
            of && of->nRecords > 0 && named.insert(session).second) {
            ids.push_back(session);
            raw.push_back(of);
        }
    // Sessions whose records follow one another are read as the companion comes.
    if (!LieAmongEachOther(raw))
        return TRUE;
    gathered = std::make_unique<Gathered>();
    Gathered& g = *gathered;
    for (size_t i = 0; i < ids.size(); ++i) {
        Gathered::Span& span = g.spans[ids[i]];
        span.of = raw[i];
        span.offset = g.nBytes;
        span.size = uint64_t { raw[i]->nRecords } * kBlockHead + raw[i]->nSamples * EcgSample::kSize;
        g.nBytes += span.size;
        g.nLast = std::max(g.nLast, raw[i]->nLast);
    }
    BOOL through = TRUE;
    bool had = false;
    try {
        if (g.temp) {
            if (progress)
                progress->RunApart([&](IProgress& apart) { through = GatherThrough(g, &apart, had); });
            else
                through = GatherThrough(g, nullptr, had);
        }
    } catch (...) {
        // Half gathered, the records would read as changed: they are read as before.
        pass.reset();
        gathered.reset();
        throw;
    }
    // Without room for them, the records are read from the companion as they are asked for.
    if (!through || !had)
        gathered.reset();
    return through ? TRUE : RaiseError(kCancelledText);
}

BOOL CExportEcgRecords::GatherThrough(Gathered& g, IProgress* progress, bool& had)
{
    had = false;
    // The name goes at once: the file lives while it is open, and no end leaves it behind.
    g.temp.Unname();
    // Room for all of them before anything is unpacked.
    if (posix_fallocate(g.temp.Descriptor(), 0, static_cast<off_t>(g.nBytes)) != 0)
        return TRUE;
    g.pending.reserve(kGatherWrites);
    g.piece.resize(kGatherReads);
    if (!Restart()) {
        // Told as the sessions are read.
        ClearError();
        return TRUE;
    }
    Pass& p = *pass;
    p.pGathering = &g;
    const std::string changed = file.EcgPath() + " has changed since it was read.";
    while (p.nNext <= g.nLast && g.nWriteError == 0) {
        if (progress && progress->Cancelled()) {
            pass.reset();
            return FALSE;
        }
        if (p.nRest == 0) {
            const int rc = p.reader.Next(p.rest, p.nRest);
            if (rc != 0) {
                g.strCut = "Cannot read " + file.EcgPath() + " again: " + p.zip.Error();
                break;
            }
            if (p.nRest == 0) {
                g.strCut = changed;
                break;
            }
        }
        const size_t taken = p.blocks.Take(p.rest, p.nRest);
        p.rest += taken;
        p.nRest -= taken;
        if (p.blocks.Stopped()) {
            if (p.blocks.Finish() == EcgBlocks::Verdict::NoMemory)
                throw std::bad_alloc();
            g.strCut = changed;
            break;
        }
    }
    pass.reset();
    g.pInto = nullptr;
    had = g.Flush();
    return TRUE;
}

BOOL CExportEcgRecords::ReadGathered(
    int32_t session, const ExportEcgOfSession& of, const Take& take, IProgress* progress)
{
    Gathered& g = *gathered;
    const Gathered::Span& span = g.spans.at(session);
    if (!strFailure.empty())
        return RaiseError(strFailure);
    const std::string changed = file.EcgPath() + " has changed since it was read.";
    // Once the companion has failed, nothing more of it is stored.
    const auto fail = [&](const std::string& why) {
        strFailure = why;
        return RaiseError(why);
    };
    if (span.overfull || span.written != span.size)
        return fail(g.strCut.empty() ? changed : g.strCut);
    const int fd = g.temp.Descriptor();
    const auto unread = [&] {
        return fail("Cannot read the raw records gathered from " + file.EcgPath() + ": " + std::strerror(errno) + ".");
    };
    RunCheck check;
    uint32_t handed = 0;
    uint64_t samplesLeft = of.nSamples;
    for (uint64_t at = span.offset, end = span.offset + span.size; at < end;) {
        if (progress && progress->Cancelled())
            return RaiseError(kCancelledText);
        uint8_t head[kBlockHead];
        if (end - at < kBlockHead)
            return fail(changed);
        if (!ReadAllAt(fd, head, kBlockHead, at))
            return unread();
        StreamReader r(head, kBlockHead);
        const uint32_t owner = r.U32();
        const uint32_t trial = r.U32();
        const uint32_t count = r.U32();
        const uint64_t bytes = uint64_t { count } * EcgSample::kSize;
        at += kBlockHead;
        if (owner != static_cast<uint32_t>(session) || trial > INT32_MAX || count == 0 || count > samplesLeft
            || bytes > end - at)
            return fail(changed);
        samplesLeft -= count;
        RunCheck recordCheck;
        recordCheck.Add(head, kBlockHead);
        g.samples.clear();
        try {
            g.samples.reserve(count);
        } catch (const std::bad_alloc&) {
            return RaiseError("There is not enough memory to read the raw records of " + file.EcgPath() + ".");
        }
        for (uint64_t left = bytes; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, g.piece.size()));
            if (!ReadAllAt(fd, g.piece.data(), n, at))
                return unread();
            recordCheck.Add(g.piece.data(), n);
            for (size_t k = 0; k < n; k += EcgSample::kSize)
                g.samples.push_back(SampleAt(g.piece.data() + k));
            at += n;
            left -= n;
        }
        check.Join(recordCheck);
        ++handed;
        if (!take(static_cast<int32_t>(trial), g.samples))
            return FALSE;
    }
    return handed == of.nRecords && check.Value() == of.nCrc ? TRUE : fail(changed);
}

void CExportEcgRecords::Release(IProgress* progress)
{
    if (!gathered)
        return;
    Files::RemoveApart(progress, { &gathered->temp });
    gathered.reset();
}
