/*
 * Edits a scale's list of range values through one field that shows a single entry at a time.
 * nRangeValue is the working copy of Work.aSteps[nRange], and StoreRange writes it back before
 * another entry is shown or the list is rebuilt. A new count, typed or spun, is limited and then
 * goes through RebuildLists, which ends by showing the first range. A derived dialog must call
 * AddRangeControls before ShowRanges or RebuildLists, because both write to those controls.
 */
#include "display/ScaleRangesDlg.h"

#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogControls.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

int LimitedTo(long long value, int lo, int hi)
{
    // std::clamp is undefined when the upper bound lies below the lower, so that case is answered
    // first: limits 10 and 3 give 10 for every value.
    if (hi < lo)
        return lo;
    return static_cast<int>(std::clamp<long long>(value, lo, hi));
}

bool FieldChanged(const QLineEdit* edit, int value)
{
    // The texts are compared, not the numbers: " 5 " equals 5 once trimmed, but "05" counts as
    // changed and is read again.
    return edit->text().trimmed() != QString::number(value);
}

CScaleRangesDlg::CScaleRangesDlg(UINT idd, QWidget* parent)
    : CModalDialog(idd, parent)
{
}

CScaleRangesDlg::~CScaleRangesDlg()
{
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Remove(this);
}

void CScaleRangesDlg::Register()
{
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Add(this, GetDialogId());
}

void CScaleRangesDlg::AddRangeControls(QGridLayout* grid, int row, const char* valueLabel)
{
    pRanges = Named(new QLineEdit(this), "ranges", IDC_RANGES);
    pRangesSpin = Named(new CSpinButton(this), "rangesSpin", IDC_RANGES_SPIN);
    pRangeNumber = Named(new QComboBox(this), "rangeNumber", IDC_RANGE_NUMBER);
    pRangeValue = Named(new QLineEdit(this), "rangeValue", IDC_RANGE_VALUE);
    auto* rangesRow = new QHBoxLayout;
    rangesRow->setSpacing(0);
    rangesRow->addWidget(pRanges);
    rangesRow->addWidget(pRangesSpin);
    auto* rangesLabel = new QLabel("&Number of scale ranges:", this);
    rangesLabel->setBuddy(pRanges);
    auto* numberLabel = new QLabel("Range n&umber:", this);
    numberLabel->setBuddy(pRangeNumber);
    auto* valueText = new QLabel(valueLabel, this);
    valueText->setBuddy(pRangeValue);
    grid->addWidget(rangesLabel, row, 0);
    grid->addLayout(rangesRow, row, 1);
    grid->addWidget(numberLabel, row + 1, 0);
    grid->addWidget(pRangeNumber, row + 1, 1);
    grid->addWidget(valueText, row + 2, 0);
    grid->addWidget(pRangeValue, row + 2, 1);
    connect(pRanges, &QLineEdit::editingFinished, this, &CScaleRangesDlg::OnRangesLeft);
    connect(pRangesSpin, &CSpinButton::stepped, this, &CScaleRangesDlg::OnRangesSpin);
    connect(pRangeValue, &QLineEdit::editingFinished, this, &CScaleRangesDlg::OnRangeValueLeft);
    connect(pRangeNumber, &QComboBox::activated, this, &CScaleRangesDlg::OnRangeChosen);
}

void CScaleRangesDlg::ShowRanges()
{
    ShowInteger(pRanges, nRanges);
}

void CScaleRangesDlg::StoreRange()
{
    // While nRange is -1 no entry is shown, and nRangeValue belongs to none.
    if (nRange >= 0 && nRange < kMaxRanges)
        Work.aSteps[nRange] = nRangeValue;
}

