/*
 * Edits the saved record of one graph type, with the limits and steps of an axis scale as its
 * bounds. The constructor fetches both and builds the controls, OnInitDialog fills the controls,
 * and Store copies them back into the record and saves it. nOffset and nOffsetStep hold the
 * current numbers, while the fields may hold text not yet taken in. Typed text reaches them
 * through ReadField and spin steps arrive directly, but both end in SetOffset or SetOffsetStep,
 * which limit the number and show it again.
 */
#include "display/ScaleSettingsDlg.h"

#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "display/GraphAdjust.h"
#include "display/ScaleRangesDlg.h"
#include "platform/gui/DialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Decides whether Store may save: the type must be from 0 to kGraphTypes - 1.
bool ValidType(int type)
{
    return type >= 0 && type < kGraphTypes;
}

// The row is created without a parent; the grid takes ownership when the caller adds it.
QHBoxLayout* WithSpin(QLineEdit* edit, CSpinButton* spin)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(spin);
    return row;
}

} // namespace

CScaleSettingsDlg::CScaleSettingsDlg(int axisKind, int graphType, QWidget* parent)
    : CModalDialog(IDD, parent)
    , nAxisKind(axisKind)
    , nGraphType(graphType)
{
    setWindowTitle("Default Amplitude Scale Settings");
    setObjectName("CScaleSettingsDlg");
    // Without the settings store, Scale and Record keep their initial values and the dialog can
    // still be shown.
    if (theApp.GraphAdjust) {
        theApp.GraphAdjust->GetAxisScale(axisKind, &Scale);
        theApp.GraphAdjust->GetSaved(graphType, &Record);
    }

    pParameter = Named(new QLineEdit(this), "parameterName", IDC_PARAMETER_NAME);
    pParameter->setReadOnly(true);
    // Wide enough for the graph's name and for the dialog's title.
    pParameter->setMinimumWidth(200);
    pScaleSelector = Named(new QComboBox(this), "scaleSelector", IDC_SCALE_SELECTOR);
    pDefaultRange = Named(new QComboBox(this), "defaultRange", IDC_DEFAULT_RANGE);
    pOffset = Named(new QLineEdit(this), "offset", IDC_OFFSET);
    pOffsetSpin = Named(new CSpinButton(this), "offsetSpin", IDC_OFFSET_SPIN);
    pOffsetStep = Named(new QLineEdit(this), "offsetStep", IDC_OFFSET_STEP);
    pOffsetStepSpin = Named(new CSpinButton(this), "offsetStepSpin", IDC_OFFSET_STEP_SPIN);
    pAnchor = Named(new QCheckBox("Anchor", this), "anchor", IDC_ANCHOR);
    pAutoScale = Named(new QCheckBox("Autoscale", this), "autoScale", IDC_AUTOSCALE);

    auto* grid = new QGridLayout;
    const struct {
        const char* label;
        QWidget* control;
    } rows[]
        = { { "Parameter:", pParameter }, { "Adjust scale:", pScaleSelector }, { "Default range:", pDefaultRange } };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(r.label, this), row, 0);
        grid->addWidget(r.control, row++, 1);
    }
    grid->addWidget(new QLabel("Default offset", this), row, 0);
    grid->addLayout(WithSpin(pOffset, pOffsetSpin), row++, 1);
    grid->addWidget(new QLabel("Offset increment", this), row, 0);
    grid->addLayout(WithSpin(pOffsetStep, pOffsetStepSpin), row++, 1);
    grid->addWidget(pAnchor, row, 0);
    grid->addWidget(pAutoScale, row++, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(StandardButtons(false));
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // editingFinished comes on Enter or when the field loses the focus, not with each key typed.
    connect(pOffset, &QLineEdit::editingFinished, this, &CScaleSettingsDlg::OnOffsetLeft);
    connect(pOffsetSpin, &CSpinButton::stepped, this, &CScaleSettingsDlg::OnOffsetSpin);
    connect(pOffsetStep, &QLineEdit::editingFinished, this, &CScaleSettingsDlg::OnOffsetStepLeft);
    connect(pOffsetStepSpin, &CSpinButton::stepped, this, &CScaleSettingsDlg::OnOffsetStepSpin);
    connect(pScaleSelector, &QComboBox::activated, this, &CScaleSettingsDlg::OnScaleSelected);
}

CScaleSettingsDlg::~CScaleSettingsDlg()
{
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Remove(this);
}

