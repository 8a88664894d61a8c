/*
 * Lets the user set a graph's Y range, Y origin and X range with sliders and check boxes while a
 * preview shows the result. CAdjustScales holds the values and the rules; the dialog derives from
 * it and links the Qt controls to its handlers. UpdateData(TRUE) reads the check boxes into the
 * values, and UpdateData(FALSE) shows the values in the controls. The scale handlers write their
 * values into the graph itself, so the view saved at construction is what Cancel puts back.
 * InitControls has to load the graph's values before the handlers work on them.
 */
#include "display/AdjustScalesDlg.h"

#include "context/DialogRegistry.h"
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "display/GraphMath.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cstdio>

namespace {

// What GetStep returns for an index outside the scale, so that such an index still yields a range
// other than 0.
constexpr float kNoStep = 10.0f;
constexpr float kSmallestRange = 10.0f;
constexpr const char* kVariable = "VAR";

// The format must take exactly one double; text beyond 63 characters is cut.
std::string Printed(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// A time span: seconds below a minute, else minutes.
std::string TimeText(float seconds)
{
    // Rounding affects the text only: 100 seconds reads as 2 min while the value stays 100.
    return seconds < 60.0f ? Printed("%3.0f sec", seconds) : Printed("%3.0f min", seconds / 60.0f);
}

int Trunc(double v)
{
    return TruncToInt(v, 0);
}

} // namespace

// ---------------------------------------------------------------- the rules

CAdjustScales::CAdjustScales(CGraph* graph)
    : pGraph(graph)
{
    if (!pGraph)
        return;
    // Taken before a handler can change the graph; RestoreView writes it back.
    Saved = ViewOf(*pGraph);
    TimeSteps = pGraph->Settings.Record.TimeScale;
    bHalt = pGraph->bHalt ? TRUE : FALSE;
}

CAdjustScales::~CAdjustScales() = default;

float CAdjustScales::GetStep(int i, BOOL bTime) const
{
    // The Y steps live in the graph and need one, while the time steps are held here.
    if (!bTime && !pGraph)
        return kNoStep;
    const AxisScale& s = bTime ? TimeSteps : pGraph->Settings.YScale;
    if (i < 0 || i >= StepCount(s))
        return kNoStep;
    return static_cast<float>(s.aSteps[i]);
}

BOOL CAdjustScales::FirstTrialSeconds(float& seconds)
{
    if (theApp.curProtocol.Trials.empty())
        return FALSE;
    seconds = theApp.curProtocol.Trials.front().DurationSec;
    return TRUE;
}

BOOL CAdjustScales::XSliderUsable() const
{
    // Needs a graph; OnTrial has checked for one before it calls this.
    return (pGraph->nScaleMode == 0 || pGraph->nScaleMode == 1) && theApp.nToolbarId != IDR_PROGRESS_TOOLBAR
        && !pGraph->bXYDiagram;
}

void CAdjustScales::ShowYRange()
{
    strYRange = bAutoScale ? kVariable : Printed("%6.0f", fYRange);
}

void CAdjustScales::ShowOrigin()
{
    strYOrigin = bAnchor ? Printed("%6.0f", fYOrigin) : kVariable;
}

void CAdjustScales::ShowXRange()
{
    // The width of the graph's X limits, not the range itself, picks the precision: one decimal
    // from 10 upwards, three below.
    if (pGraph->nScaleMode == 1)
        strXRange = Printed(pGraph->fXMax - pGraph->fXMin >= 10.0f ? "%6.1f " : "%6.3f ", fXRange);
    else
        strXRange = TimeText(fXRange);
}

void CAdjustScales::TakeNextYStep()
{
    const AxisScale& yScale = pGraph->Settings.YScale;
    // Takes the first step that is not below the range: with steps 50, 100 and 200, a range of 120
    // becomes 200 at position 2. When no step is large enough, the range and the slider position
    // both stay.
    for (int i = 0; i < StepCount(yScale); ++i)
        if (static_cast<float>(yScale.aSteps[i]) >= fYRange) {
            fYRange = static_cast<float>(yScale.aSteps[i]);
            YRange.nPos = i;
            return;
        }
}

void CAdjustScales::RoundOrigin()
{
    // Integer division drops the remainder toward zero: with a step of 10, 37 becomes 30 and -37
    // becomes -30. InitControls keeps nYStep at 1 or more, which rules out a division by zero.
    fYOrigin = static_cast<float>(Trunc(fYOrigin) / nYStep * nYStep);
}

void CAdjustScales::InitControls()
{
    if (!pGraph)
        return;
    CGraph& g = *pGraph;
    // The graph's spans, origins, switches and rounding step.
    fXRange = g.fXSpan;
    fXOrigin = g.fXStart;
    bAutoScale = g.bAutoScale ? TRUE : FALSE;
    bAnchor = g.bAnchor ? TRUE : FALSE;
    // A narrower graph span enters the dialog as 10; the graph's own span changes only when the
    // values are applied.
    fYRange = std::max(g.fYSpan, kSmallestRange);
    fYOrigin = g.fYBase;
    nYStep = std::max(1, g.Settings.Record.nYRound);
    // The Y origin slider runs over the graph's Y limits in rounding steps.
    YOrigin.nMin = Trunc(g.fYMin);
    YOrigin.nMax = Trunc(g.fYMax);
    YOrigin.nTickFreq = Trunc(static_cast<double>(g.fYMax) - g.fYMin) / nYStep;
    YOrigin.nLineSize = YOrigin.nPageSize = nYStep;
    // The Y range slider runs over the steps of the axis scale.
    const AxisScale& yScale = g.Settings.YScale;
    YRange.nMin = 0;
    // Positions are indices into the steps, so the last is the count less one; an empty scale
    // gives 0 instead of -1.
    YRange.nMax = std::max(0, StepCount(yScale) - 1);
    ShowAutoScale();
    ShowAnchor();
    // The X sliders by the graph's scale mode: a time step (or the first trial's span),
    // a step with a scrolled origin, or none.
    switch (g.nScaleMode) {
    case 0: {
        XRange.nMin = 0;
        XRange.nMax = std::max(0, StepCount(TimeSteps) - 1);
        XRange.bEnabled = TRUE;
        // The match must be exact: with steps of 30 and 60, a span of 45 finds nothing and is
        // treated as the trial's.
        int found = -1;
        for (int i = 0; i < StepCount(TimeSteps) && found < 0; ++i)
            if (static_cast<float>(TimeSteps.aSteps[i]) == fXRange)
                found = i;
        if (found >= 0) {
            XRange.nPos = found;
            bTrial = FALSE;
        } else {
            // A span that is no step is the trial's: the first trial's duration.
            XRange.bEnabled = FALSE;
            bTrial = TRUE;
            XRange.nPos = 0;
            FirstTrialSeconds(fXRange);
        }
        ShowXRange();
        break;
    }
    case 1: {
        XRange.nMin = 0;
        XRange.nMax = std::max(0, StepCount(TimeSteps) - 1);
        XRange.bEnabled = TRUE;
        // Only the thumb goes to the first step at or above the span. Unlike TakeNextYStep, this
        // leaves the range at the graph's value until the slider is moved.
        for (int i = 0; i < StepCount(TimeSteps); ++i)
            if (static_cast<float>(TimeSteps.aSteps[i]) >= fXRange) {
                XRange.nPos = i;
                break;
            }
        ShowXRange();
        XOrigin.nMin = 0;
        XOrigin.nMax = 100;
        // Positions are percentages of the full X width: with a width of 200 and an origin of 50,
        // position 24 gives 48 and 25 gives 50, so the loop stops at 25.
        const double width = static_cast<double>(g.fXMax) - g.fXMin;
        for (int p = 0; p <= 100; ++p)
            if (p / 100.0 * width >= fXOrigin) {
                XOrigin.nPos = p;
                break;
            }
        break;
    }
    default:
        XRange.bEnabled = FALSE;
        break;
    }
    // Holds for each scale mode, even where case 1 has just placed the thumb. The test below also
    // has to follow the switch, because cases 0 and 1 enable the X range.
    XOrigin.bEnabled = FALSE;
    // The progress screen and the return map keep their X span.
    if (theApp.nToolbarId == IDR_PROGRESS_TOOLBAR || g.bXYDiagram)
        XRange.bEnabled = FALSE;
    UpdateData(FALSE);
}

// Fits the graph's Y view into its limits, then copies the result back into the dialog's values.
// With limits 0 to 100, a span of 40 and a base of 80, the top would be 120, so the base becomes
// 60. The minimum span is applied last and therefore holds even where the limits are narrower.
void CAdjustScales::ClampView()
{
    if (!pGraph)
        return;
    CGraph& g = *pGraph;
    if (g.fYMax - g.fYMin <= g.fYSpan) {
        g.fYSpan = g.fYMax - g.fYMin;
        g.fYBase = g.fYMin;
    }
    if (g.fYBase + g.fYSpan > g.fYMax)
        g.fYBase = g.fYMax - g.fYSpan;
    if (g.fYBase < g.fYMin)
        g.fYBase = g.fYMin;
    if (g.fYSpan < g.fMinYSpan)
        g.fYSpan = g.fMinYSpan;
    // The value follows the graph in either case, but the slider and text only when anchored;
    // otherwise they keep the lower limit and VAR set by ShowAnchor.
    fYOrigin = g.fYBase;
    if (bAnchor) {
        ShowOrigin();
        YOrigin.nPos = Trunc(fYOrigin);
    }
    // Done once the Y view is final, since both axes of this diagram share one span and base.
    if (g.bXYDiagram) {
        g.fXSpan = g.fYSpan;
        g.fXStart = g.fYBase;
    }
}

CAdjustScales::GraphView CAdjustScales::ViewOf(const CGraph& graph)
{
    return { graph.bAutoScale, graph.bAnchor, graph.fYSpan, graph.fYBase, graph.fXSpan, graph.fXStart };
}

CAdjustScales::GraphView CAdjustScales::ValuesView() const
{
    return { bAutoScale ? 1 : 0, bAnchor ? 1 : 0, fYRange, fYOrigin, fXRange, fXOrigin };
}

void CAdjustScales::PutView(CGraph& graph, const GraphView& view, BOOL bWithX)
{
    graph.bAutoScale = view.bAutoScale;
    graph.bAnchor = view.bAnchor;
    graph.fYSpan = view.fYSpan;
    graph.fYBase = view.fYBase;
    // Without this flag the graph keeps its X view; the autoscale and anchor handlers use that to
    // change Y alone.
    if (bWithX) {
        graph.fXSpan = view.fXSpan;
        graph.fXStart = view.fXStart;
    }
}

void CAdjustScales::ApplyValues(BOOL bWithX, BOOL bRescale)
{
    if (!pGraph)
        return;
    CGraph& g = *pGraph;
    PutView(g, ValuesView(), bWithX);
    // A fixed range is already complete in the view just written, so only a graph that scales
    // itself is asked to do so again.
    if (bRescale && g.bAutoScale)
        g.bForceRescale = 1;
    InvalidatePreview();
}

void CAdjustScales::ShowAutoScale()
{
    YRange.bEnabled = bAutoScale ? FALSE : TRUE;
    if (bAutoScale)
        YRange.nPos = 0;
    else
        TakeNextYStep();
    // Comes last because TakeNextYStep may have raised the range that is printed here.
    ShowYRange();
}

void CAdjustScales::ShowAnchor()
{
    YOrigin.bEnabled = bAnchor;
    // Without an anchor the thumb rests at the lower limit, but fYOrigin is not touched, so
    // setting the anchor again can show it.
    YOrigin.nPos = bAnchor ? Trunc(fYOrigin) : Trunc(pGraph->fYMin);
    ShowOrigin();
}

void CAdjustScales::OnAutoScale()
{
    if (!pGraph)
        return;
    UpdateData(TRUE);
    ShowAutoScale();
    // A fixed range needs a fixed origin.
    if (!bAutoScale && !bAnchor) {
        bAnchor = TRUE;
        ShowAnchor();
    }
    // Shows the anchor that may just have been set. The check box is written with its signals
    // blocked, so OnAnchor does not run as well.
    UpdateData(FALSE);
    ApplyValues(FALSE, TRUE);
}

void CAdjustScales::OnAnchor()
{
    if (!pGraph)
        return;
    UpdateData(TRUE);
    ShowAnchor();
    UpdateData(FALSE);
    ApplyValues(FALSE, TRUE);
}

// Handles one slider report. For the Y origin the position is the value itself; for the two ranges
// it is an index into the steps. bEnd is FALSE during a drag, when a range slider changes no range
// yet, and TRUE for the final position.
void CAdjustScales::OnHScroll(Slider slider, int position, BOOL bEnd)
{
    if (!pGraph)
        return;
    // The origin follows the thumb while it moves.
    if (slider == YOriginSlider) {
        YOrigin.nPos = position;
        fYOrigin = static_cast<float>(position);
        strYOrigin = Printed("%6.0f", fYOrigin);
    }
    // A range takes its step once the thumb is let go.
    if (bEnd) {
        if (slider == YRangeSlider) {
            YRange.nPos = position;
            fYRange = GetStep(position, FALSE);
            strYRange = Printed("%6.0f", fYRange);
        } else if (slider == XRangeSlider) {
            XRange.nPos = position;
            nXSliderPos = position;
            if (pGraph->nScaleMode == 0 || pGraph->nScaleMode == 1) {
                fXRange = GetStep(position, TRUE);
                ShowXRange();
            }
        }
    }
    // The graph takes the values, its origin rounded and its view kept in its limits.
    UpdateData(FALSE);
    // Rounded only after the controls were updated: with a step of 10 and the thumb dragged to 37,
    // the dialog shows 37 while the graph gets 30. On release an anchored origin shows 30 too.
    RoundOrigin();
    ApplyValues(TRUE, FALSE);
    // Works on the graph's fields, so it must follow ApplyValues. The repaint requested there is
    // only queued by Qt and therefore draws the clamped view.
    ClampView();
    if (bEnd) {
        // The move is over: the controls show the base the graph took.
        UpdateData(FALSE);
    } else if (slider == YOriginSlider && bAnchor) {
        // While the thumb is dragged the origin shown is the thumb's.
        YOrigin.nPos = position;
        strYOrigin = Printed("%6.0f", static_cast<double>(position));
    }
}

void CAdjustScales::OnTrial()
{
    if (!pGraph)
        return;
    UpdateData(TRUE);
    // Clearing the check only frees the slider; the range stays at the trial's duration until the
    // slider is moved.
    if (!bTrial) {
        XRange.bEnabled = XSliderUsable();
        UpdateData(FALSE);
        return;
    }
    XRange.bEnabled = FALSE;
    // Without a trial the range stays.
    FirstTrialSeconds(fXRange);
    // The thumb moves only when the duration equals a step; otherwise it stays where it was and
    // the text alone tells the span.
    for (int i = 0; i < StepCount(TimeSteps); ++i)
        if (static_cast<float>(TimeSteps.aSteps[i]) == fXRange) {
            XRange.nPos = i;
            break;
        }
    // Printed as a time in whichever scale mode, whereas ShowXRange prints a plain number in mode
    // 1.
    strXRange = TimeText(fXRange);
    UpdateData(FALSE);
    RoundOrigin();
    ApplyValues(TRUE, FALSE);
    ClampView();
    UpdateData(FALSE);
}

void CAdjustScales::OnHalt()
{
    if (!pGraph)
        return;
    UpdateData(TRUE);
    // Written to the graph at once. The switch is not among the fields of GraphView, so
    // RestoreView does not touch it.
    pGraph->bHalt = bHalt ? 1 : 0;
}

void CAdjustScales::OnSetDefaults()
{
    if (!pGraph)
        return;
    // Starts as a copy of the graph's settings, which supplies the graph type and axis kind for
    // the two lookups. If there is no GraphAdjust, the same settings are applied again.
    GraphSettings block = pGraph->Settings;
    if (theApp.GraphAdjust) {
        theApp.GraphAdjust->GetSaved(block.nGraphType, &block.Record);
        theApp.GraphAdjust->GetAxisScale(block.nAxisKind, &block.YScale);
    }
    pGraph->ApplySettings(&block);
    // Reloads the values and sliders from the graph; otherwise the next handler would write the
    // old ones back over the new settings.
    InitControls();
    InvalidatePreview();
}

void CAdjustScales::ApplyOk()
{
    if (!pGraph)
        return;
    UpdateData(TRUE);
    CGraph& g = *pGraph;
    g.bHalt = bHalt ? 1 : 0;
    // A local copy, so the XY adjustment below changes what the graph gets but not the dialog's
    // own X values.
    GraphView view = ValuesView();
    // An XY diagram's X axis is its Y axis.
    if (g.bXYDiagram) {
        view.fXSpan = view.fYSpan;
        view.fXStart = view.fYBase;
    }
    PutView(g, view, TRUE);
    if (g.bAutoScale)
        g.bForceRescale = 1;
    if (bSaveAsDefault && theApp.GraphAdjust) {
        GraphSettings block;
        // Read from the graph after PutView, not before, so that the block is taken from the state
        // just confirmed.
        g.GetSettings(&block);
        theApp.GraphAdjust->SetWorking(block.nGraphType, &block.Record);
    }
}

void CAdjustScales::RestoreView()
{
    if (pGraph)
        PutView(*pGraph, Saved, TRUE);
}

// ---------------------------------------------------------------- the preview

CPreviewButton::CPreviewButton(QWidget* parent)
    : QWidget(parent)
    , image(this)
{
    Named(this, "preview", IDC_PREVIEW);
    // Tells Qt not to erase the background before a paint, so paintEvent has to cover the whole
    // widget; it sizes the picture to the widget for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 170);
}

CPreviewButton::~CPreviewButton()
{
    // The picture still exists at this point, since members are destroyed only after the
    // destructor's body.
    theApp.ForwardClose();
}

void CPreviewButton::Invalidate()
{
    // Several calls before the next paint cost a single layout: the flag just stays set, and Qt
    // merges the update requests.
    bDirty = true;
    update();
}

void CPreviewButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Setting the flag is enough, as Qt repaints a widget after a resize.
    bDirty = true;
}

