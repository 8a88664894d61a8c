/*
 * Collects the computed trials of a protocol's sessions into rows and shows them as one table per
 * trial of the protocol. BuildTable has to run first: it fills the rows and the groups, sorts the
 * rows by age and writes the age fits. Drawing then only reads them, picking each group's rows by
 * trial index; on screen the groups stand one below the other, on paper the page number chooses
 * one. Table and fit lines also go to a diagnostic sink, and messages and scroll sizes found
 * during a paint are put off until it is over.
 */
#include "reports/ViewStatistic.h"

#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"
#include "display/SessionInHand.h"
#include "platform/Prompt.h"
#include "reports/ReportAxes.h"
#include "reports/ReportLine.h"
#include "reports/ReportTable.h"
#include "reports/StatisticFit.h"
#include "res/ResourceIds.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Thirteen fields, each closed by a bar. The units below and the rows from TableString have the
// same number, and a column added to one must be added to the others.
constexpr const char* kHeader = "Name|Time|Mean HR|Mean RR|SDNN|RMS-SD|TP|VLF|LF|HF|LF/HF|LFnorm|HFnorm|";
constexpr const char* kUnits = " | |bpm|ms|ms|ms|ms*2/Hz|ms*2/Hz|ms*2/Hz|ms*2/Hz| | | |";
constexpr const char* kWriteFailed
    = "A line could not be written to ZelDebug.txt; the file lacks lines of the group statistics.";

// The eleven results of a row as the table shows them: the band powers and the ratio as
// natural logarithms.
struct ShownValues {
    double hr, meanNn, sdnn, rmssd, lnTp, lnVlf, lnLf, lnHf, lnLfHf, lfNorm, hfNorm;
};

ShownValues Shown(const ReportValues& v)
{
    const auto value = [&v](int p) { return SpelledValue(v[static_cast<size_t>(p)]); };
    // A power of 0 is shown as minus infinity, a negative one as "nan".
    const auto ln = [&v](int p) { return SpelledValue(std::log(static_cast<double>(v[static_cast<size_t>(p)]))); };
    return { value(RV_HR), value(RV_MEAN_NN), value(RV_SDNN), value(RV_RMSSD), ln(RV_TOTAL_POWER), ln(RV_VLF),
        ln(RV_LF), ln(RV_HF), ln(RV_LF_HF), value(RV_LF_NORM), value(RV_HF_NORM) };
}

// Row i of the sorted list in its table.
std::string TableString(size_t i, const CStatisticRow& row, const ShownValues& s)
{
    // The number is the place in the whole list sorted by age, not in the table. As a table holds
    // the rows of one trial, its numbers can have gaps.
    return ReportPrintf("%d.%s|%s|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|",
        static_cast<int>(i + 1), row.Name.c_str(), row.Time.c_str(), s.hr, s.meanNn, s.sdnn, s.rmssd, s.lnTp, s.lnVlf,
        s.lnLf, s.lnHf, s.lnLfHf, s.lfNorm, s.hfNorm);
}

// The same row in the diagnostic file, with the age.
std::string DiagnosticLine(size_t i, const CStatisticRow& row, const ShownValues& s)
{
    return ReportPrintf("%d|%s|%d|%s|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|%5.1f|",
        static_cast<int>(i + 1), row.Name.c_str(), row.Age, row.Time.c_str(), s.hr, s.meanNn, s.sdnn, s.rmssd, s.lnTp,
        s.lnVlf, s.lnLf, s.lnHf, s.lnLfHf, s.lfNorm, s.hfNorm);
}

// The recorded duration in whole seconds, from the trial's minutes.
std::string TrialTime(float minutes)
{
    // Minutes and seconds are cut down separately: 2.5 minutes give 2 and 30, written as 150.
    const double m = std::floor(static_cast<double>(minutes));
    const double s = std::floor((static_cast<double>(minutes) - m) * 60.0);
    return ReportPrintf("%d", static_cast<int>(m * 60.0 + s));
}

// Runs the call once the event loop is back (after the paint that asked for it).
void Later(QObject* context, std::function<void()> call)
{
    // Without a Qt application there is no event loop and the call is dropped. The context ties
    // the call to the view: if the view is destroyed first, Qt does not run it.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, context, std::move(call));
}

} // namespace

