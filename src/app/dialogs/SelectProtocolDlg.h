#pragma once
// "Protocols" (IDD_SELECT_PROTOCOL): the protocol of a session, chosen when none is selected. OK
// makes the chosen protocol's id the application's nProtocolRecID.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QListWidget;

class CSelectProtocolDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_SELECT_PROTOCOL };

    explicit CSelectProtocolDlg(QWidget* parent = nullptr);
    ~CSelectProtocolDlg() override;
    Q_DISABLE_COPY(CSelectProtocolDlg)

    void OnInitDialog() override;
    void OnOK() override;

    long nProtocolRecID = 0;

private:
    QListWidget* pProtocols;
};
