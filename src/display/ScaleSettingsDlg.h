#pragma once
// "Default Amplitude Scale Settings" (dialog 194): the saved record of the selected graph:
// its default range among the steps of its axis scale, its default offset and the
// offset's increment, and the autoscale and anchor defaults. OK stores the record in the
// settings store's saved block (ZEL.ADJ at the program's end).
#include "display/GraphRecords.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class CSpinButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CScaleSettingsDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_SCALE_SETTINGS };

    // The axis scale of the kind and the saved record of the type; a type outside 0 to
    // 41 has a zeroed record and stores nothing.
    CScaleSettingsDlg(int axisKind, int graphType, QWidget* parent);
    // Unregisters the dialog.
    ~CScaleSettingsDlg() override;
    Q_DISABLE_COPY(CScaleSettingsDlg)

    void OnInitDialog() override;
    void OnOK() override;

    // The fields, the spins and the scale selector as the user gives them.
    void OnOffsetLeft();
    void OnOffsetSpin(int delta);
    void OnOffsetStepLeft();
    void OnOffsetStepSpin(int delta);
    void OnScaleSelected();

    int nAxisKind;
    int nGraphType;
    AxisScale Scale;
    GraphAdjustRecord Record {};
    int nOffsetStep = 0;
    int nOffset = 0;

private:
    // The controls into the record, and the record into the saved block.
    void Store();
    void SetOffset(long long value);
    void SetOffsetStep(long long value);
    // The entry typed into a field, read as leaving it would: false when refused.
    bool ReadField(QLineEdit* edit, int& member, void (CScaleSettingsDlg::*set)(long long));

    QLineEdit* pParameter;
    QComboBox* pScaleSelector;
    QComboBox* pDefaultRange;
    QLineEdit* pOffset;
    CSpinButton* pOffsetSpin;
    QLineEdit* pOffsetStep;
    CSpinButton* pOffsetStepSpin;
    QCheckBox* pAnchor;
    QCheckBox* pAutoScale;
    bool bChecking = false;
};