void CScaleRangesDlg::RebuildLists()
{
    StoreRange();
    // Without this reset, OnRangeChosen(0) below would store nRangeValue a second time. Going from
    // 6 ranges to 5 with the fifth shown, that would overwrite the high limit just put into
    // aSteps[4].
    nRange = -1;
    if (nRanges >= 1 && nRanges <= kMaxRanges)
        Work.aSteps[nRanges - 1] = RangeHigh();
    {
        const QSignalBlocker quiet(pRangeNumber);
        pRangeNumber->clear();
        for (int i = 1; i <= std::clamp(nRanges, 0, kMaxRanges); ++i)
            pRangeNumber->addItem(QString::number(i));
    }
    // Called once the last step has its final value, so an override can copy the steps from Work.
    OnListsBuilt();
    if (pRangeNumber->count() > 0) {
        const QSignalBlocker quiet(pRangeNumber);
        pRangeNumber->setCurrentIndex(0);
        // Setting the index from code does not emit activated, so the choice is made by a direct
        // call.
        OnRangeChosen(0);
    }
}

// Corrects nRangeValue and the field but not Work; the caller or a later StoreRange does that.
// Callers set bChecking first, as the prompt can take the focus from the field.
void CScaleRangesDlg::CheckRangeValue()
{
    if (nRangeValue > RangeHigh()) {
        Prompt::Show(std::string(LoadString(IDS_RANGE_ABOVE_MAX)));
        nRangeValue = RangeHigh();
    } else if (nRangeValue < RangeLow()) {
        Prompt::Show(std::string(LoadString(IDS_RANGE_BELOW_MIN)));
        nRangeValue = RangeLow();
    }
    ShowInteger(pRangeValue, nRangeValue);
}

void CScaleRangesDlg::OnRangeChosen(int index)
{
    if (index < 0 || index >= kMaxRanges)
        return;
    // Must come before nRange moves, or the value of the old range would land in the new one.
    StoreRange();
    nRange = index;
    nRangeValue = Work.aSteps[index];
    bChecking = true;
    CheckRangeValue();
    bChecking = false;
}

void CScaleRangesDlg::OnRangeValueLeft()
{
    if (bChecking)
        return;
    bChecking = true;
    int value = nRangeValue;
    // A refused entry leaves nRangeValue and Work as they were.
    if (ReadInteger(pRangeValue, nRangeValue, value)) {
        nRangeValue = value;
        CheckRangeValue();
        StoreRange();
    }
    bChecking = false;
}

void CScaleRangesDlg::OnRangesLeft()
{
    if (bChecking)
        return;
    bChecking = true;
    int value = nRanges;
    // More than 20 ranges would reach past the scale's steps: limited as the spin limits.
    if (ReadInteger(pRanges, nRanges, value)) {
        // Typing 25 gives 20 ranges and typing 0 gives 1; ShowRanges then puts the limited number
        // back into the field.
        nRanges = LimitedTo(value, 1, kMaxRanges);
        ShowRanges();
        RebuildLists();
    }
    bChecking = false;
}

void CScaleRangesDlg::OnRangesSpin(int delta)
{
    // The sum is formed in 64 bits so that a large delta cannot overflow before it is limited.
    nRanges = LimitedTo(static_cast<long long>(nRanges) + delta, 1, kMaxRanges);
    ShowRanges();
    RebuildLists();
}

BOOL CScaleRangesDlg::ReadFields()
{
    // OnRangesLeft returns no result, so Readable tries the text first and a refusal ends the read
    // here. The count precedes the value because RebuildLists fills the value field anew.
    if (!Readable(pRanges, nRanges))
        return FALSE;
    if (FieldChanged(pRanges, nRanges))
        OnRangesLeft();
    if (!Readable(pRangeValue, nRangeValue))
        return FALSE;
    if (FieldChanged(pRangeValue, nRangeValue))
        OnRangeValueLeft();
    return TRUE;
}

bool Readable(QLineEdit* edit, int shown)
{
    int value = shown;
    // The number read is dropped, as only its acceptance matters; an unchanged text passes without
    // being read.
    return !FieldChanged(edit, shown) || ReadInteger(edit, shown, value);
}
