#pragma once
// The five report fonts (0 normal, 1 bold, 2 small, 3 vertical, 4 large bold) shared by
// the session summary, the profile-test printout and the group statistics: what each
// row asks for on a screen or a printer, the loop that makes them for a device, and the
// selection that keeps the font it displaced.
#include "platform/gui/Dc.h"

#include <string>
#include <vector>

inline constexpr int kReportFonts = 5;

// One of the five fonts for a screen or a printer whose context font has the height H
// and average width A.
struct ReportFontSpec {
    const char* face = "";
    int height = 0;
    int width = 0; // 0: the enumerated width stays
    bool setWidth = false;
    int weight = FW_NORMAL;
    int escapement = 0;
};
ReportFontSpec ReportFont(int index, bool printing, int H, int A);

// Makes the five fonts for the context from the metrics of the font it holds, in the
// report's order (printer 1, 0, 2, 4, 3; screen 0, 2, 4, 1, 3). Each starts from a
// description of its face, which the first description the device enumerates for the
// face replaces; then the fields of its row are set. `work` keeps the last description.
void CreateReportFonts(const CDC& dc, bool printing, CFont (&fonts)[kReportFonts], LOGFONT& work);

// Puts back the font the last selection displaced, then selects font `index` (1 to 4;
// any other index font 0) and keeps the font it displaced in `kept`.
void SelectReportFont(CDC& dc, const CFont (&fonts)[kReportFonts], int index, CFont& kept, bool& hasKept);
// Puts the kept font back and forgets it.
void RestoreReportFont(CDC& dc, CFont& kept, bool& hasKept);

// With `font` selected: when the texts side by side are wider than `room`, selects a
// smaller copy of it in which they fit (the smallest there is when none fits); height and
// width shrink together, so that a fixed-pitch font keeps its shape. The font it
// displaces is not kept.
void FitFontToRoom(CDC& dc, const CFont& font, const std::vector<std::string>& texts, int room);
// The text in the rectangle by DrawText, in a smaller copy of the current font when it is
// wider than the rectangle (FitFontToRoom); the current font stays selected after it.
void DrawFittedText(CDC& dc, const std::string& text, RECT box, UINT format);
