#pragma once
// The one table layout of the drawn reports: rows of '|'-separated cells spread evenly
// over a rectangle, every cell a text box, a line above the separator row. The session
// summary, the profile-test printout and the group statistics differ only in how they
// fill and in which font and box they draw each cell.
#include "platform/gui/Dc.h"
#include "reports/ReportRows.h"

#include <functional>
#include <string>
#include <vector>

struct TablePainting {
    // The table rectangle is filled with fillColor when set, else with the context's brush.
    bool fill = false;
    COLORREF fillColor = 0;
    // The font index every cell is drawn in.
    int font = 0;
    // Paints one cell (unframed, indent 0, format 0x24) in that font.
    std::function<void(CDC& dc, const RECT& cell, const std::string& text, int font)> cell;
};

// Measures the cells with the context's font (columns as wide as their widest cell, rows
// as high as the highest cell of column 0), spreads the gaps, draws the table rectangle
// with the context's pen, then each cell, then the separator line in black. False, with
// nothing drawn, when a row's cell count differs from the first row's; an empty table
// draws nothing.
bool LayoutReportTable(CDC& dc, const RECT& rect, const std::vector<ReportTableRow>& rows, const TableStyle* style,
    const TablePainting& paint);
// The stop message of a table LayoutReportTable refused: "Error Table Format.".
void ShowTableFormatError();

// A text box: the rectangle drawn with the context's pen when framed, else with a one-pixel
// pen of its fill colour (white on paper); filled with `color` when `fill`, else with the
// context's brush; the text drawn transparently from `indent` on. Pen and brush are put back.
void PaintTextBox(
    CDC& dc, const RECT& box, int indent, const std::string& text, UINT format, bool fill, COLORREF color, bool framed);
