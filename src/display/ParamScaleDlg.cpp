/*
 * Edits the scales of all parameters in one dialog while showing one at a time. Block holds the
 * whole set, Work and the limit members hold the parameter shown, and choosing another one first
 * writes the old one back to Block and then loads the new one. Limits are checked as their fields
 * are left and again on OK. Only OnOK copies Block to the settings store, so leaving the dialog
 * any other way drops the edits.
 */
#include "display/ParamScaleDlg.h"

#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr const char* kMaxNotAboveMin = "The maximum must be greater than the minimum.";
} // namespace

CParamScaleDlg::CParamScaleDlg(QWidget* parent)
    : CScaleRangesDlg(IDD, parent)
{
    setWindowTitle("Parameter Scale Settings");
    setObjectName("CParamScaleDlg");
    if (theApp.GraphAdjust)
        Block = theApp.GraphAdjust->Saved;

    auto* grid = new QGridLayout;
    pParameter = Named(new QComboBox(this), "parameter", IDC_PARAMETER);
    auto* parameterLabel = new QLabel("&Parameter:", this);
    parameterLabel->setBuddy(pParameter);
    grid->addWidget(parameterLabel, 0, 0);
    grid->addWidget(pParameter, 0, 1);

    auto* limits = new QGroupBox("&Full range limits", this);
    auto* limitsGrid = new QGridLayout(limits);
    pMin = Named(new QLineEdit(limits), "minimum", IDC_SCALE_MIN);
    pMax = Named(new QLineEdit(limits), "maximum", IDC_SCALE_MAX);
    limitsGrid->addWidget(new QLabel("Minimum:", limits), 0, 0);
    limitsGrid->addWidget(pMin, 0, 1);
    limitsGrid->addWidget(new QLabel("Maximum:", limits), 1, 0);
    limitsGrid->addWidget(pMax, 1, 1);
    grid->addWidget(limits, 1, 0, 1, 2);
    AddRangeControls(grid, 2, "Range &value:");

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(StandardButtons(false));
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(pParameter, &QComboBox::activated, this, &CParamScaleDlg::OnParameterChosen);
    connect(pMin, &QLineEdit::editingFinished, this, &CParamScaleDlg::OnMinLeft);
    connect(pMax, &QLineEdit::editingFinished, this, &CParamScaleDlg::OnMaxLeft);
}

CParamScaleDlg::~CParamScaleDlg() = default;

void CParamScaleDlg::OnInitDialog()
{
    {
        const QSignalBlocker quiet(pParameter);
        pParameter->clear();
        for (int i = PARAM_HR; i <= PARAM_HF_NORM; ++i) {
            if ((i == PARAM_GSR && !theApp.bGsrEnable) || (i == PARAM_TMP && !theApp.bTmpEnable))
                continue;
            // The axis kind travels as item data because a skipped GSR or TMP shifts the list
            // positions away from the parameter indexes.
            std::string name;
            GetParamName(i, name);
            pParameter->addItem(QString::fromStdString(name), i);
        }
        std::string name;
        GetParamName(PARAM_PRIMARY_SIGNAL, name);
        pParameter->addItem(QString::fromStdString(name), static_cast<int>(PARAM_PRIMARY_SIGNAL));
        pParameter->setCurrentIndex(0);
    }
    OnParameterChosen(0);
    Register();
}

void CParamScaleDlg::StoreParameter()
{
    // nKind is still -1 when OnInitDialog makes the first choice, so nothing is stored before a
    // scale has been loaded.
    if (nKind < 0 || nKind >= kAxisKinds)
        return;
    Work.nMin = nMin;
    Work.nMax = nMax;
    Work.nSteps = nRanges;
    CGraphAdjust::SortSteps(&Work);
    Block.aScales[nKind] = Work;
}

void CParamScaleDlg::OnParameterChosen(int item)
{
    // Has to run before nKind and Work change, or the edits would be lost or land in the new
    // parameter's scale.
    StoreParameter();
    const int kind = pParameter->itemData(item).toInt();
    if (kind < 0 || kind >= kAxisKinds)
        return;
    nKind = kind;
    Work = Block.aScales[kind];
    nMin = Work.nMin;
    nMax = Work.nMax;
    nRanges = Work.nSteps;
    // Brings stored ranges into the full span, then lifts those below the first one up to it. With
    // limits 40 and 120 the span is 80, so 20, 10, 100 become 20, 10, 80 and then 20, 20, 80.
    for (int32_t& step : Work.aSteps)
        step = std::min(step, RangeHigh());
    for (int32_t& step : Work.aSteps)
        step = std::max(step, Work.aSteps[0]);
    // The range shown belonged to the parameter left.
    nRange = -1;
    ShowInteger(pMin, nMin);
    ShowInteger(pMax, nMax);
    ShowRanges();
    RebuildLists();
}

bool CParamScaleDlg::OnLimitLeft(QLineEdit* edit, int& limit, bool isMax)
{
    // The message box below takes the focus from the field, which can emit editingFinished again;
    // the flag keeps that second call from checking and prompting once more.
    if (bChecking)
        return true;
    bChecking = true;
    int value = limit;
    bool taken = ReadInteger(edit, limit, value);
    // A scale whose maximum is not above its minimum has no range at all.
    if (taken && (isMax ? value <= nMin : nMax <= value)) {
        Prompt::Show(kMaxNotAboveMin, "", Prompt::Ok, Prompt::Exclamation);
        taken = false;
    }
    if (taken)
        limit = value;
    // Writes back the limit in force, so a refused entry is replaced by the last accepted value.
    ShowInteger(edit, limit);
    bChecking = false;
    return taken;
}

void CParamScaleDlg::OnMinLeft()
{
    OnLimitLeft(pMin, nMin, false);
}

void CParamScaleDlg::OnMaxLeft()
{
    OnLimitLeft(pMax, nMax, true);
}

BOOL CParamScaleDlg::ReadFields()
{
    // Each limit is tested against the other one in force, minimum first. Going from 40 and 120 to
    // 150 and 200 therefore needs the maximum entered first, since 150 is refused while the
    // maximum is 120.
    if (FieldChanged(pMin, nMin) && !OnLimitLeft(pMin, nMin, false))
        return FALSE;
    if (FieldChanged(pMax, nMax) && !OnLimitLeft(pMax, nMax, true))
        return FALSE;
    return CScaleRangesDlg::ReadFields();
}

void CParamScaleDlg::OnOK()
{
    // A field refused stays open for another entry; nothing reaches the block.
    if (!ReadFields())
        return;
    // StoreParameter copies Work into Block, so it has to follow StoreRange and come before Block
    // is saved.
    StoreRange();
    StoreParameter();
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->Saved = Block;
    accept();
}
