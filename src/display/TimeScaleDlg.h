#pragma once
// "Default Time Scale Settings" (dialog 196): the time ranges of one graph's saved record
// and its default range. OK stores the record in the settings store's saved block
// (ZEL.ADJ at the program's end).
#include "display/GraphRecords.h"
#include "display/ScaleRangesDlg.h"
#include "res/ResourceIds.h"

class CTimeScaleDlg : public CScaleRangesDlg {
    Q_OBJECT
public:
    enum { IDD = IDD_TIME_SCALE };

    // The saved record of the graph type.
    CTimeScaleDlg(int graphType, QWidget* parent);
    ~CTimeScaleDlg() override;
    Q_DISABLE_COPY(CTimeScaleDlg)

    void OnInitDialog() override;
    void OnOK() override;
    void OnDefaultRangeChosen(int item);

    int nGraphType;
    GraphAdjustRecord Record;
    int nMaxSec = 86400;
    int nMinSec = 1;

protected:
    int RangeLow() const override { return nMinSec; }
    int RangeHigh() const override { return nMaxSec; }
    void OnListsBuilt() override;

private:
    QComboBox* pDefaultRange;
};
