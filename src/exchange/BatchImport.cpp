/*
 * Turns batch text files into stored sessions, a line at a time. ImportFiles takes the files in
 * order, and ImportFile opens a reader that ImportRecords feeds into a CBatchParser. When the
 * parser sees a record end, it calls back into StoreRecord, which finds or adds the client and
 * writes session and trial in one transaction. A failure in there clears the local flag `ok`,
 * which stops the reading loop, while records committed earlier stay. Each import clears `notices`
 * first, so ImportFiles gathers them as it goes.
 */
#include "exchange/BatchImport.h"

#include "analysis/TrialData.h"
#include "context/Records.h"
#include "database/DbText.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/SessionSave.h"
#include "database/SqlDatabase.h"
#include "exchange/AsciiImport.h"
#include "exchange/IntListFile.h"
#include "platform/Progress.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBatchExtension = ".txt";
// Part of the key by which clients are found again: with another length, subjects already stored
// would get a second client.
constexpr size_t kStemChars = 7;

bool Contains(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

// The leading integer of the `count` characters at `at`, as far as the line reaches.
int FieldAt(std::string_view line, size_t at, size_t count)
{
    // substr throws when its start lies beyond the end of the string, so a line too short for the
    // field gives 0 instead.
    return at < line.size() ? LeadingInt(line.substr(at, count)) : 0;
}

} // namespace

// ---- The format

CBatchParser::CBatchParser(Sink recordSink, size_t maxValues)
    : sink(std::move(recordSink))
    , nMaxValues(maxValues)
{
}

// Reads at a fixed column of the line. In "File for Horse 12" the key fills characters 0 to 13,
// the space is 14 and the number starts at 15.
int CBatchParser::SubjectOf(std::string_view line)
{
    return FieldAt(line, kSubjectAt, std::string_view::npos);
}

COleDateTime CBatchParser::DateOf(std::string_view line)
{
    COleDateTime date;
    // Fixed columns after the five characters of "Date=": "Date=20240315" gives year 2024 from 5,
    // month 3 from 9 and day 15 from 11. A nonzero result means that these form no date.
    if (date.SetDate(FieldAt(line, 5, 4), FieldAt(line, 9, 2), FieldAt(line, 11, 2)) != 0)
        return COleDateTime(0.0);
    return date;
}

void CBatchParser::EndRecord()
{
    // A record that named no subject is dropped here. The sink gets a reference to the member that
    // is emptied below, so it must take what it needs during the call.
    if (bSubject && sink)
        sink(record);
    // The date carries over to the next record; nothing else does.
    bSubject = false;
    bValues = false;
    record.nSubject = 0;
    record.Intervals.clear();
    record.bTooLong = FALSE;
}

// The first key found in a line decides, and a line with a key is not read as a value. Only
// "[Params]" ends a record: a second subject line before it just replaces the number.
void CBatchParser::Feed(std::string_view line)
{
    if (Contains(line, kParamsKey)) {
        EndRecord();
    } else if (Contains(line, kSubjectKey)) {
        bSubject = true;
        record.nSubject = SubjectOf(line);
    } else if (Contains(line, kDateKey)) {
        record.Date = DateOf(line);
    } else if (Contains(line, kValuesKey)) {
        bValues = true;
        // A second "[HRData]" within one record discards the values read so far, together with the
        // too-long mark.
        record.Intervals.clear();
        record.bTooLong = FALSE;
    } else if (bValues) {
        const int32_t v = LeadingInt(line);
        if (v == 0)
            return;
        // Values past the limit are not kept, which bounds the memory a record takes; the mark
        // makes StoreRecord refuse it rather than store it cut short.
        if (record.Intervals.size() < nMaxValues)
            record.Intervals.push_back(v);
        else
            record.bTooLong = TRUE;
    }
}

void CBatchParser::Finish()
{
    EndRecord();
}

// ---- The import

CBatchImport::CBatchImport(CFFDbase& database, ResultHook resultHook)
    : db(database)
    , hook(std::move(resultHook))
{
}

// Stem "trialrun_03" and subject 12 give "trialru12". Files whose stems agree in these first
// characters therefore share the client of a subject number.
std::string CBatchImport::AliasOf(const std::string& stem, int subject)
{
    return CutChars(stem, kStemChars) + std::to_string(subject);
}

