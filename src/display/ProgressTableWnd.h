#pragma once
// Page 2 of the progress summary: a table of one parameter, one row per trial of the
// protocol and one column per loaded session, under a row of units.
#include "display/MyListCtrl.h"
#include "platform/gui/GdiTypes.h"

#include <QWidget>

class CProgressTableWnd : public QWidget {
    Q_OBJECT
public:
    explicit CProgressTableWnd(QWidget* parent = nullptr);
    ~CProgressTableWnd() override;
    Q_DISABLE_COPY(CProgressTableWnd)

    // Builds the table anew for the parameter: columns from the sessions' dates, the
    // units row, then the trials.
    void Refill();
    // One trial's row at the end of the table.
    void AddRow(int trial);
    DWORD OnHelpHitTest(POINT) const { return dwHelpId; }
    CMyListCtrl& List() { return list; }

    int nColumns = 0;
    int nParam = 0;
    DWORD dwHelpId;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMyListCtrl list;
};
