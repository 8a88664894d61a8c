#pragma once
// "Find Client Record" (dialog 190): clients searched by parts of their first and last
// names; OK makes the chosen one current in the list pane when it shows clients.
#include "app/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>

class QLineEdit;
class QListWidget;

class CFindClientDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_FIND_CLIENT };

    explicit CFindClientDlg(QWidget* parent = nullptr);
    ~CFindClientDlg() override;
    Q_DISABLE_COPY(CFindClientDlg)

    void OnSearch();
    void OnOK() override;

    std::string strFirstName;
    std::string strLastName;

private:
    QLineEdit* pFirstName;
    QLineEdit* pLastName;
    QListWidget* pFound;
};
