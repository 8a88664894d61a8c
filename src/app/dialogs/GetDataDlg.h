#pragma once
// Dialog 200 "Get Data From File": sessions read from an export file, or from another
// database pair, into the program's database.
#include "app/dialogs/ExchangeDialogs.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IProgress;
class QLabel;

class CGetDataDlg : public CExchangeDlg {
    Q_OBJECT
public:
    enum { IDD = IDD_GET_DATA };
    enum Mode { ModeFile = 0, ModeDatabase = 1 };

    explicit CGetDataDlg(QWidget* parent = nullptr, ExchangeServices services = {});
    ~CGetDataDlg() override;
    Q_DISABLE_COPY(CGetDataDlg)

    void OnInitDialog() override;
    void OnChangeFile();
    void OnRetrieve();
    void OnSelChangeClient();
    void OnSelChangeProtocol();
    void OnSelChangeSessions();
    void OnAddSession();

    int nMode = ModeFile;
    std::string strPath;
    BOOL bClientIsNew = FALSE;
    BOOL bProtocolIsNew = FALSE;
    CExportFile ExportFile;
    std::unique_ptr<CExportMDB> ExportMDB; // made without a path
    int nClientRecID = 0;
    int nProtocolRecID = 0;

private:
    void UpdateData();
    void UpdateButtons();
    // Empties the combos, the list and the choice.
    void ClearShown();
    void ShowFile();
    void ShowDatabase();
    void FillDatabaseSessions();
    // File mode: the file's client and protocol into the database when they are new, in
    // one transaction, then each chosen session in one of its own.
    void AddFromFile();
    // The chosen positions whose sessions can be stored under the protocol they go to;
    // the others are named in one message.
    std::vector<size_t> StorableSessions(const std::vector<int32_t>& positions);
    // FALSE (said) when the client or protocol could not be added.
    BOOL AddFileClientAndProtocol();
    // FALSE (said) when the session could not be stored; TRUE also for a duplicate. FALSE
    // (not said, and `cancelled` set) when the progress's Cancel stopped it: nothing of it
    // is kept.
    BOOL AddFileSession(
        size_t position, std::vector<CSessionRecord>& there, IProgress* progress = nullptr, bool* cancelled = nullptr);
    void AddFromDatabase();

    QPushButton* pRetrieve;
    QLabel* pFileClient; // file mode: the client the file names, under the one proposed
    QPushButton* pAdd;
};
