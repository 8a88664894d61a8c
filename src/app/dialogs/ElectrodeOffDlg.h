#pragma once
// The electrode notice (IDD_ELECTRODE_NOTICE): an ECG electrode has come off; OK restarts the trial.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class CElectrodeOffDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_ELECTRODE_NOTICE };

    explicit CElectrodeOffDlg(QWidget* parent = nullptr);
    ~CElectrodeOffDlg() override;
    Q_DISABLE_COPY(CElectrodeOffDlg)
};
