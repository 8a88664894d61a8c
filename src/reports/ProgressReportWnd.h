#pragma once
// Page 0 of the progress summary: the progress report of one trial on a page taller than
// the window, moved up and down with the window's vertical scroll bar.
#include "reports/ReportPainter.h"

#include <QWidget>

class QScrollBar;

class CProgressReportWnd : public QWidget {
    Q_OBJECT
public:
    // The requests of the vertical scroll bar.
    enum ScrollCode : UINT {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8,
    };

    explicit CProgressReportWnd(QWidget* parent = nullptr);
    ~CProgressReportWnd() override;
    Q_DISABLE_COPY(CProgressReportWnd)

    // The page becomes the client rectangle h high: the scroll range runs from 0 to the
    // part below the window, the position goes back to 0 and a step is a tenth of the
    // range (at least 1).
    void SetPageHeight(int h);
    // One scroll request; pos is the thumb's position for the thumb requests. The
    // position stays within the range.
    void OnVScroll(UINT code, int pos);
    // The window's picture: the page moved up by the scroll position.
    void OnPaint(CDC* dc);
    // The window less its scroll bar.
    RECT ClientRect() const;
    int ScrollRange() const { return nScrollMax; }
    QScrollBar& ScrollBar() { return *pScrollBar; }
    DWORD OnHelpHitTest(POINT) const { return dwHelpId; }

    RECT rcDraw {};
    int nScrollPos = 0;
    int nScrollStep = 0;
    int nTrial = 0;
    CReportPainter Painter;
    DWORD dwHelpId = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnScrollAction(int action);

    QScrollBar* pScrollBar;
    int nScrollMax = 0;
};
