#pragma once
// The questionnaire screen's two pages, drawn on any device context: the results (view
// mode 5: the client, the free answers, the Step lines and every item before and after
// the session with its change; five printed pages) and the check-list form (mode 6, one
// page). CTestResultWnd is the window of the screen that paints and prints through it.
#include "platform/WinTypes.h"
#include "platform/gui/Dc.h"
#include "platform/gui/PrintInfo.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class CTestResultView {
public:
    CTestResultView();
    ~CTestResultView();
    CTestResultView(const CTestResultView&) = delete;
    CTestResultView& operator=(const CTestResultView&) = delete;

    // The printing job's pages; the current page number is read while printing.
    void SetPrintInfo(CPrintInfo* info) { pPrintInfo = info; }
    // One drawing pass from row nRow (the caller sets it to 1): mode 6 draws the check-list
    // form, any other mode the results; then the page's width and height are known.
    void OnDraw(CDC* dc);
    void DrawResults(CDC* dc);
    void DrawCheckList(CDC* dc);

    // The normal (0), bold (1) and small (2) fonts for the context: "Courier New" from the
    // context's font on a printer, "MS Sans Serif" in fixed heights on the screen.
    void CreateFonts(CDC* dc);
    // Kind 1 bold, 2 small, anything else normal; the font it replaces the first time is
    // kept and put back by the next choice.
    void SelectFont(CDC* dc, int kind);
    // The rectangle and its text, moved right by the indent, in the font of that kind.
    void DrawBoxText(
        CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text, UINT format, int kind);
    // The text in lines no wider than HORZRES - margin in the context's font, cut at
    // blanks (a word wider than the line is broken at the limit); at least one line.
    static void WrapText(CDC* dc, const std::string& text, std::vector<std::string>& out, int margin);
    // A box with the title, then the text's lines in boxes below (bold), each box two rows
    // high from x 10 to W - 10; `row` ends at the last line's row.
    void DrawLabelledText(
        CDC* dc, const std::string& title, const std::string& text, int& row, int textHeight, int W, UINT format);

    // W: the page's width, the device's width less a vertical scroll bar.
    int PageWidth(const CDC* dc) const;

    CPrintInfo* pPrintInfo = nullptr;
    int nPageWidth = 0;
    int nPageHeight = 0;
    LOGFONT lfWork;
    CFont fontNormal;
    CFont fontBold;
    CFont fontSmall;
    CFont fontSaved;
    bool bFontSaved = false;
    int nRow = 1;
    int nTextHeight = 0;
    int nScrollBarWidth = 0;

private:
    // A box in the font selected now.
    void BoxText(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text, UINT format);
    // A question and its answer's lines, `lineKind` their font; empty boxes follow in the
    // normal font until the answer has `minBoxes` boxes.
    void DrawAnswer(CDC* dc, const std::string& title, const std::string& text, int lineKind, int minBoxes, int& row,
        int h, int W, UINT format);
    void DrawPicture(CDC* dc);
    void DrawClientBlock(CDC* dc, int W);
    // The PRESENT or PAST cell of item index i from one side of the block, `span` rows high.
    void DrawAnswerCell(CDC* dc, int i, bool initial, int left, int right, int w, int span);
    // Lines centred in equal slices of a cell inside its padding, in the small font.
    void DrawCellLines(CDC* dc, const std::vector<std::string>& lines, int left, int top, int right, int bottom);
    // The lines of a list answer (items 61 and 62) from one side; none for other items.
    std::vector<std::string> ListLines(CDC* dc, int i, bool initial, int w);
    // The rows item index i's table row takes: 2, or what its list answers' lines need.
    int RowSpan(CDC* dc, int i, int w);
    // What keeps a cell's lines off its frame.
    int CellPadding() const;
};

// The window of the questionnaire screen (modes 5 and 6) in the view's scroll area. It
// paints the page through its results view and sizes the view's scroll range to it after
// the first paint that follows a switch to the screen, a print or a print preview.
class CTestResultWnd : public QWidget {
    Q_OBJECT
public:
    explicit CTestResultWnd(QWidget* parent = nullptr);
    ~CTestResultWnd() override;
    Q_DISABLE_COPY(CTestResultWnd)

    // One printed page: from row 1, with the job's page information.
    void Print(CDC* dc, CPrintInfo* info);
    // The help of the screen: the check list's in mode 6, the results' otherwise.
    DWORD OnHelpHitTest() const;
    // One paint on a context whose origin is the page's (window coordinates).
    void OnPaint(CDC* dc);

    CTestResultView m_View;
    int bResize = TRUE;
    // What the window asks of the view it lives in: set the scroll sizes; and take (read
    // and clear) the request to lay them out again that printing leaves.
    std::function<void(int width, int height)> setScrollSizes;
    std::function<bool()> takeRelayoutRequest;

protected:
    void paintEvent(QPaintEvent* event) override;
};
