#pragma once
// "Database Conversion": the modeless window shown while an old database is upgraded,
// one line of status text above a progress bar.
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

class CDbConvertDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_DB_CONVERT };

    explicit CDbConvertDlg(QWidget* parent = nullptr);
    ~CDbConvertDlg() override;
    Q_DISABLE_COPY(CDbConvertDlg)

    // FALSE: the status text into its control (the text is not edited, so TRUE reads nothing).
    void UpdateData(BOOL bSaveAndValidate);

    QProgressBar* ctlProgress; // the upgrade sets its range and position directly
    std::string strStatus;

private:
    QLabel* pStatus;
};
