#pragma once
// What the parameter and the time scale dialogs share: the list of a scale's ranges (its
// steps), edited one at a time. The number of ranges is 1 to 20; each range value lies
// within the dialog's limits, and a value outside them is said and corrected.
#include "display/GraphRecords.h"
#include "platform/gui/ModalDialog.h"

#include <climits>

class CSpinButton;
class QComboBox;
class QGridLayout;
class QLineEdit;

class CScaleRangesDlg : public CModalDialog {
    Q_OBJECT
public:
    static constexpr int kMaxRanges = kAxisSteps;

    CScaleRangesDlg(UINT idd, QWidget* parent);
    // Unregisters the dialog.
    ~CScaleRangesDlg() override;
    Q_DISABLE_COPY(CScaleRangesDlg)

    // The scale being edited.
    AxisScale Work;
    int nRanges = 0;
    int nRange = -1; // the range shown; -1 before the first choice
    int nRangeValue = 0;

    // Leaving the fields, the spin and the range choice, as the user gives them.
    void OnRangesLeft();
    void OnRangesSpin(int delta);
    void OnRangeValueLeft();
    void OnRangeChosen(int index);

protected:
    // The controls of the ranges, added to the grid from that row on (4 rows).
    void AddRangeControls(QGridLayout* grid, int row, const char* valueLabel);
    // Registers the dialog with the application's dialog registry.
    void Register();
    // The limits of a range value.
    virtual int RangeLow() const = 0;
    virtual int RangeHigh() const = 0;
    // The lists were rebuilt (the time dialog fills its default range list).
    virtual void OnListsBuilt() { }

    // The range shown goes into Work; the last range (when the number is 1 to 20) becomes
    // the high limit; the range list is filled and its first range shown.
    void RebuildLists();
    // The shown range's value into Work.
    void StoreRange();
    // The fields typed into and not left yet are read, as leaving them would; FALSE when
    // one of them was refused.
    virtual BOOL ReadFields();
    void ShowRanges();

    QLineEdit* pRanges = nullptr;
    CSpinButton* pRangesSpin = nullptr;
    QComboBox* pRangeNumber = nullptr;
    QLineEdit* pRangeValue = nullptr;
    // Set while a field is being checked: the message box takes the focus, which must
    // not check the field a second time.
    bool bChecking = false;

private:
    void CheckRangeValue();
};

// A value limited to [lo, hi]; lo where hi is below it.
int LimitedTo(long long value, int lo, int hi);
// The text of a field differs from the number it was last given.
bool FieldChanged(const QLineEdit* edit, int value);
// The field holds the number it shows or another whole number; otherwise the refusal is
// said, the field shows that number again and the result is false.
bool Readable(QLineEdit* edit, int shown);
