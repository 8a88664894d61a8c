/*
 * Imports a list of intervals from a file as the data of one trial. Both ImportIntervals overloads
 * lead through ImportFrom, which catches a lack of memory, to Import. Import first reads and
 * checks the whole file, then works inside one transaction: it writes the trial row, stores a
 * substitute raw record, has the edit screen recheck and save it, reloads the session and commits.
 * If that fails once the recheck has begun, ShowStored brings the screen and the session data back
 * to what is stored.
 */
#include "exchange/AsciiImport.h"

#include "analysis/Intervals.h"
#include "analysis/PowerSpectrum.h"
#include "analysis/TrialData.h"
#include "context/DeviceTypes.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/IntListFile.h"
#include "platform/Text1252.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A span of seconds as hours:minutes:seconds.
std::string HoursMinutesSeconds(double seconds)
{
    // Negative spans count as 0 and fractions are dropped: 3725.9 gives 1:02:05. Hours do not wrap
    // at a day, so 90000 gives 25:00:00.
    const long long whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// A line of a file as a message quotes it: without control characters, its first 40
// bytes.
std::string LineShown(const std::string& line)
{
    constexpr size_t kShown = 40;
    // Control characters go before the length is measured, so they do not use up the 40 bytes; the
    // dots come on top of those.
    const std::string clean = WithoutControls(line);
    return clean.size() > kShown ? Utf8Cut(clean, kShown) + "..." : clean;
}

// The edit screen's device type, set for a while and put back on every way out.
class CDeviceTypeScope {
public:
    // Reads the type in force before setting the new one. The screen is held by reference and must
    // outlive this object.
    CDeviceTypeScope(IEcgRecheck& screen, int type)
        : check(screen)
        , nBefore(screen.GetDeviceType())
    {
        check.SetDeviceType(type);
    }
    ~CDeviceTypeScope() { check.SetDeviceType(nBefore); }
    CDeviceTypeScope(const CDeviceTypeScope&) = delete;
    CDeviceTypeScope& operator=(const CDeviceTypeScope&) = delete;

private:
    IEcgRecheck& check;
    int nBefore;
};

} // namespace

EcgSampleArray MakeEcgSamples(const std::vector<int32_t>& intervals)
{
    EcgSampleArray samples;
    samples.reserve(intervals.size() * kSamplesPerInterval);
    for (int32_t v : intervals) {
        // Each interval becomes a block of kSamplesPerInterval samples whose first carries the
        // interval and whose others carry 0. For 800 and 750, the 800 is at index 0 and the 750 at
        // index kSamplesPerInterval. MaxIntervals counts on this block size.
        samples.push_back({ kSubstituteSample, static_cast<float>(v), 1 });
        samples.insert(samples.end(), kSamplesPerInterval - 1, EcgSample { kSubstituteSample, 0.0f, 1 });
    }
    return samples;
}

BOOL AddImportSession(CFFDbase& database, int client, int protocol, CSessionRecord* out, const COleDateTime& start)
{
    // An import brings no answers, so the session is added with an empty questionnaire.
    QuestionnaireData none;
    none.Reset();
    return database.AddSession(client, protocol, out, start, FALSE, &none);
}

CAsciiImport::CAsciiImport(CFFDbase& database, IEcgRecheck& recheck, AsciiImportSession& session)
    : db(database)
    , check(recheck)
    , inHand(session)
{
}

size_t CAsciiImport::MaxIntervals() const
{
    // Without an open database there is no size to keep to, so the count is not limited.
    if (!db.dbDVX || !db.dbDVX->IsOpen())
        return SIZE_MAX;
    const int64_t bytes = db.dbDVX->MaxBlobBytes() - CSqlDatabase::kRowOverheadBytes;
    const int64_t perInterval = static_cast<int64_t>(kSamplesPerInterval * EcgSample::kSize);
    // The division rounds down, so only whole blocks count. A size of 0 or less gives 0, as a
    // negative one would turn into a huge size_t.
    return bytes > 0 ? static_cast<size_t>(bytes / perInterval) : 0;
}

