#pragma once
// "Find Client Record" (IDD_FIND_CLIENT): clients searched by parts of their first and last
// names; OK hands the chosen one to the caller (the list pane makes it current).
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <functional>
#include <string>

class QLineEdit;
class QListWidget;

class CFindClientDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_FIND_CLIENT };

    // `onChosen` gets the ClientRecID chosen with OK.
    explicit CFindClientDlg(QWidget* parent = nullptr, std::function<void(int clientRecId)> onChosen = {});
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
    std::function<void(int)> OnChosen;
};
