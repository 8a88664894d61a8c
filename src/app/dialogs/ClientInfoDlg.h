#pragma once
// "Client's Personal Information" (IDD_CLIENT_INFO): one client record for the New and Edit
// client commands. OK checks the alias (present, and no other client's) and the date of
// birth (whole, and a day that exists), has the caller's store write the entries and
// copies them into the record; a write that fails keeps the dialog open with what was
// entered.
#include "app/dialogs/RecordRules.h"
#include "context/Records.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QButtonGroup;
class CDatePicker;
class QLineEdit;

class CClientInfoDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_CLIENT_INFO };

    // `aliasOwners` finds the clients that have an alias (the alias check of OK); `store`
    // writes the record at OK (none: the record only takes the entries).
    explicit CClientInfoDlg(
        RecordRules::AliasLookup aliasOwners, RecordRules::ClientStore store = {}, QWidget* parent = nullptr);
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
    CDatePicker* pBirthday;
    QButtonGroup* pSex;
    QButtonGroup* pMarital;
    RecordRules::AliasLookup AliasOwners;
    RecordRules::ClientStore Store;
};
