#pragma once
// The ECG table of the ECG database: one raw record (a packed array of samples) per
// trial, found by the keys of the main database. Built on a connection for one
// operation at a time.
#include "database/ComSet.h"
#include "database/EcgTypes.h"

#include <initializer_list>
#include <string>
#include <vector>

struct CSessionRecord;

class CECGSet : public CComSet {
public:
    // `schema`: the name under which the ECG file is attached to the connection (empty:
    // the connection is the ECG file's own).
    explicit CECGSet(CSqlDatabase* database, const std::string& schema = {});
    ~CECGSet() override;

    // The key of the first row of the trial, 0 when none or when it could not be read
    // (`failed` tells which; the failure is shown).
    int FindTrialECG(int client, int protocol, int session, int trial, bool* failed = nullptr);
    // Adds the trial's row or rewrites the first one there is; the row's key, 0 when
    // nothing was written.
    int SaveTrialECG(int client, int protocol, int session, int trial, const EcgSampleArray& samples);
    // Appends {ECGID, SessionRecID, TrialNmb} of the rows of that client and protocol, by key.
    void GetTrialIds(int client, int protocol, std::vector<EcgTrialRef>& list);
    // The four keys of the row; FALSE (and info untouched) when there is none.
    BOOL GetInfo(int id, EcgInfo& info);
    // The samples of the row; empty when there is none.
    BOOL GetSamplesById(int id, EcgSampleArray& samples);
    // Rewrites the samples of an existing row; FALSE when there is none.
    BOOL UpdateSamplesById(int id, const EcgSampleArray& samples);
    // The number of rows deleted.
    int DeleteById(int id);
    int DeleteBySession(int session);
    int DeleteByClient(int client);
    int DeleteByProtocol(int protocol);
    // The rows of the old session whose trial also has a row of the replacing one; the
    // number deleted, -1 when the engine failed.
    int DeleteReplaced(const CSessionRecord& old, const CSessionRecord& replacement);
    // The rows of the old session get the keys of the replacing one; the number moved, -1
    // when the engine failed.
    int MoveToReplacement(const CSessionRecord& old, const CSessionRecord& replacement);
    // The rows of that client's session get the new client and protocol; the number
    // moved, -1 when the engine failed.
    int MoveSession(int client, int session, int newClient, int newProtocol);
    BOOL HasSession(int session);
    int GetRowCount();
    // Appends the key of every row.
    void GetAllIds(std::vector<int>& ids);
    // Appends the client, protocol and session ids that occur, each once, in the order
    // in which they first occur.
    void GetDistinctIds(std::vector<int>& clients, std::vector<int>& protocols, std::vector<int>& sessions);

    // 12 bytes per sample into the column; the three reserved bytes are 0.
    static void SetSamples(const EcgSampleArray& samples, BinaryField& column);
    // One sample per whole 12 bytes; trailing bytes are ignored.
    static void GetSamples(EcgSampleArray& samples, const BinaryField& column);

    LongField ECGID;
    LongField ClientRecID;
    LongField SessionRecID;
    LongField ProtocolRecID;
    LongField TrialNmb;
    DateField DateCreated;
    DateField DateUpdated;
    BinaryField ECG;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;

private:
    // A statement on the table (its name stands for "$T"), with the values bound; an
    // empty statement after a failure, which has been shown.
    CSqlStatement Statement(const std::string& sql, std::initializer_list<int64_t> values);
    // Walks the rows of a statement; an engine error is shown and ends the walk.
    template <typename F> void ForEachRow(CSqlStatement& s, F&& row);
    int DeleteWhere(const char* column, int id);
    // Runs a statement that writes; the rows it changed, -1 when it failed (shown).
    int RowsChanged(CSqlStatement& s);
};