// The sink is a member set here to the application's debug file, and both the fits and the drawing
// write through it. The scroll size is a placeholder until a screen drawing has found the real
// one.
CViewStatistic::CViewStatistic(QWidget* parent)
    : CReportScrollArea(parent)
    , writeLine([](const std::string& line) { return theApp.WriteDebugLine(line); })
{
    setObjectName("CViewStatistic");
    setProperty("controlId", static_cast<int>(IDW_STATISTICS));
    SetScrollSizes(100, 100);
}

CViewStatistic::~CViewStatistic() = default;

// ---------------------------------------------------------------- rows

void CViewStatistic::BuildTable(IProgress& progress)
{
    aRows.clear();
    aGroups.clear();
    protocol = {};
    // The trials are those of the protocol chosen, whatever the list screen selects (a
    // key of 0 would read any protocol).
    CFFDbase* db = theApp.Database.get();
    std::vector<int> clients, sessions;
    // If any of these conditions fails, both lists stay empty and the loop below does nothing; the
    // fits are still written, for an empty list.
    if (db && nProtocolId > 0 && db->GetProtocol(static_cast<int>(nProtocolId), &protocol) && !protocol.Trials.empty())
        db->GetProtocolSessions(static_cast<int>(nProtocolId), clients, sessions);
    // The two lists are read in pairs, so the shorter one sets the count. A count above 0 also
    // means that the database is there, which is why the loop uses db without a test.
    const size_t count = std::min(clients.size(), sessions.size());
    progress.SetText("Statistic");
    progress.SetRange(static_cast<int>(count));

    // Taken once, so that the ages of one table agree even if the year changes meanwhile. Age is
    // the difference of the years alone, whether or not the birthday has passed.
    const int year = COleDateTime::GetCurrentTime().GetYear();
    const int trials = static_cast<int>(protocol.Trials.size());
    for (size_t s = 0; s < count; ++s) {
        progress.Step();
        CClientRecord client;
        if (!db->GetClient(clients[s], &client) || client.Sex == 0)
            continue;
        // The session arrives in theApp.SessionData, the one the rest of the application reads
        // too. The pointer is therefore fetched again after each load and not kept from one
        // session to the next.
        LoadSessionInHand(*db, clients[s], sessions[s]);
        const CSessionData* data = theApp.SessionData.get();
        if (!data)
            continue;
        for (int t = 0; t < trials; ++t) {
            // A trial whose results the analysis could not compute holds no values.
            if (!data->HasTrial(t) || !data->HasResults(t))
                continue;
            CStatisticRow row;
            row.ClientRecID = clients[s];
            row.SessionRecID = sessions[s];
            row.TrialIndex = t;
            row.Sex = client.Sex;
            // A missing birthday has the year -1: such a row sorts last.
            row.Age = year - client.Birthday.GetYear();
            row.Name = client.LastName + ", " + client.FirstName;
            row.Time = TrialTime(data->GetTrialMinutes(t));
            row.TrialName = GetTrialName(protocol.Trials[static_cast<size_t>(t)]);
            // Positions with a negative entry in kReportParam have no parameter and keep the 0
            // they started with.
            for (size_t p = 0; p < row.Values.size(); ++p)
                if (kReportParam[p] >= 0)
                    row.Values[p] = data->GetParam(kReportParam[p], t);
            aRows.push_back(std::move(row));
            // Groups stand in the order in which their trial first turns up, not by number: a
            // session with trials 0 and 2 followed by one with trial 1 gives 0, 2, 1. RowCount
            // must match the rows stored, since DrawTable sizes the frame by it.
            const auto group = std::find_if(
                aGroups.begin(), aGroups.end(), [t](const StatisticGroup& g) { return g.TrialIndex == t; });
            if (group != aGroups.end())
                ++group->RowCount;
            else
                aGroups.push_back(StatisticGroup { t, 1 });
        }
    }
    // Sorting may follow the grouping because groups refer to rows by trial index and not by
    // position.
    SortRows();
    if (!WriteStatisticFits(aRows, writeLine))
        ReportWriteFailure();
}

