#pragma once
// "Signal Settings" (dialog 154): update rate and low-pass filter of the heart-rate,
// skin-conductance and temperature channels, and whether the last two are on. The
// settings are read when the dialog opens and written back on OK only.
#include "app/ModalDialog.h"

class QCheckBox;
class QComboBox;

class CSignalSettingsDlg : public CModalDialog {
    Q_OBJECT
public:
    enum {
        IDD = 154,
        IDC_HRT_ENABLE = 1048,
        IDC_HRT_RATE = 1038,
        IDC_HRT_FILTER = 1041,
        IDC_GSR_ENABLE = 1042,
        IDC_GSR_RATE = 1043,
        IDC_GSR_FILTER = 1044,
        IDC_TMP_ENABLE = 1045,
        IDC_TMP_RATE = 1046,
        IDC_TMP_FILTER = 1047,
        IDC_SETUP_DIALOG = 1049,
    };
    enum Channel { Hrt = 0, Gsr = 1, Tmp = 2 };

    explicit CSignalSettingsDlg(QWidget* parent = nullptr);
    ~CSignalSettingsDlg() override;
    Q_DISABLE_COPY(CSignalSettingsDlg)

    void OnInitDialog() override;
    void OnOK() override;
    // A channel's enable box: its two lists follow it.
    void OnEnable(int channel);

private:
    struct ChannelControls {
        QCheckBox* enable;
        QComboBox* rate;
        QComboBox* filter;
    };
    ChannelControls channels[3];
    QCheckBox* pSetupDialog;
};

// The Signal Settings dialog; its answer.
int RunSignalSettingsDialog();
