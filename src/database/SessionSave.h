#pragma once
// The save of a session as one transaction over both databases: the ECG file is attached
// to the main connection, so that the Session row, the trial rows and the raw records
// are committed together or not at all. Both files keep a rollback journal (a commit
// across attached files is atomic only without WAL).
#include "platform/WinTypes.h"

#include <memory>

class CECGDatabase;
class CFFDbase;
class CSqlDatabase;
class CSqlSavepoint;

class CSessionSaveTransaction {
public:
    // The schema name of the attached ECG file.
    static constexpr const char* kEcgSchema = "zelecg";

    // Begins the transaction on the open main database; with an ECG database whose file
    // can be opened, that file takes part and the ECG operations run inside it. The
    // save must not run inside another transaction.
    CSessionSaveTransaction(CFFDbase& database, CECGDatabase* ecg);
    // Without Commit() everything written since the start is rolled back.
    ~CSessionSaveTransaction();
    CSessionSaveTransaction(const CSessionSaveTransaction&) = delete;
    CSessionSaveTransaction& operator=(const CSessionSaveTransaction&) = delete;

    BOOL Started() const;
    // The raw records are written inside the transaction.
    BOOL CoversEcg() const { return bAttached; }
    // FALSE (the engine's message shown) when the commit failed; nothing is kept then.
    BOOL Commit();

private:
    CFFDbase* pDatabase = nullptr;
    CSqlDatabase* pMain = nullptr;
    CECGDatabase* pEcg = nullptr;
    std::unique_ptr<CSqlSavepoint> transaction;
    BOOL bAttached = FALSE;
};
