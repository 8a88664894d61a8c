#pragma once
// The electrode notice (dialog 224): an ECG electrode has come off; OK restarts the trial.
#include "app/ModalDialog.h"

class CElectrodeOffDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = 224 };

    explicit CElectrodeOffDlg(QWidget* parent = nullptr);
    ~CElectrodeOffDlg() override;
    Q_DISABLE_COPY(CElectrodeOffDlg)
};
