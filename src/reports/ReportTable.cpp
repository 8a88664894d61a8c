/*
 * Spreads rows of text cells over a rectangle and draws single text boxes. LayoutReportTable first
 * splits and checks every row, then measures, and only then draws, handing each cell to the
 * caller's paint.cell. Its false result is what ShowTableFormatError tells the user about. Both
 * drawing functions put back the pen and brush they found.
 */
#include "reports/ReportTable.h"

#include "platform/Prompt.h"

#include <algorithm>

bool LayoutReportTable(CDC& dc, const RECT& rect, const std::vector<ReportTableRow>& rows, const TableStyle* style,
    const TablePainting& paint)
{
    if (rows.empty())
        return true;
    // Cells by column; every row must have as many as the first.
    std::vector<std::vector<std::string>> columns;
    size_t count = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> cells = SplitTableRow(rows[r]);
        if (r == 0) {
            count = cells.size();
            columns.resize(count);
            for (std::vector<std::string>& column : columns)
                column.reserve(rows.size());
        } else if (cells.size() != count) {
            return false;
        }
        for (size_t c = 0; c < count; ++c)
            columns[c].push_back(std::move(cells[c]));
    }
    const int nRows = static_cast<int>(rows.size());
    const int nCols = static_cast<int>(count);

    std::vector<int> widths(count, 0);
    int h = 0;
    long long sum = 0;
    for (size_t c = 0; c < count; ++c) {
        for (const std::string& cell : columns[c]) {
            const SIZE ext = dc.GetTextExtent(cell);
            widths[c] = std::max(widths[c], ext.cx);
            if (c == 0)
                h = std::max(h, ext.cy);
        }
        sum += widths[c];
    }
    // The spare width goes in equal parts before, between and after the columns: a width of 300
    // with three columns totalling 180 gives 120 / 4 = 30. Columns wider in sum than the rectangle
    // get no gap and run past its right edge.
    const int gx = static_cast<int>(std::max(0LL, (rect.right - rect.left - sum) / (nCols + 1)));
    const int gy = (rect.bottom - rect.top - nRows * h) / (nRows + 1);

    const CPen black(PS_SOLID, 1, 0x000000);
    const CBrush oldBrush = dc.GetCurrentBrush();
    if (paint.fill)
        dc.SelectObject(CBrush(paint.fillColor));
    dc.Rectangle(rect);

    int x = rect.left;
    for (int c = 0; c < nCols; ++c) {
        // x holds the left edge plus the widths of the columns already drawn; the c + 1 gaps are
        // added here.
        const int cellLeft = x + (c + 1) * gx;
        const int width = widths[static_cast<size_t>(c)];
        for (int r = 0; r < nRows; ++r) {
            const int cellTop = rect.top + (r + 1) * gy + r * h;
            if (paint.cell)
                paint.cell(dc, RECT { cellLeft, cellTop, cellLeft + width, cellTop + h },
                    columns[static_cast<size_t>(c)][static_cast<size_t>(r)], paint.font);
        }
        x += width;
    }
    const CPen oldPen = dc.GetCurrentPen();
    if (style && style->bSeparator) {
        const int s = style->nSeparatorRow;
        // The middle of the gap above row s: with s = 1, gy = 10 and h = 20, row 0 ends 30 below
        // the top, row 1 starts at 40 and the line lies at 35.
        const int y = rect.top + (s + 1) * gy - gy / 2 + s * h;
        if (y != 0) {
            dc.SelectObject(black);
            dc.MoveTo(rect.left, y);
            dc.LineTo(rect.right, y);
        }
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    return true;
}

void ShowTableFormatError()
{
    Prompt::Show("Error Table Format.", "", Prompt::Ok, Prompt::Stop);
}

void PaintTextBox(
    CDC& dc, const RECT& box, int indent, const std::string& text, UINT format, bool fill, COLORREF color, bool framed)
{
    const CBrush oldBrush = dc.GetCurrentBrush();
    if (fill)
        dc.SelectObject(CBrush(color));
    const CPen oldPen = dc.GetCurrentPen();
    // Rectangle outlines with whatever pen is selected, so an unframed box hides its outline by
    // colour.
    if (!framed)
        dc.SelectObject(CPen(PS_SOLID, 1, dc.IsPrinting() ? 0xFFFFFF : color));
    dc.Rectangle(box);
    dc.SetBkMode(TRANSPARENT);
    RECT inner { box.left + indent, box.top, box.right, box.bottom };
    dc.DrawText(text, &inner, format);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}
