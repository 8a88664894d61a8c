#include "reports/ReportFonts.h"

#include "platform/gui/FontEnum.h"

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
