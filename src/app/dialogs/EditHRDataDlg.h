#pragma once
// Dialog 204 "Edit heart rate data": the stored raw records (one a trial) of a client and
// protocol. Edit hands the chosen one to the heart-rate edit screen (its key, its trial's
// keys and a title); Remove raw data deletes it.
#include "database/EcgTypes.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>

class CECGDatabase;
class CMyListCtrl;
class QComboBox;
class QLabel;

class CEditHRDataDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_EDIT_HR_DATA };

    // `ecg`: the program's ECG database object (the heart-rate edit screen's); the lists
    // stay empty without one.
    explicit CEditHRDataDlg(QWidget* parent = nullptr, CECGDatabase* ecg = nullptr);
    ~CEditHRDataDlg() override;
    Q_DISABLE_COPY(CEditHRDataDlg)

    void OnInitDialog() override;
    // Edit, Enter or a double click: with a row chosen, its key, keys and title; OK.
    void OnOK() override;
    // The rows of the chosen client and protocol (when both are chosen) and the counts;
    // Edit and Remove raw data wait for a row.
    void RefreshRecords();
    void OnClickList();
    void OnRemove();

    std::string strTotalTrials;
    std::string strSelectedTrials;
    int nECGID = 0;
    EcgInfo Keys;
    std::string strTitle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeColumns();
    // The dialog's Help button has no topic.
    void OnNoHelp() { }

    QComboBox* pClient;
    QComboBox* pProtocol;
    CMyListCtrl* pTrials;
    QLabel* pTotal;
    QLabel* pSelected;
    QPushButton* pEdit;
    QPushButton* pRemove;
    CECGDatabase* pEcg;
};
