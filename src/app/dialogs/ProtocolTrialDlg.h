#pragma once
// "Protocol" (IDD_PROTOCOL_TRIAL): a protocol chosen from the list, with the names of its trials
// shown beside it. The chosen protocol's id is the dialog's result.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QComboBox;
class QListWidget;

class CProtocolTrialDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_PROTOCOL_TRIAL };

    explicit CProtocolTrialDlg(QWidget* parent = nullptr);
    ~CProtocolTrialDlg() override;
    Q_DISABLE_COPY(CProtocolTrialDlg)

    void OnInitDialog() override;
    // The protocol selected last (its trials fill the trial list).
    void OnSelectProtocol();
    long GetProtocolId() const { return nProtocolRecID; }

private:
    long nProtocolRecID = 0;
    QListWidget* pProtocols;
    QComboBox* pTrial;
};
