#pragma once
// Export files: one client's chosen sessions of one protocol, carried from one
// installation to another. The export file (".exp") holds the client, the protocol with
// its trial definitions and every session with its trials and their series; its
// companion (the name with "ecg.ex_" in place of ".exp") holds the raw records of those
// trials. Both are packed files. Writer and reader are the two halves of one class; the
// layout is what both agree on, little-endian, texts in Windows-1252.
#include "analysis/TrialData.h"
#include "context/Records.h"
#include "database/EcgTypes.h"
#include "exchange/FormatError.h"
#include "exchange/ZelZip.h"
#include "platform/BinaryIO.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <QLocale>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Files {
class TempFile;
}

class CECGDatabase;
class CFFDbase;
class IProgress;

// The birthday as an export file holds it: the locale's short date with the year in four
// digits (a two-digit year would come back a century off); empty for a date that is not
// valid.
std::string ExportBirthdayText(const COleDateTime& date, const QLocale& locale = QLocale::system());
// That form, else yyyy-MM-dd, else the locale's short form (files of older writers); a
// date marked invalid when none reads.
COleDateTime ExportBirthdayFromText(const std::string& text, const QLocale& locale = QLocale::system());

// The header image: the client, the protocol and the counts that follow.
struct ExportHeader {
    static constexpr size_t kSize = 2516;
    static constexpr size_t kTextWidth = 20;
    static constexpr size_t kProtocolTextWidth = 80;

    Bytes image = Bytes(kSize, 0);
};

// The head of one session block.
struct ExportSessionRecord {
    static constexpr size_t kSize = 28;

    int32_t nTrials = 0; // T: trial records that follow
    int32_t SessionRecID = 0;
    int32_t ClientRecID = 0;
    int32_t ProtocolRecID = 0;
    COleDateTime DateCreated;
};

// One trial of a session block; its values lie in the value pool.
struct ExportTrialRecord {
    static constexpr size_t kSize = 44;

    COleDateTime Start;
    float fDuration = 0.0f;
    int32_t nTrial = 0;
    int32_t nSessionKey = 0; // written as 0
    int32_t nIbi = 0;
    int32_t nGsr = 0;
    int32_t nTmp = 0;
    int32_t nResults = 0;
    int32_t nFirstValue = 0; // index of the trial's first value in the pool
};

// One session as read from a file.
struct ExportSessionEntry {
    ExportSessionRecord Record;
    std::vector<ExportTrialRecord> TrialRecords;
    std::vector<CTrialData> Trials;
};

// What a read found in the companion of the raw records of one session of the file (by
// its SessionRecID). Their samples are not kept: CExportEcgRecords reads them again.
struct ExportEcgOfSession {
    uint32_t nRecords = 0; // raw records with samples
    int32_t nLowestTrial = 0; // the trial indexes they are of
    int32_t nHighestTrial = 0;
    uint64_t nSamples = 0; // their samples in all
    // The first and the last of them among the companion's raw records with samples, from 0.
    uint64_t nFirst = 0;
    uint64_t nLast = 0;
    // The check of their blocks' bytes, heads and samples, in the companion's order (each
    // block's CRC, chained).
    uint32_t nCrc = 0;
};

class CExportFile;

// Why the session at `position` of a file read cannot be stored under a protocol of
// `trialCount` trials: a value no recording or import holds (an interval or a duration
// that is not a finite number, a trial without one positive interval, a series value that
// is not finite) or a trial index, of a trial or a raw record, outside the protocol. In a
// few words; empty when it can be stored.
std::string ExportSessionFault(const CExportFile& file, size_t position, size_t trialCount);

class CExportFile : public CFormatError {
public:
    // The writer reads from the database pair given; the reader needs none.
    explicit CExportFile(CFFDbase* database = nullptr, CECGDatabase* ecgDatabase = nullptr);
    virtual ~CExportFile();
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    // Writes the export file at `path` for the client, the protocol and the sessions (in
    // that order), and its companion when any of their trials has a raw record (an older
    // companion goes when none has). TRUE only once both are in place; then the four name
    // strings are set. FALSE: Error() says why, and the files at the two paths are as they
    // were. The two go in place together (exchange/FileSwap) under the plan PutPlan(),
    // which a kill leaves for the next start. The progress steps once a session and once
    // a file packed; its Cancel ends the job with nothing written (Error() "Cancelled.").
    BOOL Write(int client, int protocol, const std::vector<int32_t>& sessions, const std::string& path,
        IProgress* progress = nullptr);
    // The same into streams: the packed export file into `out`, its companion into
    // `ecgOut` when there is one (when `name`, the export file's name in messages, has a
    // companion name and a trial a raw record). TRUE sets strFileName, and
    // strEcgFileName when the companion was written; what the streams hold after a
    // failure is the caller's to throw away.
    BOOL Write(int client, int protocol, const std::vector<int32_t>& sessions, std::ostream& out, std::ostream& ecgOut,
        const std::string& name, IProgress* progress = nullptr);
    // Writes only the companion of `path` (an older one is removed when there is nothing
    // to write). FALSE: Error() says why.
    BOOL WriteEcg(int client, int protocol, const std::vector<int32_t>& sessions, std::string path,
        IProgress* progress = nullptr);
    // Reads the export file at `path` whole, then its companion through (ReadEcg: which
    // sessions and trials have raw records, no sample kept; it is unpacked on a thread of
    // its own a few pieces ahead of the parse). FALSE (and an empty object)
    // when the file cannot be unpacked or any part of it is not what its counts say, or
    // when the memory runs out. Its texts are read without control characters. The
    // progress follows the unpacking and its Cancel, heard through the whole read, ends it
    // with an empty object (Error() "Cancelled."). The read touches no database: it may
    // run apart.
    BOOL Read(const std::string& path, IProgress* progress = nullptr);
    // The same from streams: the packed export file from `in`, its companion from `ecgIn`
    // (none: nullptr); `name`, the export file's name, stands for them in messages.
    BOOL Read(std::istream& in, std::istream* ecgIn, const std::string& name, IProgress* progress = nullptr);
    // What the companion of `path` holds of raw records (EcgOf); none when there is no
    // companion, when it is damaged (in a file without the mark: those before the damage),
    // when it is not the companion written with the file read last (its mark in the header
    // differs, or, in a file without the mark, it holds a record of a session the file does
    // not have), or when a record is larger than nLargestRecordBytes: EcgNotice() then says
    // so; and it says why a companion the file says was written with it cannot be opened
    // (missing, no file, not readable). The companion is read through; no sample is kept.
    void ReadEcg(const std::string& path);

