#pragma once
// Transfer between database pairs: chosen sessions of one client and protocol copied,
// with what they need, from the program's pair (the main database and its ECG database)
// into another pair, or from another pair into the program's. The receiving database
// finds the client by its alias (IsSameClient) and the protocol by name, and gets them
// when it has none;
// then the session row, its trial rows and its raw records follow. Each session goes in
// as one transaction over the receiving pair: whole, or nothing of it.
#include "analysis/TrialData.h"
#include "context/Records.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "exchange/FormatError.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDatabaseJob;
class CExportFile;
class IProgress;

class CExportMDB : public CFormatError {
public:
    // `current`, `currentEcg`: the program's pair (no ECG database: no raw records);
    // `path`: the other main database, which may also be set later.
    CExportMDB(CFFDbase& current, CECGDatabase* currentEcg, const std::string& path = {});
    ~CExportMDB();
    CExportMDB(const CExportMDB&) = delete;
    CExportMDB& operator=(const CExportMDB&) = delete;

    void SetPath(const std::string& path) { strPath = path; }
    // Export and Import step it once a session and stop at its Cancel before the next
    // one (FALSE, Error() "Cancelled."); none: they run to their end.
    void SetProgress(IProgress* progress) { pProgress = progress; }
    // Told of each session left out because the receiving database has it, as the copy
    // reaches it (the windows show kDuplicateText); none: only counted.
    void SetDuplicateSink(std::function<void()> sink) { onDuplicate = std::move(sink); }
    const std::string& GetPath() const { return strPath; }
    // The ECG database that goes with another main database, in the same folder: in its
    // file name, the first ".mdb" (case as written) and what follows become "ecg.mdb". A
    // name without ".mdb" keeps its table ECG in the main file itself.
    static std::string EcgPathFor(const std::string& mainPath);

    // Opens the other main database; with `create` a missing one is made with the whole
    // schema (its ECG file comes with the first raw record), without it nothing is ever
    // made and that pair's ECG file is only read. Its pair is shared while it is open (that
    // installation's program cannot compact or restore it meanwhile), and only an ECG file
    // of its pair mark is used. FALSE: Error() says why, OpenFailureText() is what the
    // user is told.
    BOOL OpenTarget(BOOL create = TRUE);
    // "Unable to open or create database!" with the reason OpenTarget failed.
    std::string OpenFailureText() const;

    // Copies the sessions of the client and protocol, in list order, from the program's
    // pair to the other (Export) or from the other to the program's (Import; the ids are
    // the other database's). A session that the receiving database has already (same
    // client, protocol name and Date Created) is left out, told to the duplicate sink and
    // counted in Duplicates(), and the copy goes on with the next. So does it past a
    // session that could not be stored: nothing of that one is there, and it is listed in
    // NotCopied(); past one that can no longer be read (removed or moved since it was
    // listed: RowGone::kSession); and past one the memory ran out for ("Unable to allocate
    // memory!"); each of those is listed in NotStored(). FALSE: a session was not stored
    // (Error() says which was the first and why), the client or the protocol could not be
    // read, or the copy stopped at the Cancel (Cancelled()). Within `job`, a database job of
    // the program's facade (refused, and said, when it does not cover it).
    BOOL Export(const CDatabaseJob& job, int client, int protocol, const std::vector<int32_t>& sessions);
    BOOL Import(const CDatabaseJob& job, int client, int protocol, const std::vector<int32_t>& sessions);
    // The session held (Client, Protocol, Session, Answers, Trials) into the other pair or
    // into the program's; the keys are the source's, for its raw records.
    BOOL CopySessionTo(int client, int protocol, int session);
    BOOL CopySessionFrom(int client, int protocol, int session);

    // The sessions the last Export or Import added.
    int Copied() const { return nCopied; }
    // The Date Created of each session the last Export or Import could not store, in the
    // order they came.
    const std::vector<COleDateTime>& NotCopied() const { return notCopied; }
    // The id of each session of the list the last Export or Import did not store (but for
    // those the receiving database had), read or not, in list order.
    const std::vector<int32_t>& NotStored() const { return notStored; }
    // The last Export or Import stopped at the progress's Cancel.
    bool Cancelled() const { return bCancelled; }
    // The sessions left out since the last Export or Import began, because the receiving
    // database has them; the user is told kDuplicateText for each as the copy reaches it.
    int Duplicates() const { return nDuplicates; }
    static constexpr const char* kDuplicateText = "Such session already exists in target database!";

