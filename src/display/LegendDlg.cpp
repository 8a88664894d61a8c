/*
 * Shows a small window that tells what the graph colours stand for, a swatch and a name in each
 * row. Refresh picks the rows by the application's view mode, sessions of one parameter in
 * progress mode and trials in summary mode, and fits the window to them. The list scrolls by rows
 * and paints through a CDC into an image that is copied to its viewport. The constructor registers
 * the window in theApp.pLegend; Create has to follow, since it sets the base width and fills the
 * list.
 */
#include "display/LegendDlg.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "platform/OleDateTime.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------- the list

CLegendListBox::CLegendListBox(QWidget* parent)
    : QAbstractScrollArea(parent)
    , nColorParam(theApp.GetProgressParam())
{
    setObjectName("LegendList");
    setProperty("controlId", IDC_LEGEND_LIST);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBar();
}

CLegendListBox::~CLegendListBox() = default;

int CLegendListBox::AddString(const std::string& text)
{
    items.push_back(text);
    UpdateScrollBar();
    viewport()->update();
    return GetCount() - 1;
}

void CLegendListBox::ResetContent()
{
    items.clear();
    UpdateScrollBar();
    viewport()->update();
}

void CLegendListBox::SetItemHeight(int height)
{
    // At least 1, because UpdateScrollBar divides by it.
    nItemHeight = std::max(1, height);
    UpdateScrollBar();
}

int CLegendListBox::GetTopIndex() const
{
    return verticalScrollBar()->value();
}

void CLegendListBox::UpdateScrollBar()
{
    // Scrolled by whole items; the bar stays, disabled while every item fits.
    const int shown = std::max(1, viewport()->height() / nItemHeight);
    const int top = std::max(0, GetCount() - shown);
    QScrollBar* bar = verticalScrollBar();
    // Qt moves the current value into the new range, so the top index stays valid when items go.
    // With 12 items of 20 pixels in 100, the range is 0 to 7.
    bar->setRange(0, top);
    bar->setPageStep(shown);
    bar->setEnabled(top > 0);
}

void CLegendListBox::DrawItem(CDC* dc, RECT item, int index)
{
    if (!dc || index < 0 || index >= GetCount())
        return;
    const int saved = dc->SaveDC();
    dc->FillSolidRect(item, theApp.clrBackground);
    // All sessions of the progress view share the parameter's colour; each trial asks for its own.
    const COLORREF clr = bProgress ? CGraph::GetParamColor(nColorParam) : CGraph::GetTrialColor(index);
    // The swatch keeps the full colour in its top rows and darkens downwards.
    Graph.FillShadedRect(dc, item.left, item.top, item.left + 25, item.bottom - 2, clr, FALSE, 0.8f);
    Graph.DrawShadowText(dc, item.left + 35, item.top + 2, 0xFFFFFF, 0x000000, GetText(index), item.Width(), 12, FALSE);
    dc->RestoreDC(saved);
}

BOOL CLegendListBox::OnEraseBkgnd(CDC* dc)
{
    if (dc)
        dc->FillSolidRect(RECT { 0, 0, viewport()->width(), viewport()->height() }, theApp.clrBackground);
    return TRUE;
}

void CLegendListBox::OnPaint(CDC* dc)
{
    OnEraseBkgnd(dc);
    const int width = viewport()->width();
    for (int i = GetTopIndex(), y = 0; i < GetCount() && y < viewport()->height(); ++i, y += nItemHeight)
        DrawItem(dc, RECT { 0, y, width, y + nItemHeight }, i);
}

void CLegendListBox::paintEvent(QPaintEvent*)
{
    if (viewport()->width() <= 0 || viewport()->height() <= 0)
        return;
    // The viewport is marked opaque, so the image has to cover all of it; OnPaint fills the
    // background first.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    {
        CImageDC dc(image);
        OnPaint(&dc);
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
}

void CLegendListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

// ---------------------------------------------------------------- the window

CLegendDlg::CLegendDlg(QWidget* parent)
    : QDialog(parent)
    , list(this)
{
    setObjectName("CLegendDlg");
    CModalDialog::HelpOnF1(this, [] { return static_cast<UINT>(IDD); });
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    theApp.pLegend = this;
}

CLegendDlg::~CLegendDlg()
{
    // A legend opened later may have taken the place, and its pointer must survive.
    if (theApp.pLegend == this)
        theApp.pLegend = nullptr;
}

