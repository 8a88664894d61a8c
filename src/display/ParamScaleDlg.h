#pragma once
// "Parameter Scale Settings" (dialog 195): the program-wide Y scale of each parameter,
// its full range limits and its ranges. It works on a copy of the settings store's saved
// block; OK replaces the saved block with it (ZEL.ADJ at the program's end), Cancel
// leaves it.
#include "display/GraphAdjust.h"
#include "display/ScaleRangesDlg.h"
#include "res/ResourceIds.h"

class CParamScaleDlg : public CScaleRangesDlg {
    Q_OBJECT
public:
    enum { IDD = IDD_PARAM_SCALE };

    // Copies the saved block.
    explicit CParamScaleDlg(QWidget* parent);
    ~CParamScaleDlg() override;
    Q_DISABLE_COPY(CParamScaleDlg)

    void OnInitDialog() override;
    void OnOK() override;

    // The parameter of a list item (its data: the axis kind).
    void OnParameterChosen(int item);
    void OnMinLeft();
    void OnMaxLeft();

    GraphAdjustBlock Block {};
    int nKind = -1;
    int nMin = 0;
    int nMax = 0;

protected:
    int RangeLow() const override { return 1; }
    int RangeHigh() const override { return LimitedTo(static_cast<long long>(nMax) - nMin, INT_MIN, INT_MAX); }
    BOOL ReadFields() override;

private:
    // The edited scale into the block, its first ranges in ascending order.
    void StoreParameter();
    // The limit typed into the field, when it is a whole number that keeps the maximum
    // above the minimum; false (said, and the field shows the limit again) otherwise.
    bool OnLimitLeft(QLineEdit* edit, int& limit, bool isMax);

    QComboBox* pParameter;
    QLineEdit* pMin;
    QLineEdit* pMax;
};