size_t CBatchImport::MaxValues() const
{
    if (!db.dbDVX || !db.dbDVX->IsOpen())
        return SIZE_MAX;
    const int64_t bytes = db.dbDVX->MaxBlobBytes() - CSqlDatabase::kRowOverheadBytes;
    // An interval counts as 4 bytes, so 4000 bytes of room take 1000 intervals. The test comes
    // before the cast because a negative number would turn into a huge size_t.
    return bytes > 0 ? static_cast<size_t>(bytes / 4) : 0;
}

BOOL CBatchImport::ListFiles(const std::string& folder, int protocol, std::vector<ImportRecordItem>& files)
{
    files.clear();
    ClearError();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<std::string> names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < kBatchExtension.size() || !name.ends_with(kBatchExtension))
            continue;
        // A separate error code: an entry whose type cannot be read is passed over without ending
        // the listing.
        std::error_code kind;
        if (it->is_regular_file(kind))
            names.push_back(name);
    }
    if (ec)
        return RaiseError("The folder " + folder + " could not be read: " + ec.message() + ".");
    // A directory is iterated in no specified order; sorting makes the order of import repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        files.push_back({ 0, protocol, 0, name.substr(0, name.size() - kBatchExtension.size()) });
    return TRUE;
}

int CBatchImport::FindOrAddClient(const std::string& stem, int subject)
{
    CClientRecord client;
    client.ClientId = AliasOf(stem, subject);
    client.FirstName = std::to_string(subject);
    client.LastName = CutChars(stem, kStemChars);
    // The file gives nothing of the subject but a number, so birthday, sex and marital are the
    // same fixed values for each client added here.
    client.Birthday = COleDateTime(1960, 7, 7, 0, 0, 0);
    client.Sex = 0;
    client.Marital = 0;
    // The client of the subject's alias, whatever its other fields hold.
    std::vector<IdTextItem> found;
    if (db.FindSameClients(found, client) && !found.empty())
        return found.front().id;
    return db.AddClient(0, &client);
}

BOOL CBatchImport::SaveRecord(
    int client, int& session, int protocol, const std::vector<int32_t>& intervals, const COleDateTime& date)
{
    if (client == 0 || protocol == 0 || intervals.empty())
        return TRUE;
    CSessionRecord added;
    if (!AddImportSession(db, client, protocol, &added, date))
        return FALSE;
    CTrialData trial;
    trial.nTrial = 0;
    trial.nSessionKey = added.SessionRecID;
    trial.Start = date;
    trial.Ibi.SetSize(0, static_cast<int>(intervals.size()));
    float sum = 0.0f;
    for (int32_t v : intervals) {
        trial.Ibi.Add(static_cast<float>(v));
        sum += static_cast<float>(v);
    }
    // Milliseconds to seconds: intervals of 800, 750 and 850 add up to 2400 and give 2.4.
    trial.fDuration = sum * 0.001f;
    if (!db.AddPrimaryData(client, added.SessionRecID, protocol, &trial, FALSE, RowState))
        return FALSE;
    // Set only after both rows are written. StoreRecord takes a session still 0 as a record that
    // had nothing to store.
    session = added.SessionRecID;
    return TRUE;
}

BOOL CBatchImport::StoreRecord(const std::string& path, const ImportRecordItem& file, const BatchRecord& record,
    std::vector<ImportRecordItem>& stored)
{
    const std::string subject = std::to_string(record.nSubject);
    if (record.bTooLong)
        return RaiseError("The record of subject " + subject + " in the file " + path
            + " holds more intervals than the database can store as one trial. The import ended there.");
    int client = 0;
    int session = 0;
    BOOL written = FALSE;
    std::string reason;
    {
        // The block ends the transaction before any error is raised. Its message is copied to
        // `reason` while it still exists, and Commit is reached only when client, session and
        // trial all succeeded.
        CSessionSaveTransaction transaction(db, nullptr);
        if (transaction.Started()) {
            client = FindOrAddClient(file.strStem, record.nSubject);
            written = client != 0 && SaveRecord(client, session, file.ProtocolRecID, record.Intervals, record.Date)
                && transaction.Commit();
        }
        reason = transaction.Error();
    }
    if (!written)
        return RaiseError("The record of subject " + subject + " in the file " + path
            + " could not be stored. The import ended there; the records before it are stored."
            + (reason.empty() ? std::string() : "\n\n" + reason));
    if (session != 0)
        stored.push_back({ client, file.ProtocolRecID, session, file.strStem });
    return TRUE;
}