    // The plan of the swap that puts an export file and its companion in place, in the
    // working folder.
    static std::string PutPlan(const std::string& workingFolder);
    // After a successful write: the sessions the export file holds, in order (a session
    // that could no longer be read is not among them).
    const std::vector<int32_t>& WrittenSessions() const { return writtenSessions; }

    // The path rule of the exchange dialogs, on the file name only: a name without a dot
    // gets the extension (".exp"; none: unchanged), a final dot becomes the extension, a
    // name with one dot stays, and a name with two or more is cut before the second.
    static std::string AddExtension(const std::string& path, const std::string& extension = {});
    // The companion of an export path: the file name up to its first ".exp" (case as
    // written) followed by "ecg.ex_", in the same folder; empty when the name has none.
    static std::string CompanionPath(const std::string& exportPath);

    // The client as an export file carries it: each text in Windows-1252, cut to its
    // field, without control characters.
    static CClientRecord AsCarried(const CClientRecord& client);

    // After a read: why the companion beside the file was left out, for the user; empty
    // when it was read or there was none.
    const std::string& EcgNotice() const { return strEcgNotice; }
    // After a read: the companion its raw records are in (empty: none, or it was read from
    // a stream), the raw records of a session (none: null), and all of them.
    const std::string& EcgPath() const { return strEcgPath; }
    const ExportEcgOfSession* EcgOfSession(int32_t session) const;
    size_t EcgRecordCount() const;

    // A raw record has room for this many bytes of samples in a row of the database it goes
    // to: its engine's largest row, less the row's other columns.
    static uint64_t LargestRecordBytes(int64_t maxBlobBytes);

    CZelZip Zip;
    CClientRecord Client;
    CProtocolRecord Protocol;
    std::vector<CTrialData> Trials; // the trials of the session being written
    std::vector<ExportSessionEntry> Sessions;
    ExportHeader Header;
    ExportSessionRecord SessionRecord; // the session being written
    // The update intervals in force, the application's when the caller sets them: the
    // rows a write reads change them as a load does.
    TrialRowState RowState;
    // The raw records a read found in the companion, by the SessionRecID of their session.
    std::unordered_map<int32_t, ExportEcgOfSession> EcgOf;
    // The largest raw record a read takes, in bytes (LargestRecordBytes of the database the
    // sessions go to); a companion that claims a larger one is left out.
    uint64_t nLargestRecordBytes = LargestRecordBytes(kEngineLargestRow);
    // The engine's largest row as it is built (SQLite's SQLITE_MAX_LENGTH).
    static constexpr int64_t kEngineLargestRow = 1000000000;
    // Set by a successful write: the companion's name and path (empty without one), the
    // export file's name and path.
    std::string strEcgFileName;
    std::string strEcgFilePath;
    std::string strFileName;
    std::string strFilePath;

private:
    class ImageFile;
    void Clear();
    // TRUE (Error() "Cancelled.") when the progress asks the job to stop.
    BOOL Stopped(IProgress* progress);
    // The uncompressed images into the files given; FALSE (Error() set) on a failure.
    // `written`: the sessions the export file holds.
    BOOL WriteImage(int client, int protocol, const std::vector<int32_t>& sessions, ImageFile& image,
        std::vector<int32_t>& written, IProgress* progress);
    BOOL WriteEcgImage(int client, int protocol, const std::vector<int32_t>& sessions, ImageFile& image, int& blocks,
        IProgress* progress);
    // The image packed into `out`, which `name` stands for in messages; the packing runs
    // apart (IProgress::RunApart) when there is a progress.
    BOOL PackInto(const std::string& image, std::ostream& out, const std::string& name, IProgress* progress);
    // The stream form's write through its temporaries of the images, which it removes after.
    BOOL WriteVia(int client, int protocol, const std::vector<int32_t>& sessions, std::ostream& out,
        std::ostream& ecgOut, const std::string& name, IProgress* progress, Files::TempFile& imageTemp,
        Files::TempFile& ecgTemp);
    // Its Cancel ends the read (FALSE, Error() "Cancelled.").
    BOOL ReadImage(ImageFile& image, IProgress* progress);
    // Unpacks the export file into the temporary (of the working folder), at most what the
    // packed size can hold and the folder's free space; the unpacking stops as soon as the
    // header is in when that names no client, no protocol and no session.
    BOOL UnpackToTemp(std::istream& in, const std::string& name, Files::TempFile& temp, IProgress* progress);
    // What the companion read from `in`, of the export file `path`, holds of raw records,
    // parsed as it unpacks (nothing of it is written to the disk, no sample kept); its
    // Cancel leaves them out (the caller ends the read). FALSE (Error() says why) only when
    // the memory runs out: a sound companion is then not to be left out.
    BOOL ReadEcgFrom(std::istream& in, const std::string& companion, const std::string& path, IProgress* progress);
    // What the user is told of the companion of the file `path` read last that did not
    // open (`why`): empty unless the file's header says raw records were written with it.
    std::string CompanionNotOpened(const std::string& companion, const std::string& path, const std::string& why) const;
    friend class CExportEcgRecords;