CTrialData CAsciiImport::MakeTrial(const std::vector<int32_t>& intervals, const AsciiImportTarget& target)
{
    CTrialData trial;
    trial.nTrial = target.nTrial;
    trial.nSessionKey = target.SessionRecID;
    // The array starts empty and is told to grow by the full count, at least 1, so that adding
    // does not reallocate again and again.
    trial.Ibi.SetSize(0, static_cast<int>(std::max<size_t>(intervals.size(), 1)));
    for (int32_t v : intervals)
        trial.Ibi.Add(static_cast<float>(v));
    // The trial starts at the moment of the import; the list supplies only intervals.
    trial.Start = COleDateTime::GetCurrentTime();
    trial.fDuration = kImportedTrialSeconds;
    return trial;
}

BOOL CAsciiImport::WriteTrialRow(const std::vector<int32_t>& intervals, const AsciiImportTarget& target)
{
    CTrialData trial = MakeTrial(intervals, target);
    return db.PutPrimaryData(target.ClientRecID, target.SessionRecID, target.ProtocolRecID, &trial, inHand.rows);
}

BOOL CAsciiImport::BuildEcgRecord(
    int client, int session, int protocol, int trial, const std::vector<int32_t>& intervals)
{
    // The database's result counts as success when it is not 0.
    return check.GetDatabase().SaveECG(client, session, protocol, trial, MakeEcgSamples(intervals)) != 0;
}

void CAsciiImport::RecheckTrial(int client, int session, int protocol, int trial)
{
    check.ClearRecords();
    // FindECG and SetTrialKey take the protocol before the session, while SaveECG takes the
    // session first. All are ints, so the compiler would not notice a swap.
    check.SetRecordKey(check.GetDatabase().FindECG(client, protocol, session, trial));
    check.SetTrialKey({ client, protocol, session, trial });
    check.SetTitle("");
    check.Setup(FALSE);
    check.DetectArtifacts(FALSE);
    check.Save(TRUE);
}

void CAsciiImport::ReloadSession(int client, int session)
{
    // Passes TRUE for the last argument whatever the session's own option says, while ShowStored
    // passes inHand.bRewriteTime.
    if (inHand.model)
        db.LoadSession(client, session, *inHand.model, inHand.rows, inHand.load, TRUE);
}

BOOL CAsciiImport::ImportIntervals(const std::string& fileName, const AsciiImportTarget& target)
{
    // Drops the message of an earlier import, so that an error found afterwards belongs to this
    // one.
    ClearError();
    CIntListFile file(fileName);
    if (!file.IsOpen())
        return RaiseError("The file " + fileName + " could not be opened: " + file.Error() + ".");
    return ImportFrom(file, target);
}

BOOL CAsciiImport::ImportIntervals(std::istream& in, const std::string& fileName, const AsciiImportTarget& target)
{
    ClearError();
    CIntListFile file(in, fileName);
    return ImportFrom(file, target);
}

BOOL CAsciiImport::ImportFrom(CIntListFile& file, const AsciiImportTarget& target)
{
    bool rechecked = false;
    std::string noMemory;
    // rechecked lives outside the call, so it still tells how far the import got when memory ran
    // out midway.
    const BOOL imported = NoMemory::Run([&] { return Import(file, target, rechecked); }, FALSE, noMemory);
    if (noMemory.empty())
        return imported;
    if (rechecked)
        ShowStored(target);
    return RaiseError("The file " + file.GetFileName() + " could not be imported.\n\n" + noMemory);
}

void CAsciiImport::ShowStored(const AsciiImportTarget& target)
{
    // The screen and the session data hold what was rolled back: the record goes and the
    // session is loaded as it is stored.
    check.ClearRecords();
    if (inHand.model)
        db.LoadSession(target.ClientRecID, target.SessionRecID, *inHand.model, inHand.rows, inHand.load,
            inHand.bRewriteTime);
}

