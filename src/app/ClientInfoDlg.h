#pragma once
// "Client's Personal Information" (dialog 184): one client record for the New and Edit
// client commands. OK checks the alias (present, and no other client's) and copies the
// entries into the record; the caller stores it.
#include "app/ModalDialog.h"
#include "app/Records.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;

class CClientInfoDlg : public CModalDialog {
    Q_OBJECT
public:
    enum {
        IDD = 184,
        IDC_ALIAS = 1064,
        IDC_FIRST_NAME = 1067,
        IDC_LAST_NAME = 1159,
        IDC_BIRTHDAY = 1293,
        IDC_MALE = 1139,
        IDC_FEMALE = 1108,
        IDC_SINGLE = 1073,
        IDC_MARRIED = 1144,
        IDC_DIVORCED = 1145,
        IDC_WIDOWED = 1146,
        IDC_SPOUSE = 1132,
        IDC_PARENTS = 1151,
        IDC_STREET = 1125,
        IDC_CITY = 1134,
        IDC_STATE = 1135,
        IDC_ZIP = 1075,
        IDC_HOME_PHONE = 1128,
        IDC_WORK_PHONE = 1130,
        IDC_CHILDREN = 1147,
        IDC_REFERRED_BY = 1149,
    };

    explicit CClientInfoDlg(QWidget* parent = nullptr);
    ~CClientInfoDlg() override;
    Q_DISABLE_COPY(CClientInfoDlg)

    // Set by the caller before the dialog runs; ClientRecID 0 is a new client.
    CClientRecord* pRecord = nullptr;

    void OnInitDialog() override;
    void OnOK() override;
    // FALSE: the entries into the controls; TRUE: the controls into the entries.
    void UpdateData(BOOL bSaveAndValidate);
    // Birthday, the thirteen texts, marital status and sex (not the key).
    static void CopyPersonalData(const CClientRecord& from, CClientRecord& to);

    // The entries: the record's texts, marital status, sex and birthday.
    CClientRecord Entry;
    BOOL bAliasEdited = FALSE;

private:
    std::vector<QLineEdit*> edits; // in the order of the text table
    QDateEdit* pBirthday;
    QButtonGroup* pSex;
    QButtonGroup* pMarital;
};

// The client dialog on a record: Prompt::IdOk with the record as entered.
int RunClientDialog(CClientRecord& record);