void CPreviewButton::paintEvent(QPaintEvent*)
{
    // The page draws into the picture between paints too (the on-line ticks); a paint
    // only lays the graph out again when the dialog changed it.
    if (bDirty) {
        // Cleared before the drawing, so that an Invalidate arriving during it stays pending for
        // the next paint.
        bDirty = false;
        image.Resize(width(), height(), theApp.clrBackground);
        if (!image.Image().isNull()) {
            image.Image().fill(QColor(
                GetRValue(theApp.clrBackground), GetGValue(theApp.clrBackground), GetBValue(theApp.clrBackground)));
            theApp.ForwardHwnd(&image);
            CImageDC dc(image.Image());
            theApp.ForwardPaint(&dc);
        }
    }
    QPainter painter(this);
    image.Paint(painter);
}

// ---------------------------------------------------------------- the dialog

namespace {

QSlider* MakeSlider(QWidget* parent, const char* name, int id)
{
    auto* s = Named(new QSlider(Qt::Horizontal, parent), name, id);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

QLineEdit* ValueText(QWidget* parent, const char* name, int id)
{
    auto* e = Named(new QLineEdit(parent), name, id);
    e->setReadOnly(true);
    // Qt applies this limit to text set from code as well, so a longer value format needs a higher
    // number here.
    e->setMaxLength(10);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(90);
    return e;
}

// A group of the dialog: its check (if any) and value text above its slider.
QGroupBox* Group(QGroupBox* box, QCheckBox* check, QLineEdit* text, QSlider* slider)
{
    auto* grid = new QGridLayout(box);
    if (check)
        grid->addWidget(check, 0, 0);
    grid->addWidget(text, 0, 1);
    grid->addWidget(slider, 1, 0, 1, 2);
    return box;
}

void Show(QSlider* control, const SliderState& s)
{
    // Keeps the control from reporting values that the program itself sets, which would start the
    // handlers again.
    const QSignalBlocker quiet(control);
    // The range goes first because setValue clamps to the range in force; a new position could
    // otherwise be cut to the old limits. An upper limit below the lower one collapses to the
    // lower.
    control->setRange(s.nMin, std::max(s.nMin, s.nMax));
    control->setValue(s.nPos);
    control->setEnabled(s.bEnabled != FALSE);
    control->setTickInterval(std::max(1, s.nTickFreq));
    control->setSingleStep(std::max(1, s.nLineSize));
    control->setPageStep(std::max(1, s.nPageSize));
}

void Show(QCheckBox* control, BOOL checked)
{
    const QSignalBlocker quiet(control);
    control->setChecked(checked != FALSE);
}

} // namespace

// Builds the controls and the layout, then connects the signals. The graph's values are not loaded
// here but in OnInitDialog, so the final UpdateData shows only the starting values of the members.
CAdjustScalesDlg::CAdjustScalesDlg(CGraph* graph, QWidget* parent)
    : CModalDialog(IDD, parent)
    , CAdjustScales(graph)
{
    setWindowTitle("Adjust Scales");
    setObjectName("CAdjustScalesDlg");

    pAutoScale = Named(new QCheckBox("A&utoscale", this), "autoScale", IDC_AUTOSCALE);
    pYRangeText = ValueText(this, "yRangeText", IDC_Y_RANGE_TEXT);
    pYRange = MakeSlider(this, "yRange", IDC_Y_RANGE);
    QGroupBox* yRangeBox = Group(new QGroupBox("Y-Scale &range", this), pAutoScale, pYRangeText, pYRange);
    pAnchor = Named(new QCheckBox("&Anchor scale", this), "anchor", IDC_ANCHOR);
    pYOriginText = ValueText(this, "yOriginText", IDC_Y_ORIGIN_TEXT);
    pYOrigin = MakeSlider(this, "yOrigin", IDC_Y_ORIGIN);
    QGroupBox* yOriginBox = Group(new QGroupBox("Y-Scale &origin", this), pAnchor, pYOriginText, pYOrigin);
    pTrial = Named(new QCheckBox("Trial", this), "trial", IDC_TRIAL_SPAN);
    pXRangeText = ValueText(this, "xRangeText", IDC_X_RANGE_TEXT);
    pXRange = MakeSlider(this, "xRange", IDC_X_RANGE);
    QGroupBox* xRangeBox = Group(
        Named(new QGroupBox("&X-Scale range", this), "xRangeGroup", IDC_X_RANGE_GROUP), pTrial, pXRangeText, pXRange);
    // In the template, hidden and disabled; nothing shows it.
    pXOriginText = ValueText(this, "xOriginText", IDC_X_ORIGIN_TEXT);
    pXOrigin = MakeSlider(this, "xOrigin", IDC_X_ORIGIN);
    QGroupBox* xOriginBox = Group(Named(new QGroupBox("X-Scale Origin", this), "xOriginGroup", IDC_X_ORIGIN_GROUP),
        nullptr, pXOriginText, pXOrigin);
    pXOriginGroup = xOriginBox;
    xOriginBox->setEnabled(false);
    xOriginBox->hide();

    pPreview = new CPreviewButton(this);
    pSaveAsDefault = Named(
        new QCheckBox("&Save settings as default for current client", this), "saveAsDefault", IDC_SAVE_AS_DEFAULT);
    QPushButton* setDefaults = Button<CAdjustScalesDlg>(
        "Set &Default Settings", "setDefaults", IDC_SET_DEFAULTS, &CAdjustScalesDlg::OnSetDefaults);
    pHalt = Named(new QCheckBox("&Halt graph update", this), "halt", IDC_HALT);

    auto* grid = new QGridLayout(this);
    grid->addWidget(yRangeBox, 0, 0);
    grid->addWidget(yOriginBox, 1, 0);
    grid->addWidget(xRangeBox, 2, 0);
    grid->addWidget(xOriginBox, 3, 0);
    grid->addWidget(pPreview, 0, 1, 3, 1);
    grid->addWidget(pSaveAsDefault, 4, 0, 1, 2);
    grid->addWidget(setDefaults, 5, 0, Qt::AlignLeft);
    grid->addWidget(pHalt, 6, 0);
    grid->addLayout(StandardButtons(false), 7, 0, 1, 2);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(pAutoScale, &QCheckBox::toggled, this, [this] { OnAutoScale(); });
    connect(pAnchor, &QCheckBox::toggled, this, [this] { OnAnchor(); });
    connect(pTrial, &QCheckBox::toggled, this, [this] { OnTrial(); });
    connect(pHalt, &QCheckBox::toggled, this, [this] { OnHalt(); });
    // The X origin slider is left out on purpose of this table's use: OnHScroll has no case for
    // it.
    const struct {
        Slider id;
        QSlider* control;
    } sliders[] = { { YRangeSlider, pYRange }, { YOriginSlider, pYOrigin }, { XRangeSlider, pXRange } };
    for (const auto& s : sliders) {
        // Copied out of the loop entry because the lambdas capture them by value and outlive the
        // table.
        QSlider* control = s.control;
        const Slider id = s.id;
        // A drag reports every move and ends when the thumb is let go; a key or a page
        // step is a whole move at once.
        connect(control, &QSlider::valueChanged, this,
            [this, id, control] { Scrolled(id, control, control->isSliderDown() ? FALSE : TRUE); });
        connect(control, &QSlider::sliderReleased, this, [this, id, control] { Scrolled(id, control, TRUE); });
    }
    UpdateData(FALSE);
}

CAdjustScalesDlg::~CAdjustScalesDlg()
{
    // The registry holds a pointer to this dialog from OnInitDialog on, so it has to be taken out
    // before the object goes.
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Remove(this);
    theApp.bAdjustDlgOnline = 0;
}

void CAdjustScalesDlg::OnInitDialog()
{
    // While it is open over the on-line screen the graphs keep their values when their
    // capacity changes.
    if (theApp.GetViewMode() == ScreenModes::kOnlineMode)
        theApp.bAdjustDlgOnline = 1;
    InitControls();
    if (theApp.DialogRegistry)
        theApp.DialogRegistry->Add(this, 0);
}

void CAdjustScalesDlg::OnOK()
{
    // The graph gets the final values before the dialog closes and its caller continues.
    ApplyOk();
    accept();
}

void CAdjustScalesDlg::OnCancel()
{
    RestoreView();
    // The qualified call runs Qt's own reject and bypasses an override of it.
    QDialog::reject();
}

void CAdjustScalesDlg::Scrolled(Slider slider, QSlider* control, BOOL bEnd)
{
    // Reports that arrive while UpdateData is writing to the controls are dropped, because they do
    // not come from the user.
    if (!bUpdating)
        OnHScroll(slider, control->value(), bEnd);
}

void CAdjustScalesDlg::InvalidatePreview()
{
    pPreview->Invalidate();
}

void CAdjustScalesDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (bSaveAndValidate) {
        // Only the check boxes are read: slider positions have already reached the values through
        // OnHScroll, and the text fields are read-only.
        bAutoScale = pAutoScale->isChecked() ? TRUE : FALSE;
        bAnchor = pAnchor->isChecked() ? TRUE : FALSE;
        bTrial = pTrial->isChecked() ? TRUE : FALSE;
        bSaveAsDefault = pSaveAsDefault->isChecked() ? TRUE : FALSE;
        bHalt = pHalt->isChecked() ? TRUE : FALSE;
        return;
    }
    // Set for the whole refresh, in addition to the signal blocking in Show, so that Scrolled
    // ignores reports until all controls agree again.
    bUpdating = true;
    Show(pAutoScale, bAutoScale);
    Show(pAnchor, bAnchor);
    Show(pTrial, bTrial);
    Show(pSaveAsDefault, bSaveAsDefault);
    Show(pHalt, bHalt);
    pYRangeText->setText(QString::fromStdString(strYRange));
    pYOriginText->setText(QString::fromStdString(strYOrigin));
    pXRangeText->setText(QString::fromStdString(strXRange));
    // A slider being dragged keeps its thumb under the mouse.
    for (const auto& [control, state] : { std::pair<QSlider*, const SliderState*> { pYRange, &YRange },
             { pYOrigin, &YOrigin }, { pXRange, &XRange }, { pXOrigin, &XOrigin } })
        if (!control->isSliderDown())
            Show(control, *state);
    bUpdating = false;
}
