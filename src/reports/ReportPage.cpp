// The Autonomic Balance Report page: its geometry, texts, tables and the order of drawing.
#include "context/ZelApp.h"
#include "database/TrialNotes.h"
#include "platform/Trace.h"
#include "reports/ReportAxes.h"
#include "reports/ReportTable.h"
#include "reports/ReportView.h"

#include <algorithm>

namespace {

// A screen is always filled with colour; a printer only when colour printing is switched on.
bool Colored(const CDC* dc)
{
    return !dc->IsPrinting() || theApp.bColorPrint;
}

// The length of the longest start of a text without a blank whose width is below w; at
// least one whole character, so that every cut makes progress.
size_t FittingPrefix(const CDC* dc, const std::string& text, int w)
{
    size_t best = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = at + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the end moves past them and a
        // cut never splits a character of several bytes.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        // The first character is accepted without a look at its width; otherwise WrapText could
        // cut off nothing and would loop forever.
        if (best != 0 && dc->GetTextExtent(text.substr(0, next)).cx >= w)
            break;
        best = next;
        at = next;
    }
    return best;
}

} // namespace

void CReportView::SelectFont(CDC* dc, int index)
{
    SelectReportFont(*dc, pFont, index, pOldFont, bOldFont);
}

// The font chosen here stays selected afterwards, which is why the page selects its own font again
// before it measures or writes text directly.
void CReportView::DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
    UINT format, int font, BYTE framed)
{
    SelectFont(dc, font);
    PaintTextBox(
        *dc, RECT { left, top, right, bottom }, indent, text, format, Colored(dc), theApp.clrBackground, framed != 0);
}

void CReportView::PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style)
{
    if (!dc || !rows)
        return;
    TablePainting paint;
    paint.fill = Colored(dc);
    paint.fillColor = theApp.clrBackground;
    // A printed table with normal ranges uses the small font, the same choice DrawBalanceReport
    // makes before it calls this method.
    paint.font = dc->IsPrinting() && bNormValid ? 2 : 0;
    // The layout hands each cell back to this function, so cells are drawn by DrawTextBox without
    // a frame and in the font the layout passes.
    paint.cell = [this](CDC& cdc, const RECT& cell, const std::string& text, int font) {
        DrawTextBox(&cdc, cell.left, cell.top, cell.right, cell.bottom, 0, text, 0x24, font, 0);
    };
    if (!LayoutReportTable(*dc, rect, *rows, style, paint))
        ReportTableError();
}

// Breaks a text at blanks into lines narrower than the rectangle. Widths are measured in the font
// selected at the time, so the caller must select the font it will draw with first. An empty text
// in a rectangle with some width gives one empty line.
void CReportView::WrapText(CDC* dc, const std::string& text, std::vector<std::string>* lines, RECT rect)
{
    if (!dc || !lines)
        return;
    lines->clear();
    const int w = rect.right - rect.left;
    const auto width = [dc](const std::string& s) { return dc->GetTextExtent(s).cx; };
    // Nothing fits a rectangle without width: the text stays one (clipped) line.
    if (width(text) < w || w <= 0) {
        lines->push_back(text);
        return;
    }
    std::string current = text;
    while (true) {
        std::string part = current;
        size_t restAt = 0;
        // Words are dropped from the end until the part fits. With characters 10 wide and a width
        // of 80, "aaa bbb ccc" (110) is cut to "aaa bbb" (70), and "ccc" goes to the next line.
        // The blank at the break is in neither.
        while (width(part) >= w) {
            const size_t blank = part.rfind(' ');
            if (blank == std::string::npos) {
                // One word wider than the line: it is cut where it stops fitting.
                part = part.substr(0, FittingPrefix(dc, part, w));
                restAt = part.size();
                break;
            }
            part.resize(blank);
            restAt = blank + 1;
        }
        lines->push_back(part);
        // The remainder was too wide when this pass began, so restAt is at least 1 and the text
        // gets shorter each time round, which ends the loop.
        current = current.substr(std::min(restAt, current.size()));
        if (width(current) < w) {
            if (!current.empty())
                lines->push_back(current);
            return;
        }
    }
}