BOOL CAsciiImport::Import(CIntListFile& file, const AsciiImportTarget& target, bool& rechecked)
{
    const std::string& fileName = file.GetFileName();
    std::vector<int32_t> values;
    {
        // The limit is given to the reader, so an oversized list is refused while it is read and
        // not when it is stored.
        if (!file.ReadInts(values, MaxIntervals())) {
            if (file.NotTextLine() != 0)
                return RaiseError("The file " + fileName + " is not a text file: its line "
                    + std::to_string(file.NotTextLine()) + " holds characters no text holds. Nothing was imported.");
            if (file.TooMany())
                return RaiseError("The file " + fileName
                    + " holds more intervals than the database can store as one raw record. Nothing was imported.");
            // A file read in part never replaces the trial.
            return RaiseError("File ERROR: " + fileName + "\n\n" + file.Error() + ". Nothing was imported.");
        }
    }
    // A line without a number reads as 0: a file of no interval at all would replace the
    // trial's data with nothing, one of mostly such lines is no list of intervals.
    if (std::none_of(values.begin(), values.end(), [](int32_t v) { return v > 0; }))
        return RaiseError("The file " + fileName + " holds no intervals. Nothing was imported.");
    const CIntListFile::Tally& lines = file.Lines();
    // A tie still passes: 10 numbers and 10 other lines are accepted, 11 others are refused.
    if (lines.others > lines.numbers)
        return RaiseError("The file " + fileName
            + " is not a list of intervals: most of its lines hold no number, the first " + "of them line "
            + std::to_string(lines.firstOther) + ": \"" + LineShown(lines.firstOtherText)
            + "\". Nothing was imported.");
    // Builds a trial just to measure it, the same way WriteTrialRow builds the one it stores. A
    // trial of exactly kMaxBeatSeconds is accepted.
    const double seconds = StoredTrialSeconds(MakeTrial(values, target).Ibi);
    if (seconds > kMaxBeatSeconds)
        return RaiseError("The file " + fileName + " holds a trial of " + HoursMinutesSeconds(seconds)
            + " (hours:minutes:seconds). The analysis takes trials of at most " + HoursMinutesSeconds(kMaxBeatSeconds)
            + ". Nothing was imported.");

    // The substitute record's beats are those it was built with, as a pulse-wave
    // sensor's are.
    const CDeviceTypeScope deviceType(check, DevPulseSensor);
    const int client = target.ClientRecID;
    const int session = target.SessionRecID;
    const int protocol = target.ProtocolRecID;
    const int trial = target.nTrial;
    BOOL stored = FALSE;
    std::string reason;
    {
        // The inner block ends the transaction before ShowStored runs below; a reload inside it
        // could still see the import's own changes.
        CSessionSaveTransaction transaction(db, &check.GetDatabase());
        // A session another window removed or moved meanwhile takes no trial.
        if (transaction.Started() && db.HasSession(client, protocol, session, &reason)) {
            // The steps build on each other: RecheckTrial looks up the raw record that
            // BuildEcgRecord stores, so a failed write skips the rest.
            stored = WriteTrialRow(values, target);
            if (stored && !BuildEcgRecord(client, session, protocol, trial, values)) {
                stored = FALSE;
                reason = "The raw record could not be stored.";
            }
            if (stored) {
                // Set before the call, because RecheckTrial clears the screen's record first and
                // may not reach its end.
                rechecked = true;
                RecheckTrial(client, session, protocol, trial);
                ReloadSession(client, session);
                // The commit comes last and decides the result; if it fails, the screen and
                // session data already loaded have to be put back.
                stored = transaction.Commit();
            }
        }
        // The transaction's own error replaces a reason noted earlier, and also covers a failed
        // start or commit.
        if (!transaction.Error().empty())
            reason = transaction.Error();
    }
    if (stored)
        return TRUE;
    if (rechecked)
        ShowStored(target);
    // WriteTrialRow gives no reason of its own, so its failure ends up here when the transaction
    // reports nothing.
    if (reason.empty())
        reason = "The trial row could not be written.";
    return RaiseError("The file " + fileName + " could not be imported.\n\n" + reason);
}