void CViewStatistic::SortRows()
{
    // Rows of equal age can change places: ages 30, 30, 20 become 20, then the second 30, then the
    // first. The work grows with the square of the number of rows.
    const size_t n = aRows.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (aRows[j].Age < aRows[i].Age)
                std::swap(aRows[i], aRows[j]);
}

double CViewStatistic::GetParam(unsigned k, int row, std::string& name) const
{
    if (row < 0 || static_cast<size_t>(row) >= aRows.size())
        return 0.0;
    // The leading colons reach the free function; without them the name would mean this member.
    return ::GetParam(k, aRows[static_cast<size_t>(row)], name);
}

// ---------------------------------------------------------------- drawing

void CViewStatistic::CreateFonts(CDC* dc)
{
    if (dc)
        CreateReportFonts(*dc, dc->IsPrinting() != FALSE, pFont, lfWork);
}

void CViewStatistic::SelectFont(CDC* dc, int index)
{
    SelectReportFont(*dc, pFont, index, pOldFont, bOldFont);
}

BOOL CViewStatistic::OnEraseBkgnd(CDC* dc)
{
    dc->FillSolidRect(dc->GetClipBox(), clrBackground);
    return TRUE;
}

void CViewStatistic::OnDraw(CDC* dc)
{
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    CreateFonts(dc);
    TEXTMETRIC tm;
    // Measured in the context's own font, before DrawTable selects one. The group heights are
    // multiples of this value.
    dc->GetTextMetrics(&tm);
    nTextHeight = tm.tmHeight;
    // Pages count from 1, groups from 0. The screen starts at group 0 and goes through them in one
    // drawing.
    nCurGroup = dc->IsPrinting() && pPrintInfo ? static_cast<int>(pPrintInfo->nCurPage) - 1 : 0;
    DrawTable(dc);
    dc->RestoreDC(saved);
}

void CViewStatistic::DrawTable(CDC* dc)
{
    if (!dc)
        return;
    const bool printing = dc->IsPrinting() != FALSE;
    const int horzRes = dc->GetDeviceCaps(HORZRES);
    const int mmX = ReportPerMillimetre(dc, HORZRES, HORZSIZE);
    const int mmY = ReportPerMillimetre(dc, VERTRES, VERTSIZE);
    // Built from the rounded millimetre so that ten of the one are exactly one of the other.
    nPixPerCmX = 10 * mmX;
    nPixPerCmY = 10 * mmY;
    const int font = printing ? 2 : 0;
    SelectFont(dc, font);

    const int h = nTextHeight;
    const int groups = GetGroupCount();
    // On paper only the page's group; a page past the last group draws none.
    const int first = std::max(0, nCurGroup);
    // For a page past the last group this is no greater than first, so the loop does not run.
    const int end = printing ? std::min(first + 1, groups) : groups;
    static const TableStyle style { 1, 1, 2 };
    std::vector<ReportTableRow> strings;
    int y = 0;
    for (int g = first; g < end; ++g) {
        const StatisticGroup& group = aGroups[static_cast<size_t>(g)];
        // The distance from this group to the next. Its first centimetre lies above the frame and
        // holds the caption. With lines of 20 and 10 rows it is 16 * 20 - 10 = 310.
        const int H = (group.RowCount + 6) * h - h / 2;
        // The outer frame in the context's pen and brush, the table one millimetre inside.
        dc->Rectangle(nPixPerCmX, y + nPixPerCmY, horzRes - nPixPerCmX, y + H);
        const RECT table { nPixPerCmX + mmX, y + nPixPerCmY + mmY, horzRes - nPixPerCmX - mmX, y + H - mmY };
        strings.clear();
        strings.reserve(static_cast<size_t>(group.RowCount) + 2);
        strings.emplace_back(kHeader);
        strings.emplace_back(kUnits);
        bool captioned = false;
        // The list is sorted by age across the trials, so a group's rows lie scattered and the
        // whole list is searched for them.
        for (size_t i = 0; i < aRows.size(); ++i) {
            const CStatisticRow& row = aRows[i];
            if (row.TrialIndex != group.TrialIndex)
                continue;
            // The caption comes from the first row found. A group is created together with a row,
            // so it does not go without one.
            if (!captioned) {
                DrawTextBox(dc, table.left, y + mmY, table.right, y + nPixPerCmY, 0, row.TrialName,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE, font, 0);
                captioned = true;
            }
            const ShownValues shown = Shown(row.Values);
            strings.push_back(TableString(i, row, shown));
            WriteLine(DiagnosticLine(i, row, shown));
        }
        PrintTable(dc, table, &strings, &style);
        // Drawn after the table, so that the cells' fill does not cover the border.
        dc->Draw3dRect(table, 0x000000, 0x000000);
        y += H;
    }
    if (printing)
        ++nCurGroup;
    for (const ReportTableRow& s : strings)
        WriteLine(s);
    // A paper page leaves the screen's scroll range alone.
    if (!printing)
        sizeDrawn = SIZE { horzRes - nPixPerCmX, nPixPerCmY + y };
    RestoreReportFont(*dc, pOldFont, bOldFont);
}