    CFFDbase* pDatabase;
    CECGDatabase* pEcgDatabase;
    // The range of the write's progress.
    int nSteps = 0;
    std::string strEcgNotice;
    std::string strEcgPath;
    std::vector<int32_t> writtenSessions;
};

// The raw records of the companion of a file read (CExportFile::Read), read again one at a
// time: a record's samples are held while they are handed on, then let go. What the read
// found vouches for them: a session whose raw records are no longer those the read took
// (the companion changed or was replaced since) gives nothing to keep. The companion is
// unpacked on a thread of its own a few pieces ahead of the records handed on. Sessions
// whose records lie among each other's are gathered first (Gather), so that the companion
// is read once whatever its order.
class CExportEcgRecords : public CFormatError {
public:
    // The companion the read found (CExportFile::EcgPath).
    explicit CExportEcgRecords(const CExportFile& file);
    // The companion as a stream, from where it stands now (read from there again when a
    // session's records lie behind those read last).
    CExportEcgRecords(const CExportFile& file, std::istream& companion);
    ~CExportEcgRecords();
    CExportEcgRecords(const CExportEcgRecords&) = delete;
    CExportEcgRecords& operator=(const CExportEcgRecords&) = delete;

    // A raw record's trial index and samples, valid while the call lasts; FALSE: stop.
    using Take = std::function<BOOL(int32_t trial, const EcgSampleArray& samples)>;
    // Hands each raw record of the session (by SessionRecID) to `take`, in the companion's
    // order. TRUE once every one was handed on and they were the records the read took (a
    // session without raw records: at once). FALSE: `take` stopped
    // (Error() empty), the progress asked to stop (Error() "Cancelled."; asked as the read
    // passes over other records), or the companion cannot be read again or no longer holds
    // what the read found (Error() says so); what `take` was handed of the session is then
    // not to be kept.
    BOOL ReadSession(int32_t session, const Take& take, IProgress* progress = nullptr);

    // When the raw records of these sessions (by SessionRecID, in the order they are to be
    // read) lie among each other's in the companion, reads the companion through once now
    // (through the progress's RunApart, which hears its Cancel and shows nothing) into a
    // temporary of the working folder, nameless while it is used, that holds each
    // session's records together; ReadSession then takes them from there, in any order and
    // as often as asked. Otherwise, or when the disk has no room for them, nothing is kept
    // and ReadSession reads the companion again as it must. FALSE only when the progress
    // asked to stop (Error() "Cancelled."). A companion that can no longer be read through
    // fails the sessions it did not give whole, as ReadSession would. The temporary goes
    // with Release, or with the object.
    BOOL Gather(const std::vector<int32_t>& sessions, IProgress* progress = nullptr);
    // The temporary let go now, its wait for the disk through the progress's RunApart; the
    // sessions gathered are read from the companion again from then on.
    void Release(IProgress* progress);

private:
    struct Pass;
    struct Gathered;
    // From the companion's start again; FALSE (Error() set) when it cannot be opened.
    BOOL Restart();
    // Gather's reading through, on whatever thread RunApart gives it; FALSE at the Cancel,
    // `had` false when the temporary could not take them.
    BOOL GatherThrough(Gathered& into, IProgress* progress, bool& had);
    // ReadSession of a session gathered.
    BOOL ReadGathered(int32_t session, const ExportEcgOfSession& of, const Take& take, IProgress* progress);

    const CExportFile& file;
    std::istream* pStream = nullptr;
    std::istream::pos_type streamStart;
    std::unique_ptr<Pass> pass;
    std::unique_ptr<Gathered> gathered;
    // Why the companion cannot give any more (it changed, or cannot be read again).
    std::string strFailure;
};
