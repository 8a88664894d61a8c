#pragma once
// Dialog 192 "Move Session": a stored session given another client, with its trial rows
// and raw records; the destination protocol follows the source protocol.
#include "app/dialogs/ExchangeDialogs.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QComboBox;
class QListWidget;

class CMoveSessionDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_MOVE_SESSION };

    explicit CMoveSessionDlg(QWidget* parent = nullptr, ExchangeServices services = {});
    ~CMoveSessionDlg() override;
    Q_DISABLE_COPY(CMoveSessionDlg)

    void OnInitDialog() override;
    void OnSelChangeSourceClient();
    void OnSelChangeSourceProtocol();
    void OnSelChangeDestClient();
    void OnSelChangeDestProtocol();
    void OnMoveSession();

    int nSourceClient = 0;
    int nSourceProtocol = 0;
    int nDestClient = 0;
    int nDestProtocol = 0;

private:
    // Every client but the source one, the first chosen.
    void FillDestClients();
    void FillSourceSessions();
    void FillDestSessions();

    QListWidget* pDestSessions;
    QListWidget* pSourceSessions;
    QComboBox* pDestProtocol;
    QComboBox* pSourceProtocol;
    QComboBox* pDestClient;
    QComboBox* pSourceClient;
    QPushButton* pMove;
    ExchangeServices Services;
};
