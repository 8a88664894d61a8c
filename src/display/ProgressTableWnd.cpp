#include "display/ProgressTableWnd.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "res/ResourceIds.h"

#include <QResizeEvent>
#include <algorithm>
#include <vector>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

CProgressTableWnd::CProgressTableWnd(QWidget* parent)
    : QWidget(parent)
    , dwHelpId(HID_PROGRESS_PAGE2)
    , list(this)
{
    setObjectName("CProgressTableWnd");
    setProperty("helpContextId", static_cast<uint>(dwHelpId));
    list.setObjectName("ProgressTable");
    list.setProperty("controlId", IDW_PROGRESS_TABLE);
    SetResultTableStyle(list);
    list.setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}

CProgressTableWnd::~CProgressTableWnd() = default;

void CProgressTableWnd::Refill()
{
    // No rows; the widths of the name column and of a date column.
    list.clear();
    const QFontMetrics metrics = list.fontMetrics();
    const int nameWidth = metrics.horizontalAdvance("Trial Name ") + 55;
    const int dateWidth = metrics.horizontalAdvance(Q(COleDateTime::GetCurrentTime().FormatLocale())) + 15;

    // One date per loaded session.
    std::vector<COleDateTime> dates;
    const CSessionData* data = theApp.SessionData.get();
    if (data)
        data->GetSessionDates(dates);

    // The trial names' column, then a column per session headed by its date.
    nColumns = static_cast<int>(dates.size()) + 1;
    list.setColumnCount(nColumns);
    QTreeWidgetItem* header = list.headerItem();
    header->setText(0, "Trial Name");
    header->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
    list.setColumnWidth(0, nameWidth);
    for (int c = 1; c < nColumns; ++c) {
        header->setText(c, Q(dates[static_cast<size_t>(c - 1)].FormatLocale()));
        header->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        list.setColumnWidth(c, dateWidth);
    }

    // The units row.
    std::string unit;
    GetParamUnit(nParam, unit, TRUE);
    list.SetItemText(0, 0, " ");
    for (int c = 1; c < nColumns; ++c)
        list.SetItemText(0, c, Q(unit));

    // A row per trial of the protocol.
    for (int trial = 0; trial < static_cast<int>(theApp.curProtocol.Trials.size()); ++trial)
        AddRow(trial);
    SetUnitsRowInert(list);
    list.viewport()->update();
}

void CProgressTableWnd::AddRow(int trial)
{
    const int row = list.GetItemCount();
    const std::vector<CTrialDefinition>& trials = theApp.curProtocol.Trials;
    const std::string name
        = trial >= 0 && trial < static_cast<int>(trials.size()) ? GetTrialName(trials[static_cast<size_t>(trial)]) : "";
    list.SetItemText(row, 0, Q(name), static_cast<DWORD>(trial));
    CCheckedArray<float> values;
    std::vector<bool> noResults;
    if (theApp.SessionData)
        theApp.SessionData->CollectParam(nParam, trial, values, &noResults);
    // A session after the last value has nothing; a trial without computed results and a
    // value that is no number show "-".
    for (int i = 0; i < values.GetSize() && i + 1 < nColumns; ++i) {
        const std::string text = noResults[static_cast<size_t>(i)] ? std::string() : ResultCellText(values[i]);
        list.SetItemText(row, i + 1, Q(text.empty() ? std::string("-") : text));
    }
}

void CProgressTableWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list.setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}
