#pragma once
// The renderer of the session summary: one Autonomic Balance Report page per recorded
// trial, drawn into any device context. On screen the pages stand one below the other,
// on paper each sheet shows one trial. The data of every page are gathered into trial
// lines before drawing and kept while they still describe the session in hand.
#include "analysis/NormData.h"
#include "platform/gui/Dc.h"
#include "platform/gui/PrintInfo.h"
#include "reports/ReportFonts.h"
#include "reports/ReportLine.h"
#include "reports/ReportRows.h"

#include <string>
#include <vector>

// Set while a report drawing runs: a drawing that starts inside another draws nothing.
extern int bReportDrawing;

class CReportView {
public:
    CReportView();
    virtual ~CReportView();
    CReportView(const CReportView&) = delete;
    CReportView& operator=(const CReportView&) = delete;

    // ---- Report data
    // Makes Lines describe the session in hand (nothing to do while they still match).
    void LoadTrialLines();
    BOOL LinesMatchSession() const;
    void GetTrialValues(int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq,
        CCheckedArray<float>& tachogram);
    void GetNewFormatValues(int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq,
        CCheckedArray<float>& tachogram);
    void GetOldFormatValues(int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq,
        CCheckedArray<float>& tachogram);
    // The normative ranges of the current client and protocol (reloaded for every page).
    void LoadNormRanges();

    // ---- Drawing
    // The print job's page information, not owned; its current page chooses the trial.
    void SetPrintInfo(CPrintInfo* info) { pPrintInfo = info; }
    void OnDraw(CDC* dc);
    void CreateFonts(CDC* dc);
    // Puts back the font the last selection displaced, then selects font index (1 to 4,
    // any other index font 0) and keeps the font it displaced.
    void SelectFont(CDC* dc, int index);
    void DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
        UINT format, int font, BYTE framed);
    void PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style);
    void DrawBalanceReport(CDC* dc);
    // Lines narrower than the rectangle, cut at blanks; a word wider than the rectangle
    // is cut where it stops fitting.
    void WrapText(CDC* dc, const std::string& text, std::vector<std::string>* lines, RECT rect);

    // ---- Charts of the page
    void DrawRRTahogram(CDC* dc, RECT r);
    std::string DrawABD(CDC* dc, RECT r);
    void DrawComponents(CDC* dc, RECT r);
    void DrawRatio(CDC* dc, RECT r);
    void DrawPower(CDC* dc, const RECT* r);

    std::vector<CReportLine> Lines;
    BYTE bNormValid = 0;
    CPrintInfo* pPrintInfo = nullptr;
    int nTrialNo = 0;    // 1-based; its line is Lines[nTrialNo - 1]
    int nPagesDrawn = 0; // by the running OnDraw
    NormRecord NormLow {};
    NormRecord NormHigh {};
    NormRecord NormMean {};
    LOGFONT lfWork;
    CFont pFont[kReportFonts];
    CFont pOldFont;
    bool bOldFont = false; // pOldFont holds the displaced font
    int nTextHeight = 0;
    int nPixPerCmX = 0;
    int nPixPerCmY = 0;
    int nRow = 1;
    int nPageWidth = 0;
    int nPageHeight = 0;

private:
    // The texts of line i as the session in hand gives them (empty for a trial the
    // session does not hold).
    void BuildLineTexts(int trial, CReportLine& line) const;
    const CReportLine& PageLine() const;
    ReportNorms Norms() const;
    void ChartFrame(CDC* dc, const RECT& r, const RECT& plot);
    // The frame of a bar chart with its title above the plot, in font 2; the plot leaves
    // 3/d of the width on the left and 1/d on the right.
    RECT BarChartFrame(CDC* dc, const RECT& r, int d, const char* title);
    // A tick label of a chart's left axis: right-aligned in its row, from top to bottom.
    struct AxisLabel {
        std::string text;
        int top = 0;
        int bottom = 0;
    };
    // Tick k of 0 to 5 of a bar chart's axis; gives the row of its label.
    AxisLabel BarTick(CDC* dc, const RECT& plot, int k, const std::string& label);
    // The left axis's labels, right-aligned against `right` from the chart's left edge.
    // Where the chart's upward title (as VerticalTitle places it over the plot from pb up
    // ph) would run into one of them, all move right by the least distance that clears it.
    void LeftAxisLabels(CDC* dc, const RECT& r, int right, int pb, int ph, const std::string& title,
        const std::vector<AxisLabel>& labels);
    void VerticalTitle(CDC* dc, int x, int pb, int ph, const std::string& text);
    // What keeps an upward title off its chart's frame: half a millimetre.
    int TitleGap() const { return nPixPerCmX / 20 > 1 ? nPixPerCmX / 20 : 1; }
    // "Error Table Format.", once, after the drawing.
    void ReportTableError();

    bool bTableErrorShown = false;
};
