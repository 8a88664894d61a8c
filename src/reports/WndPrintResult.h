#pragma once
// The profile-test printout: one "ZEL Profile Test" page of the first trial of the session
// in hand (client and trial block, the time- and frequency-domain tables, the R-R interval
// tachogram, the power spectrum, the autonomic balance diagram, the five summary groups
// and the ruled test-note lines). Each page appends the trial's results to the caller's
// collection. The trial data come from the embedded report renderer's line 0, built from
// the session data, curClient and curProtocol in hand; the page header reads its client
// by id.
#include "analysis/PowerSpectrum.h"
#include "platform/CheckedArray.h"
#include "reports/PrintCommon.h"
#include "reports/ReportAxes.h"
#include "reports/ReportRows.h"
#include "reports/ReportView.h"

#include <algorithm>
#include <string>
#include <vector>

// What one printed page leaves in the caller's collection.
struct ProfileResultRecord {
    std::string strName; // FirstName, a blank, LastName
    std::string strDate; // the trial's start date "%m/%d/%Y"
    ReportValues Values {};
    bool bAnalysed = true; // false: the analysis computed nothing for the trial
};

// The value printed with "%f" and cut after that many decimals, or at the point for none;
// never rounded.
inline std::string FormatFixed(float value, int decimals)
{
    return ReportAxisLabel(value, decimals);
}

class CWndPrintResult : public CPrintCommon {
public:
    CWndPrintResult(long clientId, long sessionId);
    ~CWndPrintResult() override;

    // Draws one whole page into dc, on which the caller has started a page.
    void Print(CDC* dc, int page);
    // The page frame, the title and the client and trial block; then the sections.
    void DrawHeader(CDC* dc);
    void DrawTables(CDC* dc, RECT frame, const std::string& name, const std::string& date);
    // The report's table layout: cells in font 0 as unframed text boxes, no fill.
    void PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style);
    void DrawTachogram(CDC* dc, RECT section);
    void DrawSpectrum(CDC* dc, const RECT* section);
    void DrawBalance(CDC* dc, RECT section);
    void DrawSummary(CDC* dc, RECT group, const std::vector<float>* values, float minimum, float maximum,
        const std::string& caption, const std::vector<std::string>* names, const std::vector<COLORREF>* colours,
        BYTE stacked);

    // Appends {name, date, the values of line 0} to the collection (nothing without one).
    void AppendResult(const std::string& name, const std::string& date);
    // The record a page would append, for a record that is not printed: the lines are
    // built and the client read as for a page.
    void AppendResult();

    // The client's first name, a blank and the last name; " " for a client not stored.
    std::string ClientName() const;
    // Line 0 of the report renderer; an empty line when the protocol has no trial.
    const CReportLine& Line0() const;

    std::vector<ProfileResultRecord>* pResults = nullptr; // the caller's, set before Print
    CCheckedArray<float> arrTachogram;
    int nPage = 0;
    TableStyle tableStyle;
    int nTextHeight = 0;
    long nClientId = 0;
    long nSessionId = 0;
    CReportView reportView;

private:
    // One millimetre across and down.
    int MmX() const { return nPixPerCmX / 10; }
    int MmY() const { return nPixPerCmY / 10; }
    void Label(CDC* dc, const std::string& text, int left, int top, int right, int bottom, UINT format);
    void Line(CDC* dc, int x1, int y1, int x2, int y2);
    // The upward text in font 3, centred on the height from pb up ph, from x.
    void VerticalTitle(CDC* dc, int x, int pb, int ph, const std::string& text);
    // What keeps a vertical title off its section's frame and off its scale's labels.
    int TitleGap() const { return std::max(1, MmX() / 2); }
    // The breadth of a vertical title: its text height in font 3; font 2 is selected after.
    int TitleDepth(CDC* dc, const std::string& text);
    // The widest of the texts in the current font.
    static int Widest(CDC* dc, const std::vector<std::string>& texts);
};
