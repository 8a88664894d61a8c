#pragma once
// The scrolling window of a drawn report: its content is drawn whole in device units on
// each paint, the window showing the part at the scroll position; the scroll range is the
// size the drawing found. The vertical scroll bar always shows.
#include "platform/WinTypes.h"
#include "platform/gui/GdiTypes.h"

#include <QAbstractScrollArea>
#include <functional>

class CDC;

// The screen's capabilities as the report's page geometry reads them: its size in
// pixels and, where the screen reports one, its physical size in millimetres.
DeviceCaps ReportScreenCaps(const QWidget* widget = nullptr);

class CReportScrollArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CReportScrollArea(QWidget* parent = nullptr);
    ~CReportScrollArea() override;
    Q_DISABLE_COPY(CReportScrollArea)

    // The scrollable size in device units; (0, 0) goes back to the top.
    void SetScrollSizes(int width, int height);
    SIZE GetTotalSize() const { return totalSize; }
    POINT GetScrollPosition() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // One paint: `draw` draws on a context of an image of the visible area (the screen's
    // capabilities, no scroll offset applied), which then goes to the window. A change
    // of the scroll range while it draws asks for no second paint.
    void PaintViewport(const std::function<void(CDC& dc)>& draw);

private:
    void UpdateScrollBars();

    SIZE totalSize;
    bool bPainting = false;
};
