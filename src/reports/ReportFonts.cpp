/*
 * Makes the report's five fonts for a screen or a printer, selects them, and shrinks text that is
 * too wide. ReportFont describes one font, and CreateReportFonts turns each description into a
 * font that suits the device. SelectReportFont and RestoreReportFont share the caller's kept font
 * and its flag, so a drawing that selects fonts must end with a restore. FitFontToRoom works on
 * its own: it leaves its smaller font selected, and DrawFittedText puts the former one back.
 */
#include "reports/ReportFonts.h"

#include "platform/gui/FontEnum.h"

#include <algorithm>

ReportFontSpec ReportFont(int index, bool printing, int H, int A)
{
    ReportFontSpec f;
    if (printing) {
        f.face = "Courier New";
        f.setWidth = true;
        f.height = H;
        f.width = A;
        switch (index) {
        case 1:
            f.weight = FW_BOLD;
            break;
        case 2:
            // The result is cut to a whole number: a height of 20 gives 13 here, and 26 for the
            // large font of case 4.
            f.height = static_cast<int>(0.66f * static_cast<float>(H));
            f.width = static_cast<int>(0.66f * static_cast<float>(A));
            break;
        case 3:
            f.escapement = 900;
            break;
        case 4:
            f.height = static_cast<int>(static_cast<float>(H) + 0.33f * static_cast<float>(H));
            f.width = static_cast<int>(1.33f * static_cast<float>(A));
            f.weight = FW_BOLD;
            break;
        default:
            break;
        }
        return f;
    }
    f.face = "MS Sans Serif";
    // On a screen the heights are fixed, and only the vertical font follows the context's H and A.
    switch (index) {
    case 1:
        f.height = 12;
        f.weight = FW_BOLD;
        break;
    case 2:
        f.height = 10;
        break;
    case 3:
        f.face = "Arial";
        f.height = H;
        f.width = A;
        f.setWidth = true;
        f.escapement = 900;
        break;
    case 4:
        f.height = 22;
        f.weight = FW_BOLD;
        break;
    default:
        f.height = 12;
        break;
    }
    return f;
}

void CreateReportFonts(const CDC& dc, bool printing, CFont (&fonts)[kReportFonts], LOGFONT& work)
{
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    static constexpr int printerOrder[] = { 1, 0, 2, 4, 3 };
    static constexpr int screenOrder[] = { 0, 2, 4, 1, 3 };
    for (int index : printing ? printerOrder : screenOrder) {
        const ReportFontSpec wanted = ReportFont(index, printing, tm.tmHeight, tm.tmAveCharWidth);
        // The face asked for stays in the description when the device offers none of it.
        work = LOGFONT();
        work.lfFaceName = wanted.face;
        EnumFirstFont(dc, wanted.face, work);
        // These fields are set after the enumeration, because it may replace the whole
        // description.
        work.lfHeight = wanted.height;
        work.lfWeight = wanted.weight;
        if (wanted.setWidth)
            work.lfWidth = wanted.width;
        if (index == 3)
            work.lfEscapement = wanted.escapement;
        fonts[index].DeleteObject();
        fonts[index].CreateFontIndirect(&work);
    }
}

void SelectReportFont(CDC& dc, const CFont (&fonts)[kReportFonts], int index, CFont& kept, bool& hasKept)
{
    // Restoring first makes `kept` the context's own font each time, never one of the five,
    // however many selections follow each other.
    RestoreReportFont(dc, kept, hasKept);
    const int i = index >= 1 && index < kReportFonts ? index : 0;
    kept = dc.SelectObject(fonts[i]);
    hasKept = true;
}

void RestoreReportFont(CDC& dc, CFont& kept, bool& hasKept)
{
    if (hasKept)
        dc.SelectObject(kept);
    hasKept = false;
}

void FitFontToRoom(CDC& dc, const CFont& font, const std::vector<std::string>& texts, int room)
{
    const auto lineWidth = [&] {
        long long w = 0;
        for (const std::string& t : texts)
            w += dc.GetTextExtent(t).cx;
        return w;
    };
    const long long width = lineWidth();
    const LOGFONT base = font.Log();
    if (width <= room || base.lfHeight <= 1)
        return;
    const auto select = [&](int height) {
        LOGFONT lf = base;
        lf.lfHeight = height;
        // A width of 0 is left alone, since the font mapper then chooses one to suit the height.
        if (base.lfWidth > 0)
            lf.lfWidth = std::max(1, static_cast<int>(static_cast<long long>(base.lfWidth) * height / base.lfHeight));
        CFont smaller;
        smaller.CreateFontIndirect(&lf);
        dc.SelectObject(smaller);
        return lineWidth() <= room;
    };
    // Small sizes do not scale evenly: from the height the ratio of the widths gives, down
    // until the line fits, then up while it still does.
    int h = static_cast<int>(std::clamp<long long>(
        std::max(0LL, static_cast<long long>(room)) * base.lfHeight / width, 1, base.lfHeight - 1));
    // A text 400 wide in a room of 300 at height 12 starts from 300 * 12 / 400 = 9.
    while (h > 1 && !select(h))
        --h;
    while (h + 1 < base.lfHeight && select(h + 1))
        ++h;
    // The loop above may end on a height that was tried and did not fit, so the last good one is
    // selected again.
    select(h);
}

void DrawFittedText(CDC& dc, const std::string& text, RECT box, UINT format)
{
    // This copy is what puts the caller's font back at the end, as FitFontToRoom does not keep the
    // one it displaces.
    const CFont font = dc.GetCurrentFont();
    FitFontToRoom(dc, font, { text }, box.right - box.left);
    dc.DrawText(text, &box, format);
    dc.SelectObject(font);
}
