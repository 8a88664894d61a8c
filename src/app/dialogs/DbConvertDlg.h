#pragma once
// "Database Conversion": the modeless window shown while an old database is upgraded,
// one line of status text above a progress bar. It is the upgrade's progress: the first
// range set shows it, with the wait cursor until it goes.
#include "platform/Progress.h"
#include "platform/WinTypes.h"
#include "res/ResourceIds.h"

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

class CDbConvertDlg : public QDialog, public IProgress {
    Q_OBJECT
public:
    enum { IDD = IDD_DB_CONVERT };

    explicit CDbConvertDlg(QWidget* parent = nullptr);
    ~CDbConvertDlg() override;
    Q_DISABLE_COPY(CDbConvertDlg)

    // FALSE: the status text into its control (the text is not edited, so TRUE reads nothing).
    void UpdateData(BOOL bSaveAndValidate);

    void SetRange(int range) override;
    void SetPos(int pos) override;
    int GetPos() const override;
    // The status text, shown at once.
    void SetText(const std::string& text) override;
    // The upgrade runs to its end.
    bool Cancelled() const override { return false; }

    QProgressBar* ctlProgress; // set through SetRange and SetPos
    std::string strStatus;

private:
    void Paint();

    QLabel* pStatus;
    bool bWaitCursor = false;
};