BOOL CLegendDlg::Create()
{
    setWindowTitle("Trial Legend ");
    const QSize size = DialogUnitsToPixels(*this, 90, 95);
    // The base width for trials; OnInitDialog widens it for sessions, so it has to be set first.
    nKindWidth = size.width();
    setFixedSize(size);
    return OnInitDialog();
}

BOOL CLegendDlg::OnInitDialog()
{
    list.SetItemHeight(CLegendListBox::kItemHeight);
    if (theApp.GetViewMode() != ScreenModes::kProgressMode) {
        FillTrials(static_cast<int>(theApp.curProtocol.Trials.size()));
    } else {
        // Set here already, so that a later Refresh in progress mode sees no change of kind and
        // does not widen the window again.
        list.bProgress = 1;
        FillSessions();
        // A quarter wider on each side.
        nKindWidth += 2 * (nKindWidth / 4);
    }
    setFixedWidth(nKindWidth);
    SetHeightFor(list.GetCount());
    return TRUE;
}

void CLegendDlg::FillSessions()
{
    std::string name;
    GetParamName(theApp.GetProgressParam(), name);
    setWindowTitle(QString::fromStdString("Progress Legend - " + name));
    list.ResetContent();
    std::vector<COleDateTime> dates;
    if (theApp.SessionData)
        theApp.SessionData->GetSessionDates(dates);
    for (size_t i = 0; i < dates.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(i) + 1);
        list.AddString(number + dates[i].FormatLocale());
    }
}

void CLegendDlg::FillTrials(int count)
{
    setWindowTitle("Trial Legend");
    list.ResetContent();
    const std::vector<CTrialDefinition>& trials = theApp.curProtocol.Trials;
    // A count beyond the protocol's trials is cut to their number, and a count of 0 lists none.
    count = std::min(count, static_cast<int>(trials.size()));
    for (int i = 0; i < count; ++i)
        list.AddString(GetTrialName(trials[static_cast<size_t>(i)]));
}

void CLegendDlg::SetHeightFor(int count)
{
    // One spare row, at least 2 and at most 10 in all: 3 entries give 4 rows, 15 give 10 and the
    // rest scrolls.
    const int n = std::clamp(count + 1, 2, 10);
    setFixedHeight(CLegendListBox::kItemHeight * n);
}

void CLegendDlg::SetKindWidth(int width)
{
    nKindWidth = width;
    setFixedWidth(width);
}

void CLegendDlg::Refresh()
{
    const int mode = theApp.GetViewMode();
    // Both are read before the refill overwrites them; they decide below whether the window
    // changes size.
    const int wasProgress = list.bProgress;
    const int oldCount = list.GetCount();
    if (mode == ScreenModes::kProgressMode) {
        list.bProgress = 1;
        list.nColorParam = theApp.GetProgressParam();
        FillSessions();
    } else if (mode == ScreenModes::kSummaryMode) {
        list.bProgress = 0;
        // The protocol's trials up to the highest one the session holds: a run stores its
        // trials in the order they were recorded, not one slot per trial.
        int highest = -1;
        const CSessionData* data = theApp.SessionData.get();
        for (int slot = 0; data && slot < data->GetSize(); ++slot) {
            // TrialIndexAt takes the slot and hands back the trial through the same variable.
            // Slots with trials 0, 4 and 2 give highest 4 and so five names; without a session the
            // -1 leads to none.
            int index = slot;
            if (data->TrialIndexAt(index))
                highest = std::max(highest, index);
        }
        FillTrials(highest + 1);
    } else {
        setWindowTitle("Legend ");
        list.ResetContent();
    }
    list.SetItemHeight(CLegendListBox::kItemHeight);
    const bool kindChanged = wasProgress != list.bProgress;
    if (kindChanged) {
        // Sessions take half as much room again as trials; the same kind keeps its width.
        const int w = nKindWidth > 0 ? nKindWidth : width();
        // A sixth of the wide width is a quarter of the narrow one, so the two steps undo each
        // other: 160 becomes 240 and 240 becomes 160.
        SetKindWidth(list.bProgress ? w + 2 * (w / 4) : w - 2 * (w / 6));
    }
    if (kindChanged || oldCount != list.GetCount())
        SetHeightFor(list.GetCount());
    list.viewport()->update();
}

void CLegendDlg::OnClose()
{
    hide();
    if (theApp.pLegend == this)
        theApp.pLegend = nullptr;
    // Left to the event loop, because this runs inside the window's own close event or reject.
    deleteLater();
}

void CLegendDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    OnClose();
}

// Escape ends here; the base class would hide the dialog but leave pLegend set.
void CLegendDlg::reject()
{
    OnClose();
}

void CLegendDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    list.setGeometry(rect());
}