void CViewStatistic::PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style)
{
    if (!dc || !rows)
        return;
    TablePainting paint;
    // Cells are filled on screen in any case, on paper when bFillOnPrinter asks for it;
    // DrawTextBox applies the same test.
    paint.fill = !dc->IsPrinting() || bFillOnPrinter;
    paint.fillColor = clrBackground;
    paint.font = dc->IsPrinting() ? 2 : 0;
    paint.cell = [this](CDC& cdc, const RECT& cell, const std::string& text, int font) {
        DrawTextBox(&cdc, cell.left, cell.top, cell.right, cell.bottom, 0, text, 0x24, font, 0);
    };
    if (!LayoutReportTable(*dc, rect, *rows, style, paint))
        ReportTableError();
}

void CViewStatistic::DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
    UINT format, int font, BYTE framed)
{
    // The font is selected even for a cell that is then left out, so which font is current
    // afterwards does not depend on the scroll position.
    SelectFont(dc, font);
    // A screen paint draws every table from the top; cells outside the window's part are
    // left out.
    const RECT clip = dc->GetClipBox();
    // A cell that merely touches the clip box counts as outside. Printing skips this test and
    // draws each cell it is given.
    if (!dc->IsPrinting() && (bottom <= clip.top || top >= clip.bottom || right <= clip.left || left >= clip.right))
        return;
    PaintTextBox(*dc, RECT { left, top, right, bottom }, indent, text, format, !dc->IsPrinting() || bFillOnPrinter,
        clrBackground, framed != 0);
}

// ---------------------------------------------------------------- messages

void CViewStatistic::WriteLine(const std::string& line)
{
    // An empty sink counts as success: the line is dropped without a message.
    if (writeLine && !writeLine(line))
        ReportWriteFailure();
}

void CViewStatistic::ReportWriteFailure()
{
    if (bWriteFailureShown)
        return;
    // Set before the message is queued, so many failed lines in one paint lead to one message. It
    // is not reset here, and BuildTable and the drawing share it.
    bWriteFailureShown = true;
    Later(this, [] { Prompt::Show(kWriteFailed, "", Prompt::Ok, Prompt::Exclamation); });
}

void CViewStatistic::ReportTableError()
{
    if (bTableErrorShown)
        return;
    bTableErrorShown = true;
    // The table is left out at every drawing; the message comes once, after the paint.
    Later(this, ShowTableFormatError);
}

// ---------------------------------------------------------------- the window

void CViewStatistic::paintEvent(QPaintEvent*)
{
    PaintViewport([this](CDC& dc) {
        OnEraseBkgnd(&dc);
        const POINT pos = GetScrollPosition();
        dc.SetViewportOrg(-pos.x, -pos.y);
        OnDraw(&dc);
    });
    // The size this drawing found is applied after it, never inside the paint.
    const SIZE total = GetTotalSize();
    // Comparing first ends the cycle: a new size can bring another paint, but once both agree
    // nothing more is queued. The deferred call reads sizeDrawn when it runs and so takes the
    // latest value.
    if (sizeDrawn.cx != total.cx || sizeDrawn.cy != total.cy)
        Later(this, [this] { SetScrollSizes(sizeDrawn.cx, sizeDrawn.cy); });
}
