#pragma once
// The batch import: every batch text file of one folder becomes stored sessions. A file
// holds records, each naming a subject by number, a date and a list of beat-to-beat
// intervals; each record becomes a session of the chosen protocol for the subject's
// client (found by alias, or added), with the intervals as its first trial.
#include "context/Records.h"
#include "exchange/FormatError.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

class CFFDbase;
class CIntListFile;
class IProgress;

// One batch file of the folder, and later one stored record of a file.
struct ImportRecordItem {
    int ClientRecID = 0;
    int ProtocolRecID = 0;
    int SessionRecID = 0;
    std::string strStem; // the file's name without ".txt"
};

// One record of a batch file.
struct BatchRecord {
    int nSubject = 0;
    COleDateTime Date;              // the zero date (30 December 1899) until a "Date=" line
    std::vector<int32_t> Intervals; // ms, in file order, no zeros
    BOOL bTooLong = FALSE;          // held more values than the parser keeps
};

// The batch format, line by line: "[Params]" ends a record and starts the next, "File for
// Horse" names its subject, "Date=" dates it (and the records after it), "[HRData]"
// starts its values; the end of the file ends the last record. Records that name a
// subject go to the sink as they end.
class CBatchParser {
public:
    using Sink = std::function<void(const BatchRecord&)>;
    // A record keeps at most `maxValues` values; one with more is marked too long.
    explicit CBatchParser(Sink sink, size_t maxValues = SIZE_MAX);

    void Feed(std::string_view line);
    void Finish();

    static constexpr std::string_view kParamsKey = "[Params]";
    static constexpr std::string_view kSubjectKey = "File for Horse";
    static constexpr std::string_view kDateKey = "Date=";
    static constexpr std::string_view kValuesKey = "[HRData]";
    // Where the subject number starts: one character after the key.
    static constexpr size_t kSubjectAt = 15;

    // The subject number of a "File for Horse" line; the date of a "Date=" line, the zero
    // date when its fields form no date. Fields are read inside the line only.
    static int SubjectOf(std::string_view line);
    static COleDateTime DateOf(std::string_view line);

private:
    void EndRecord();

    Sink sink;
    size_t nMaxValues;
    BatchRecord record;
    bool bSubject = false;
    bool bValues = false;
};

class CBatchImport : public CFormatError {
public:
    // What is done with the records of one file once it has been read and stored (the
    // results step): the stored records in file order, each with its stem and protocol.
    using ResultHook = std::function<void(const std::vector<ImportRecordItem>& stored)>;

    explicit CBatchImport(CFFDbase& database, ResultHook hook = {});

    // The batch files of the folder: the regular files directly in it whose names end in
    // ".txt" (case as written), by name, each as {0, protocol, 0, stem}. FALSE (Error())
    // when the folder cannot be read.
    BOOL ListFiles(const std::string& folder, int protocol, std::vector<ImportRecordItem>& files);

    // The client of a subject: the one whose alias is the stem's first 7 characters and the
    // number (IsSameClient), added when there is none. 0 when it could not be read or added.
    int FindOrAddClient(const std::string& stem, int subject);
    // One record as a session of the client and protocol, dated by the record, with the
    // intervals as its first trial. Without client, protocol or intervals nothing happens
    // (TRUE, session untouched); FALSE when a write failed. Runs inside the caller's
    // transaction.
    BOOL SaveRecord(
        int client, int& session, int protocol, const std::vector<int32_t>& intervals, const COleDateTime& date);
    // Reads the file of the item in the folder and stores its records, each in a
    // transaction of its own; then the hook gets the stored ones, when there are any.
    // FALSE (Error()) when the file could not be read or a record could not be stored:
    // the records before stay. A file that is not text from some line on is read up to
    // that line; one that is not text or from which nothing was stored is named in
    // Notices() with the reason.
    BOOL ImportFile(const std::string& folder, const ImportRecordItem& file);
    // The same of a batch file read from the stream; `path` names it in messages.
    BOOL ImportFile(std::istream& in, const std::string& path, const ImportRecordItem& file);
    // Every file in order, one progress step each; FALSE at the first file that failed.
    // Notices() then holds those of every file read.
    BOOL ImportFiles(const std::string& folder, const std::vector<ImportRecordItem>& files, IProgress& progress);

    // Of the last ImportFile or ImportFiles: each file that is not text or brought
    // nothing, in a sentence that names it and says why (nothing has been shown).
    const std::vector<std::string>& Notices() const { return notices; }
    // The most intervals one record may hold: its trial row must fit the database.
    size_t MaxValues() const;

    // The alias of a subject's client.
    static std::string AliasOf(const std::string& stem, int subject);

    // The update intervals in force, the application's when the caller sets them: the
    // trial rows are written with them.
    TrialRowState RowState;

private:
    BOOL StoreRecord(const std::string& path, const ImportRecordItem& file, const BatchRecord& record,
        std::vector<ImportRecordItem>& stored);
    // ImportRecords() with a failed allocation as its failure.
    BOOL ImportFrom(CIntListFile& reader, const ImportRecordItem& file);
    BOOL ImportRecords(CIntListFile& reader, const ImportRecordItem& file);

    CFFDbase& db;
    ResultHook hook;
    std::vector<std::string> notices;
};
