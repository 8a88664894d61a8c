#pragma once
// The electrode notice (dialog 224): an ECG electrode has come off; OK restarts the trial.
#include <QDialog>

class CElectrodeOffDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 224 };

    explicit CElectrodeOffDlg(QWidget* parent = nullptr);
    ~CElectrodeOffDlg() override;
    Q_DISABLE_COPY(CElectrodeOffDlg)
};