void CScaleSettingsDlg::OnInitDialog()
{
    pParameter->setText(CGraphAdjust::GraphName(nGraphType));
    {
        const QSignalBlocker quiet(pScaleSelector);
        pScaleSelector->clear();
        pScaleSelector->addItems({ "Vertical", "Horizontal" });
        pScaleSelector->setCurrentIndex(0);
        pScaleSelector->setEnabled(false);
    }
    pDefaultRange->clear();
    for (int i = 0; i < StepCount(Scale); ++i) {
        char text[16];
        // The width of 4 right-aligns short numbers, so 50 becomes two spaces and "50". The
        // longest 32-bit number takes 11 characters and the terminating null, which fits in 16.
        std::snprintf(text, sizeof text, "%4d", Scale.aSteps[i]);
        // The number also goes in as item data, so finding and reading a range does not depend on
        // the padded text.
        pDefaultRange->addItem(text, Scale.aSteps[i]);
    }
    // findData gives -1 when the saved span is not among the steps; the list then shows no choice,
    // and Store leaves nYSpan alone.
    pDefaultRange->setCurrentIndex(pDefaultRange->findData(Record.nYSpan));
    // Both numbers are shown as saved; the scale's limits apply once the user changes them.
    nOffsetStep = Record.nYRound;
    nOffset = Record.nYBase;
    ShowInteger(pOffsetStep, nOffsetStep);
    ShowInteger(pOffset, nOffset);
    pAnchor->setChecked(Record.bAnchor != 0);
    pAutoScale->setChecked(Record.bAutoScale != 0);
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Add(this, IDD);
}

void CScaleSettingsDlg::SetOffset(long long value)
{
    // With limits 0 and 200, 250 becomes 200 and -5 becomes 0. The field is rewritten even when
    // the number stays the same, which also tidies what was typed.
    nOffset = LimitedTo(value, Scale.nMin, Scale.nMax);
    ShowInteger(pOffset, nOffset);
}

void CScaleSettingsDlg::SetOffsetStep(long long value)
{
    // Never below 1, also for a scale whose maximum does not exceed its minimum.
    const long long widest = std::max(1LL, static_cast<long long>(Scale.nMax) - Scale.nMin);
    // A scale from 0 to 200 allows increments of 1 to 200. The difference is taken in 64 bits
    // because limits far apart, such as -2000000000 and 2000000000, exceed an int; it is then cut
    // to INT_MAX.
    nOffsetStep = LimitedTo(value, 1, static_cast<int>(std::min<long long>(widest, INT_MAX)));
    ShowInteger(pOffsetStep, nOffsetStep);
}

// Serves both fields: member is the number last accepted, and set is the setter that limits and
// shows the new one. A refusal leaves member unchanged.
bool CScaleSettingsDlg::ReadField(QLineEdit* edit, int& member, void (CScaleSettingsDlg::*set)(long long))
{
    // A call that arrives while a field is already being read does nothing and reports success,
    // leaving the outcome to the outer call.
    if (bChecking)
        return true;
    bChecking = true;
    int value = member;
    const bool taken = ReadInteger(edit, member, value);
    if (taken)
        (this->*set)(value);
    bChecking = false;
    return taken;
}

void CScaleSettingsDlg::OnOffsetLeft()
{
    ReadField(pOffset, nOffset, &CScaleSettingsDlg::SetOffset);
}

void CScaleSettingsDlg::OnOffsetSpin(int delta)
{
    // The spin moves by whole increments: offset 10 with increment 5 and delta -2 gives 0. The
    // product is formed in 64 bits, where two ints cannot overflow it.
    SetOffset(static_cast<long long>(nOffset) + static_cast<long long>(delta) * nOffsetStep);
}

void CScaleSettingsDlg::OnOffsetStepLeft()
{
    ReadField(pOffsetStep, nOffsetStep, &CScaleSettingsDlg::SetOffsetStep);
}

void CScaleSettingsDlg::OnOffsetStepSpin(int delta)
{
    // The increment itself moves by 1 for each unit of delta.
    SetOffsetStep(static_cast<long long>(nOffsetStep) + delta);
}

void CScaleSettingsDlg::Store()
{
    Record.nYRound = nOffsetStep;
    Record.nYBase = nOffset;
    Record.bAnchor = pAnchor->isChecked() ? 1 : 0;
    Record.bAutoScale = pAutoScale->isChecked() ? 1 : 0;
    // With no range chosen the record keeps its earlier span instead of taking 0 from an empty
    // item.
    if (pDefaultRange->currentIndex() >= 0)
        Record.nYSpan = pDefaultRange->currentData().toInt();
    if (ValidType(nGraphType) && theApp.GraphAdjust)
        theApp.GraphAdjust->SetSaved(nGraphType, &Record);
}

void CScaleSettingsDlg::OnScaleSelected()
{
    Store();
}

void CScaleSettingsDlg::OnOK()
{
    // OK can come while a field still holds unread text. Changed text is read here first, and a
    // refusal returns before Store, so the dialog stays open with nothing saved.
    if (FieldChanged(pOffsetStep, nOffsetStep)
        && !ReadField(pOffsetStep, nOffsetStep, &CScaleSettingsDlg::SetOffsetStep))
        return;
    if (FieldChanged(pOffset, nOffset) && !ReadField(pOffset, nOffset, &CScaleSettingsDlg::SetOffset))
        return;
    Store();
    accept();
}
