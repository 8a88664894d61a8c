#pragma once
// The scrolling window of the session summary's report: it owns a report renderer, paints
// the whole report through it (the visible part is what the window shows) and sizes its
// scroll range to what the renderer has drawn.
#include "platform/WinTypes.h"
#include "platform/gui/GdiTypes.h"
#include "reports/ReportScrollArea.h"

#include <memory>

class CDC;
class CReportView;

class CReportScrView : public CReportScrollArea {
    Q_OBJECT
public:
    explicit CReportScrView(QWidget* parent = nullptr);
    ~CReportScrView() override;
    Q_DISABLE_COPY(CReportScrView)

    // The report shown (0, the Autonomic Balance Report, is the only one); the scroll
    // range is rebuilt at the next drawing, which goes back to the top.
    void SetMode(int mode);

    // One paint of the window on a context of the visible area.
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPrepareDC(CDC* dc);
    void OnDraw(CDC* dc);
    CReportView* ReportView() const { return pReportView.get(); }

    std::unique_ptr<CReportView> pReportView;
    int bResize = 1;
    int nMode = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
