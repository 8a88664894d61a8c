#include "database/SessionSave.h"

#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "platform/Prompt.h"

#include <string>

CSessionSaveTransaction::CSessionSaveTransaction(CFFDbase& database, CECGDatabase* ecg)
{
    if (!database.IsOpen() || !database.dbDVX || !database.dbDVX->IsOpen())
        return;
    pDatabase = &database;
    pMain = database.dbDVX.get();
    // A recordset's open walk would keep the attached file in use after the commit.
    database.DetachCursors();
    // Journal modes change only outside a transaction.
    pMain->Exec("PRAGMA main.journal_mode = DELETE");
    // Open() makes the file and its table when they are missing; the file is then used
    // through the main connection only.
    if (ecg && !ecg->IsAttached() && ecg->Open()) {
        ecg->CloseDb();
        CSqlStatement attach = pMain->Prepare(std::string("ATTACH DATABASE ? AS ") + kEcgSchema);
        if (attach) {
            attach.BindText(1, ecg->GetPath());
            bAttached = attach.Run();
        }
        if (bAttached)
            pMain->Exec(std::string("PRAGMA ") + kEcgSchema + ".journal_mode = DELETE");
        else
            Prompt::Show(pMain->LastError(), "", Prompt::Ok);
    }
    transaction = std::make_unique<CSqlSavepoint>(*pMain);
    if (!transaction->Started()) {
        Prompt::Show(pMain->LastError(), "", Prompt::Ok);
        transaction.reset();
    }
    if (bAttached && transaction) {
        pEcg = ecg;
        pEcg->UseConnection(pMain, kEcgSchema);
    }
}

CSessionSaveTransaction::~CSessionSaveTransaction()
{
    if (pEcg)
        pEcg->UseConnection(nullptr, {});
    transaction.reset();
    if (pDatabase)
        pDatabase->DetachCursors();
    if (bAttached)
        pMain->Exec(std::string("DETACH DATABASE ") + kEcgSchema);
}

BOOL CSessionSaveTransaction::Started() const
{
    return transaction != nullptr;
}

BOOL CSessionSaveTransaction::Commit()
{
    if (!transaction)
        return FALSE;
    if (!transaction->Commit()) {
        Prompt::Show(pMain->LastError(), "", Prompt::Ok);
        return FALSE;
    }
    return TRUE;
}