    CFFDbase Database;        // the other main database
    CECGDatabase EcgDatabase; // the other ECG database
    std::string strPath;
    CClientRecord Client;
    CProtocolRecord Protocol;
    CSessionRecord Session;
    QuestionnaireData Answers; // the session's questionnaire answers, none when it has none
    std::vector<CTrialData> Trials;
    // The update intervals in force, the application's when the caller sets them: the rows
    // read change them as a load does, and a row written for a record without its own
    // gets them.
    TrialRowState RowState;

private:
    struct Pair {
        CFFDbase& db;
        CECGDatabase* ecg;
    };
    Pair Current() { return { dbCurrent, pCurrentEcg }; }
    Pair Other() { return { Database, &EcgDatabase }; }
    BOOL OpenTargetPair(BOOL create);
    BOOL CopyAll(
        const CDatabaseJob& job, Pair from, Pair to, int client, int protocol, const std::vector<int32_t>& sessions);
    BOOL CopyAllOrNoMemory(const CDatabaseJob& job, Pair from, Pair to, int client, int protocol,
        const std::vector<int32_t>& sessions);
    BOOL CopySession(Pair from, Pair to, int client, int protocol, int session);

    CFFDbase& dbCurrent;
    CECGDatabase* pCurrentEcg;
    IProgress* pProgress = nullptr;
    std::function<void()> onDuplicate;
    int nCopied = 0;
    int nDuplicates = 0;
    std::vector<COleDateTime> notCopied;
    std::vector<int32_t> notStored;
    bool bCancelled = false;
};

// What StoreFileSessions did.
struct FileSessionsStored {
    int stored = 0;     // sessions stored whole, on the disk
    int duplicates = 0; // passed over: their start is there already
    bool cancelled = false;
    // The sessions that could not be stored, each left out whole with its raw records (as
    // indexes of the positions handed in, ascending), and why the first of them met could
    // not; both empty when none was.
    std::vector<size_t> failed;
    std::string reason;
};

// Get from an export file, within `job` (a database job of the program's facade, which it
// claims meanwhile: what the window's events run keeps off the connection): the file's
// sessions at `positions`, one after another, each with
// its trial rows and raw records (matched by the file's session id, read again from the
// companion one at a time, CExportEcgRecords) into the program's database under the client
// and protocol, whole or not at all. They are stored in the order their raw records lie in
// the companion, which is then read once from its start (a session without raw records
// keeps its place after the one chosen before it; of sessions of one start, the one chosen
// first is stored first). Where the raw records of the sessions lie among each other's, the
// companion is read through once before the first session is stored, each session's
// records gathered in a temporary of the working folder (CExportEcgRecords::Gather), and
// they are stored from there (when the disk has no room for it, the companion is read again
// from its start for a session whose records begin behind those read).
// A session whose start is among `there` (the sessions of that client and protocol) is
// passed over and `duplicate` called; a session stored joins `there`. The sessions stored within a tenth of a second
// or so share one transaction over the main database and `ecg` (needed only when a
// session has raw records), committed before `duplicate` is called and at the end; its
// wait for the disk runs apart through `progress`. The progress's position counts the
// sessions dealt with up to the last commit and `outcome.stored` those stored, so that
// what they tell is on the disk whatever comes next. Cancel (asked before each session,
// each trial row and raw record) stops: the session in hand is not kept, those before it
// are. A session that cannot be stored is left out and the others go on; when the commit
// of a transaction of several fails, they are taken again one to a transaction, so that
// only those that fail alone are left out (`outcome` lists them with the first reason;
// nothing has been shown). So is a session whose raw records are no longer those the read
// found (the companion changed since), and one for which the memory runs out (when it runs
// out outside a session, every session from the last commit on). The session rows hold no questionnaire answers; a trial row
// gets the update intervals in force of `rows` (an export file carries none). TRUE: every
// session stored or passed over.
BOOL StoreFileSessions(const CDatabaseJob& job, CECGDatabase* ecg, const CExportFile& file,
    const std::vector<size_t>& positions, int client, int protocol, const TrialRowState& rows,
    std::vector<CSessionRecord>& there, IProgress& progress, const std::function<void()>& duplicate,
    FileSessionsStored& outcome);
