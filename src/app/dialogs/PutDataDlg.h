#pragma once
// Dialog 199 "Put Data To File": chosen sessions of one client and protocol written into
// an export file (and mailed on request) or copied into another database pair.
#include "app/dialogs/ExchangeDialogs.h"
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;

class CPutDataDlg : public CExchangeDlg {
    Q_OBJECT
public:
    enum { IDD = IDD_PUT_DATA };
    enum Mode { ModeFile = 0, ModeDatabase = 1 };

    explicit CPutDataDlg(QWidget* parent = nullptr, ExchangeServices services = {});
    ~CPutDataDlg() override;
    Q_DISABLE_COPY(CPutDataDlg)

    void OnInitDialog() override;
    void OnSelChangeClient();
    void OnSelChangeProtocol();
    void OnSelChangeSessions();
    void OnChangeFile();
    // The path edit lost the focus: the path gets its extension.
    void OnPathDone();
    void OnPut();

    int nMode = ModeFile;
    std::string strPath;
    BOOL bSendEmail = FALSE;
    int nClientRecID = 0;
    int nProtocolRecID = 0;

private:
    const char* Extension() const { return nMode == ModeFile ? ".exp" : ".mdb"; }
    void UpdateData();
    void FillSessions();
    void UpdatePutButton();
    // The chosen sessions that can still be read (at least one), in list order, into the
    // export file, then the mail step; a failure or a Cancel is said, and so are the
    // sessions not written: those `gone` before (no longer readable, `goneWhy`) and those
    // gone as it was written.
    void PutToFile(const std::vector<int32_t>& sessions, const std::vector<int32_t>& gone, const std::string& goneWhy);
    // The same copied into the other pair.
    void PutToDatabase(
        const std::vector<int32_t>& sessions, const std::vector<int32_t>& gone, const std::string& goneWhy);

    QCheckBox* pSendEmail;
    QPushButton* pPut;
};