BOOL CBatchImport::ImportFile(const std::string& folder, const ImportRecordItem& file)
{
    ClearError();
    notices.clear();
    const std::string path = (fs::path(folder) / (file.strStem + std::string(kBatchExtension))).string();
    CIntListFile reader(path);
    if (!reader.IsOpen())
        return RaiseError("The file " + path + " could not be opened: " + reader.Error() + ".");
    return ImportFrom(reader, file);
}

BOOL CBatchImport::ImportFile(std::istream& in, const std::string& path, const ImportRecordItem& file)
{
    ClearError();
    notices.clear();
    CIntListFile reader(in, path);
    return ImportFrom(reader, file);
}

BOOL CBatchImport::ImportFrom(CIntListFile& reader, const ImportRecordItem& file)
{
    std::string noMemory;
    const BOOL imported = NoMemory::Run([&] { return ImportRecords(reader, file); }, FALSE, noMemory);
    // An empty text means that no allocation failed, so the result and any error already raised
    // stand as they are.
    if (noMemory.empty())
        return imported;
    return RaiseError("The file " + reader.GetFileName() + " could not be imported to its end: " + noMemory
        + " The import ended there; the records before it are stored.");
}

BOOL CBatchImport::ImportRecords(CIntListFile& reader, const ImportRecordItem& file)
{
    const std::string& path = reader.GetFileName();
    std::vector<ImportRecordItem> stored;
    BOOL ok = TRUE;
    size_t records = 0;
    CBatchParser parser(
        [&](const BatchRecord& record) {
            // Counts each record that named a subject, even one without intervals, so that the
            // notices below can tell a file without records from one whose records were empty.
            ++records;
            if (ok)
                ok = StoreRecord(path, file, record, stored);
        },
        MaxValues());
    std::string line;
    bool text = true;
    while (ok && reader.ReadString(line)) {
        // Past a line that is not text the rest is not read: no record of such a file is
        // more than chance.
        text = CIntListFile::IsTextLine(line);
        if (!text)
            break;
        parser.Feed(line);
    }
    if (!ok)
        return FALSE;
    // A record cut off by a read error is not stored.
    if (reader.HasError())
        return RaiseError("File ERROR: " + path + "\n\n" + reader.Error()
            + ". The import ended there; the records before it are stored.");
    // Ends the last record, which no "[Params]" follows. It may store that record and fail, hence
    // the second test of `ok`. After a line that is not text, the record in progress is dropped.
    if (text)
        parser.Finish();
    if (!ok)
        return FALSE;
    const std::string nothing = " Nothing of it was imported.";
    if (!text)
        notices.push_back("The file " + path + " is not a text file: its line " + std::to_string(reader.LineNumber())
            + " holds characters no text holds."
            + (stored.empty() ? nothing : " Only its records before that line are stored."));
    else if (records == 0)
        notices.push_back("The file " + path + " holds no record: no line names a subject (\""
            + std::string(CBatchParser::kSubjectKey) + "\")." + nothing);
    else if (stored.empty())
        notices.push_back("The file " + path + " holds no record with intervals (lines after \""
            + std::string(CBatchParser::kValuesKey) + "\")." + nothing);
    // Only a file with records stored has results.
    if (hook && !stored.empty())
        hook(stored);
    // A file that is not text, or brought nothing, still counts as success, so ImportFiles goes on
    // to the next one.
    return TRUE;
}

BOOL CBatchImport::ImportFiles(
    const std::string& folder, const std::vector<ImportRecordItem>& files, IProgress& progress)
{
    progress.SetRange(static_cast<int>(files.size()));
    std::vector<std::string> told;
    BOOL ok = TRUE;
    for (const ImportRecordItem& file : files) {
        progress.SetText(file.strStem + std::string(kBatchExtension));
        ok = ImportFile(folder, file);
        // Gathered before the result is tested, so the notices of a failed file are kept too; the
        // next ImportFile would clear them.
        told.insert(told.end(), notices.begin(), notices.end());
        if (!ok)
            break;
        progress.Step();
    }
    notices = std::move(told);
    return ok;
}
