/*
 * Fills a table with a row of units and below it one row per protocol trial. Fill asks
 * ResultParams for the columns, remakes the headers if that list changed, sets the widths, writes
 * the units as row 0 and then calls AddRow for each trial. AddRow appends at the current item
 * count, so the units row has to be there first. The same parameter list goes to the header, the
 * units and the rows, which keeps their columns in step.
 */
#include "display/ReviewForthScreen.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kFixedColumns = 2; // trial name and date

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

CReviewForthScreen::CReviewForthScreen(QWidget* parent)
    : QWidget(parent)
    , dwHelpId(HID_REVIEW_PAGE5)
    , list(this)
{
    setObjectName("CReviewForthScreen");
    setProperty("helpContextId", static_cast<uint>(dwHelpId));
    list.setObjectName("TrialTable");
    list.setProperty("controlId", IDW_TRIAL_TABLE);
    SetResultTableStyle(list);
    // The list gets its size before Fill, because the column widths are worked out from its
    // viewport.
    list.setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
    Fill();
}

CReviewForthScreen::~CReviewForthScreen()
{
    Trace::Text("~CReviewForthScreen()\n");
}

std::vector<int> CReviewForthScreen::ResultParams()
{
    std::vector<int> params { PARAM_HR };
    // This takes in each index from PARAM_MEAN_NN to PARAM_HF_NORM, so a parameter numbered
    // between them becomes a column of its own.
    for (int p = PARAM_MEAN_NN; p <= PARAM_HF_NORM; ++p)
        params.push_back(p);
    if (theApp.bGsrEnable)
        params.push_back(PARAM_GSR);
    if (theApp.bTmpEnable)
        params.push_back(PARAM_TMP);
    return params;
}

void CReviewForthScreen::SetColumnWidths(const std::vector<int>& params)
{
    const int client = list.viewport()->width();
    const QFontMetrics metrics = list.fontMetrics();
    const int name = metrics.horizontalAdvance("Trial Name ") + 55;
    const int date = metrics.horizontalAdvance("Trial Date") + 45;
    // Not 0 here, since ResultParams puts in HR at least, so the division below holds.
    const int n = static_cast<int>(params.size());
    // A window narrower than the fixed columns gives the results no room, never less.
    const int w = std::max(0, (client - name - date) / n);
    // The two fixed columns share equally what the results leave: with 1000 pixels, 130 for the
    // name, 120 for the date and 15 results, w is 50 and each fixed column gets 125. At 200 pixels
    // w is 0 and each gets 100.
    const int first = std::max(0, (client - n * w) / 2);
    list.setColumnWidth(0, first);
    list.setColumnWidth(1, first);
    for (int c = 0; c < n; ++c)
        list.setColumnWidth(kFixedColumns + c, w);
}

void CReviewForthScreen::Fill()
{
    list.clear();
    const std::vector<int> params = ResultParams();
    // The columns are made once, and again when a channel was switched on or off.
    if (bFirstFill || params != columns) {
        list.setColumnCount(kFixedColumns + static_cast<int>(params.size()));
        QTreeWidgetItem* header = list.headerItem();
        header->setText(0, "Trial Name");
        header->setText(1, "Trial Date");
        header->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
        header->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignVCenter);
        for (size_t c = 0; c < params.size(); ++c) {
            std::string name;
            GetParamName(params[c], name);
            const int column = kFixedColumns + static_cast<int>(c);
            header->setText(column, Q(name));
            header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Kept for the comparison in the next Fill, which leaves the header alone while the list
        // is the same.
        columns = params;
        bFirstFill = 0;
    }
    SetColumnWidths(params);

    // The units row; GSR and TMP have none.
    list.SetItemText(0, 0, " ");
    list.SetItemText(0, 1, " ");
    for (size_t c = 0; c < params.size(); ++c) {
        if (params[c] == PARAM_GSR || params[c] == PARAM_TMP)
            continue;
        std::string unit;
        GetParamUnit(params[c], unit, TRUE);
        list.SetItemText(0, kFixedColumns + static_cast<int>(c), Q(unit));
    }
    for (int trial = 0; trial < static_cast<int>(theApp.curProtocol.Trials.size()); ++trial)
        AddRow(trial, params);
    SetUnitsRowInert(list);
    list.viewport()->update();
}

void CReviewForthScreen::AddRow(int trial, const std::vector<int>& params)
{
    const CSessionData* data = theApp.SessionData.get();
    const int row = list.GetItemCount();
    const std::string name = GetTrialName(theApp.curProtocol.Trials[static_cast<size_t>(trial)]);
    list.SetItemText(row, 0, Q(name), static_cast<DWORD>(trial));
    // The date of a trial the session holds; a trial it lacks has none.
    std::string date = " ";
    if (data && data->HasTrial(trial)) {
        COleDateTime start;
        data->GetTrialDate(start, trial);
        date = start.Format("%m/%d/%Y %H:%M");
    }
    list.SetItemText(row, 1, Q(date));
    // A held trial whose results were not computed, and a value that is no number, show
    // "-"; a trial the session lacks reads 0.
    const bool computed = !data || !data->HasTrial(trial) || data->HasResults(trial);
    for (size_t c = 0; c < params.size(); ++c) {
        const int param = params[c];
        float v = 0.0f;
        if (data) {
            CCheckedArray<float> value;
            std::string label;
            data->GetParamOfTrial(param, trial, value, label);
            // An empty answer counts as 0, the same as having no session.
            v = value.GetSize() > 0 ? value[0] : 0.0f;
        }
        // The range test relies on the order of the parameter indexes from PARAM_HF to
        // PARAM_LF_HF. A 0 is left out because its logarithm is minus infinity; an LF/HF of 1
        // gives 0.
        if (theApp.IsLnDisplay() && param >= PARAM_HF && param <= PARAM_LF_HF && v != 0.0f)
            v = std::log(v);
        const std::string text = computed ? ResultCellText(v) : std::string();
        list.SetItemText(row, kFixedColumns + static_cast<int>(c), Q(text.empty() ? std::string("-") : text));
    }
}

void CReviewForthScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list.setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}
