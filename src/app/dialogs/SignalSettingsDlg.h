#pragma once
// "Signal Settings" (IDD_SIGNAL_SETTINGS): update rate and low-pass filter of the heart-rate,
// skin-conductance and temperature channels, and whether the last two are on. The
// settings are read when the dialog opens and written back on OK only.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QCheckBox;
class QComboBox;

class CSignalSettingsDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_SIGNAL_SETTINGS };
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
