/*
 * Edits the time ranges and default range of one graph's saved record. Changes are made in Work
 * and Record, both copies, so leaving without OK saves nothing. OnInitDialog prepares the limits
 * and steps, OnListsBuilt copies the ranges into the default list, and OnOK limits, sorts and
 * saves them.
 */
#include "display/TimeScaleDlg.h"

#include "context/ZelApp.h"
#include "display/GraphAdjust.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

CTimeScaleDlg::CTimeScaleDlg(int graphType, QWidget* parent)
    : CScaleRangesDlg(IDD, parent)
    , nGraphType(graphType)
{
    setWindowTitle("Default Time Scale Settings");
    setObjectName("CTimeScaleDlg");
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->GetSaved(nGraphType, &Record);
    Work = Record.TimeScale;

    auto* grid = new QGridLayout;
    AddRangeControls(grid, 0, "Range &value (sec):");
    pDefaultRange = Named(new QComboBox(this), "defaultRange", IDC_DEFAULT_RANGE);
    auto* defaultLabel = new QLabel("&Default range:", this);
    defaultLabel->setBuddy(pDefaultRange);
    grid->addWidget(defaultLabel, 3, 0);
    grid->addWidget(pDefaultRange, 3, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(StandardButtons(false));
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(pDefaultRange, &QComboBox::activated, this, &CTimeScaleDlg::OnDefaultRangeChosen);
}

CTimeScaleDlg::~CTimeScaleDlg() = default;

void CTimeScaleDlg::OnInitDialog()
{
    // The limits come first: the loop below uses them, and RebuildLists takes the last range from
    // RangeHigh.
    nMaxSec = Work.nMax;
    nMinSec = Work.nMin;
    nRanges = Work.nSteps;
    // Covers the whole array, so entries beyond nRanges are within the limits if the count grows
    // later.
    for (int32_t& step : Work.aSteps)
        step = LimitedTo(step, nMinSec, nMaxSec);
    ShowRanges();
    RebuildLists();
    Register();
}

void CTimeScaleDlg::OnListsBuilt()
{
    const QSignalBlocker quiet(pDefaultRange);
    pDefaultRange->clear();
    for (int i = 0; i < std::clamp(nRanges, 0, kMaxRanges); ++i)
        pDefaultRange->addItem(QString::number(Work.aSteps[i]), Work.aSteps[i]);
    // A saved span that matches no range leaves the list without a choice, and Record.nXSpan stays
    // as it was.
    pDefaultRange->setCurrentIndex(pDefaultRange->findData(Record.nXSpan));
}

void CTimeScaleDlg::OnDefaultRangeChosen(int item)
{
    if (item >= 0)
        Record.nXSpan = pDefaultRange->itemData(item).toInt();
}

void CTimeScaleDlg::OnOK()
{
    if (!ReadFields())
        return;
    // Brings in the range still shown, including a correction made when it was chosen, before the
    // steps are sorted.
    StoreRange();
    Work.nMax = nMaxSec;
    Work.nMin = nMinSec;
    Work.nSteps = nRanges;
    for (int32_t& step : Work.aSteps)
        step = LimitedTo(step, nMinSec, nMaxSec);
    // Ranges can be typed in any order, so they are sorted before they are saved.
    CGraphAdjust::SortSteps(&Work);
    Record.TimeScale = Work;
    if (theApp.GraphAdjust)
        theApp.GraphAdjust->SetSaved(nGraphType, &Record);
    accept();
}