const CReportLine& CReportView::PageLine() const
{
    // Static, because the method returns a reference: a page number without a line must still give
    // an object that outlives the call.
    static const CReportLine empty;
    // Pages count trials from 1, the lines from 0. The reference into Lines holds only until
    // LoadTrialLines assigns them anew.
    const int i = nTrialNo - 1;
    return i >= 0 && i < static_cast<int>(Lines.size()) ? Lines[static_cast<size_t>(i)] : empty;
}

ReportNorms CReportView::Norms() const
{
    ReportNorms n;
    n.bValid = bNormValid;
    n.Low = NormLow;
    n.High = NormHigh;
    return n;
}

// Draws one page from top to bottom, with nearly all heights counted in text rows of h. It relies
// on nTextHeight, nPagesDrawn and nTrialNo being set beforehand. The order matters: the ranges are
// loaded before the tables, and the balance diagram supplies the sentence for the bottom band.
void CReportView::DrawBalanceReport(CDC* dc)
{
    if (!dc)
        return;
    const CReportLine& line = PageLine();
    const bool printing = dc->IsPrinting();

    // Page units and the page rectangle of the k-th page of this drawing.
    const int horzRes = dc->GetDeviceCaps(HORZRES);
    const int vertRes = dc->GetDeviceCaps(VERTRES);
    const int Ux = ReportPerMillimetre(dc, HORZRES, HORZSIZE);
    const int Uy = ReportPerMillimetre(dc, VERTRES, VERTSIZE);
    nPixPerCmX = 10 * Ux;
    nPixPerCmY = 10 * Uy;
    const int h = nTextHeight;
    // At least 1, so that a drawing made before any page is counted still gets the first page's
    // position.
    const int k = std::max(1, nPagesDrawn);
    const int left = Ux + nPixPerCmX;
    const int right = horzRes - nPixPerCmX - Ux;
    // On a screen the page is made twice as high as the visible area less its margins, and the
    // view scrolls over it.
    const int base = printing ? vertRes - 2 * nPixPerCmY : 2 * (vertRes - 2 * nPixPerCmY);
    const int P = base - Uy;
    // Pages lie below each other at a distance of P. On a screen with vertRes 1000, nPixPerCmY 40
    // and Uy 4, base is 1840 and P is 1836; page 1 runs from 44 to 1836 and page 2 from 1880 to
    // 3672.
    const int top = Uy + nPixPerCmY + (k - 1) * P;
    const int bottom = k * P;
    const int W = right - left;
    // The factor is 3/7, so the three chart columns share the width as 3:3:1. With W = 700 they
    // begin at 0, 300 and 600 from the left edge.
    const int x3 = left + static_cast<int>(static_cast<float>(W) * 0.42857143f);
    const int x6 = left + (6 * W) / 7;

    // The labels' font, drawn without a background.
    SelectFont(dc, 0);
    dc->SetBkMode(TRANSPARENT);

    // Outer frame and inner page.
    dc->Rectangle(nPixPerCmX, top - Uy, horzRes - nPixPerCmX, bottom + Uy);
    {
        // The former brush is put back after the page is filled, so that the background colour
        // does not carry over into shapes drawn later.
        const CBrush oldBrush = dc->GetCurrentBrush();
        if (Colored(dc))
            dc->SelectObject(CBrush(theApp.clrBackground));
        dc->Rectangle(left, top, right, bottom);
        dc->SelectObject(oldBrush);
    }

    // Title.
    nRow = 2;
    DrawTextBox(dc, left, top, right, top + 2 * h - h / 2, 0, "Autonomic Balance Report", 0x25, 4, 1);

    // The client's normal ranges.
    LoadNormRanges();

    // Client and trial block: labels in font 0, values in font 1.
    const bool byAlias = theApp.nListClientsBy == 1;
    SelectFont(dc, 0);
    // Measured in font 0, in which the labels are drawn. This is the longest label, so the values
    // to its right clear all the others.
    const int L = dc->GetTextExtent("Date of Birth: ").cx;
    const int labelLeft = left + nPixPerCmX / 2;
    const int valueLeft = left + nPixPerCmX + L;
    const int labelRight = left + W / 2 + nPixPerCmX / 2;
    const int valueRight = labelRight + L;
    const auto rowY = [&](int n) { return top + n * h; };
    dc->TextOut(labelLeft, rowY(2), byAlias ? "Alias name:" : "First Name:");
    if (!byAlias)
        dc->TextOut(labelLeft, rowY(3), "Last Name:");
    dc->TextOut(labelLeft, rowY(4), "Sex:");
    dc->TextOut(labelLeft, rowY(5), "Date of Birth:");
    dc->TextOut(labelRight, rowY(2), "Date:");
    dc->TextOut(labelRight, rowY(3), "Time:");
    dc->TextOut(labelRight, rowY(4), "Duration:");
    dc->TextOut(labelRight, rowY(5), "Trial:");
    // All labels come first and all values second, which takes one change of font instead of one
    // for each field.
    SelectFont(dc, 1);
    dc->TextOut(valueLeft, rowY(2), line.strFirstName);
    if (!byAlias)
        dc->TextOut(valueLeft, rowY(3), line.strLastName);
    dc->TextOut(valueLeft, rowY(4), line.strSex);
    dc->TextOut(valueLeft, rowY(5), line.strBirthday);
    dc->TextOut(valueRight, rowY(2), line.strDate);
    dc->TextOut(valueRight, rowY(3), line.strTime);
    dc->TextOut(valueRight, rowY(4), line.strDuration);
    dc->TextOut(valueRight, rowY(5), line.strTrialName);

    // Section titles.
    nRow = 6;
    DrawTextBox(dc, left, top + 6 * h, left + W / 2, top + 8 * h - h / 2, 0, "Time Domain Analysis", 0x25, 1, 1);
    DrawTextBox(dc, left + W / 2, top + 6 * h, right, top + 8 * h - h / 2, 0, "Frequency Domain Analysis", 0x25, 1, 1);

    // The two tables side by side.
    nRow = 8;
    // The tables begin where the section titles end and stop where the tachogram's title begins,
    // both half a row above a full row; these heights must change together.
    const int tableTop = top + 8 * h - h / 2;
    const int tableBottom = top + 17 * h - h / 2;
    // Kept so that the text written after the tables has the same alignment as before them,
    // whatever the drawing of the tables sets.
    const UINT align = dc->GetTextAlign();
    if (printing && bNormValid)
        SelectFont(dc, 2);
    const TableStyle style { 1, 1, 1 };
    const ReportNorms norms = Norms();
    Trace::Text("OnDraw");
    const std::vector<ReportTableRow> timeRows = TimeDomainRows(line.Values, norms, line.bAnalysed);
    PrintTable(dc, RECT { left, tableTop, left + W / 2, tableBottom }, &timeRows, &style);
    const std::vector<ReportTableRow> freqRows
        = FrequencyDomainRows(line.Values, norms, theApp.IsNewFormatRow() != 0, false, line.bAnalysed);
    Trace::Text("PrintTable ");
    PrintTable(dc, RECT { left + W / 2, tableTop, right, tableBottom }, &freqRows, &style);
    Trace::Text("OK\n");

    // The charts' rows start below the tables, in the labels' font.
    nRow = 15;
    SelectFont(dc, 0);
    dc->SetTextAlign(align);

    // Tachogram over the upper part of the space below its title.
    DrawTextBox(dc, left, top + 17 * h - h / 2, right, top + 18 * h, 0, "R-R Interval Tachogram", 0x25, 1, 1);
    nRow = 18;
    // With h = 20, top = 44 and bottom = 1836, this is 44 + 300 + 1431 / 2 = 1059, so the
    // tachogram fills 404 to 1059 and the lower charts begin at 1089.
    const int yT = top + 15 * h + (bottom - top - 18 * h - 1) / 2;
    Trace::Text("DrawRRTahogram ");
    DrawRRTahogram(dc, RECT { left, top + 18 * h, right, yT });
    Trace::Text("OK\n");

    // Balance diagram.
    const int chartTop = yT + 2 * h - h / 2;
    // The six rows left free below the charts are the bottom band, whose T is computed by the same
    // expression.
    const int chartBottom = bottom - 6 * h;
    DrawTextBox(dc, left, yT, x3, chartTop, 0, "Autonomic Balance Diagram", 0x25, 1, 1);
    Trace::Text("DrawABD ");
    // The diagram's drawing also returns the interpretation, which is wrapped and written in the
    // bottom band further down.
    const std::string sentence = DrawABD(dc, RECT { left, chartTop, x3, chartBottom });
    Trace::Text("OK\n");

    // Frequency domain summary.
    DrawTextBox(dc, x3, yT, right, chartTop, 0, "Frequency Domain Summary", 0x25, 1, 1);
    // The components and the power chart share the middle column, one above the other, while the
    // ratio takes the full height of the right one.
    const int middle = chartTop + (chartBottom - chartTop) / 2;
    DrawComponents(dc, RECT { x3, chartTop, x6, middle });
    DrawRatio(dc, RECT { x6, chartTop, right, chartBottom });
    Trace::Text("DrawPower");
    const RECT power { x3, middle, x6, chartBottom };
    DrawPower(dc, &power);
    Trace::Text("OK\n");

    // Bottom band: interpretation, trial note, footnote.
    const int T = bottom - 6 * h;
    const int D = 6 * h;
    // The band is divided into fifths: with h = 20, D is 120 and the ruled lines lie 24 apart,
    // which leaves 4 above a row of text.
    const auto bandY = [&](int n) { return T + (n * D) / 5; };
    if (!printing)
        SelectFont(dc, 1);
    const int textLeft = left + Ux;
    const int textRight = right - Ux;
    for (int n = 1; n <= 2; ++n) {
        dc->MoveTo(textLeft, bandY(n));
        dc->LineTo(textRight, bandY(n));
    }
    std::vector<std::string> wrapped;
    WrapText(dc, sentence, &wrapped, RECT { textLeft, T, textRight, bottom });
    // Each line's text starts h above its rule: for the first, T + 24 - 20 = T + 4, with the rule
    // at T + 24.
    for (size_t i = 0; i < wrapped.size(); ++i)
        dc->TextOut(textLeft, T + ((static_cast<int>(i) + 1) * D) / 5 - h, wrapped[i]);
    SelectFont(dc, 1);
    dc->TextOut(textLeft, bandY(2), "Trial note: ");
    // Measured while font 1 is still selected, as the label was drawn in it; the smaller font
    // chosen for a printed note would give a width too short.
    const int N = dc->GetTextExtent("Trial note: ").cx;
    for (int n = 3; n <= 4; ++n) {
        dc->MoveTo(textLeft + N, bandY(n));
        dc->LineTo(textRight, bandY(n));
    }
    if (printing)
        SelectFont(dc, 2);
    // Notes are numbered from 0 and pages from 1. Without a notes object the note is empty, and
    // only its ruled lines appear.
    const std::string note = theApp.TrialNotes ? theApp.TrialNotes->GetNote(nTrialNo - 1) : std::string();
    WrapText(dc, note, &wrapped, RECT { textLeft + N, T, textRight, bottom });
    // Only two ruled lines are set aside for the note, so what wraps beyond the second line is not
    // shown.
    for (size_t i = 0; i < wrapped.size() && i < 2; ++i)
        dc->TextOut(textLeft + N, T + ((static_cast<int>(i) + 3) * D) / 5 - h, wrapped[i]);
    SelectFont(dc, 2);
    if (bNormValid) {
        // The ranges hold for records of 5 or 10 minutes.
        const long long minutes = line.spanDuration.TotalSeconds() / 60;
        std::string footnote;
        // Whole minutes are compared: 7:59 still counts as 7 and gets the 5-minute note, 8:00 to
        // 12:59 get the 10-minute note, and longer trials leave the footnote empty.
        if (minutes <= 7)
            footnote = theApp.nEdition == 2 ? "<!> Note: These reference values represent Japanese subpopulation and "
                                              "are valid for 5-min records only!"
                                            : "<!> Note: These reference values are valid for 5-min records only!";
        else if (minutes <= 12)
            footnote = "<!> Note: These reference values are valid for 10-min records only!";
        dc->TextOut(textLeft, bottom - h, footnote);
    }

    // The size of the page for the scroll view.
    nPageWidth = horzRes - nPixPerCmX;
    // This is the lower edge of the outer frame. It grows with the page number, so after several
    // pages the height covers all of them.
    nPageHeight = bottom + Uy;

    // The font the page found is put back.
    RestoreReportFont(*dc, pOldFont, bOldFont);
}
