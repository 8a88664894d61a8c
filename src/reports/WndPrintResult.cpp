// The profile-test page: its frame, header block, tables and the order of its sections.
#include "reports/WndPrintResult.h"

#include "context/ZelApp.h"
#include "database/ClientRecord.h"
#include "database/FFDbase.h"
#include "reports/ReportTable.h"

#include <cmath>

namespace {

// Half up, truncated toward zero, as the page's coordinates are rounded.
int Round(double value)
{
    int out = 0;
    ReportPixel(value + 0.5, out);
    return out;
}

// Natural logarithm for the power and ratio groups of the summary. Zero gives minus infinity and a
// negative value NaN; nothing is clamped here.
float LnOf(float value)
{
    return std::log(value);
}

} // namespace

// The ids are stored unchecked; ClientName treats a client id of 0 or less as no client.
CWndPrintResult::CWndPrintResult(long clientId, long sessionId)
    : nClientId(clientId)
    , nSessionId(sessionId)
{
}

CWndPrintResult::~CWndPrintResult() = default;

// Returns a reference into reportView.Lines, or to one shared static empty line, so LoadTrialLines
// has to run first. Do not hold the reference across another load.
const CReportLine& CWndPrintResult::Line0() const
{
    static const CReportLine empty;
    return reportView.Lines.empty() ? empty : reportView.Lines.front();
}

std::string CWndPrintResult::ClientName() const
{
    CClientRecord client;
    // The id and database tests stand before GetClient, so it is not called without a database. On
    // failure the record is reset, so that no partly read name reaches the page.
    if (nClientId <= 0 || !theApp.Database || !theApp.Database->GetClient(static_cast<int>(nClientId), &client))
        client = CClientRecord();
    return client.FirstName + " " + client.LastName;
}

void CWndPrintResult::AppendResult(const std::string& name, const std::string& date)
{
    if (!pResults)
        return;
    ProfileResultRecord record;
    record.strName = name;
    record.strDate = date;
    record.Values = Line0().Values;
    record.bAnalysed = Line0().bAnalysed;
    pResults->push_back(record);
}

void CWndPrintResult::AppendResult()
{
    reportView.LoadTrialLines();
    AppendResult(ClientName(), Line0().strDate);
}

void CWndPrintResult::Label(CDC* dc, const std::string& text, int left, int top, int right, int bottom, UINT format)
{
    DrawFittedText(*dc, text, RECT { left, top, right, bottom }, format);
}

void CWndPrintResult::Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The text runs upward, so its width w becomes its height on the page and drawing starts at the
// lower end. With pb 1000, ph 400 and w 100 it starts at 1000 - 200 + 50 = 850 and ends at 750,
// centred on 800.
void CWndPrintResult::VerticalTitle(CDC* dc, int x, int pb, int ph, const std::string& text)
{
    SelectFont(dc, 3);
    const int w = dc->GetTextExtent(text).cx;
    dc->TextOut(x, pb - ph / 2 + w / 2, text);
}

void CWndPrintResult::Print(CDC* dc, int page)
{
    if (!dc)
        return;
    nPage = page;
    CreateFonts(dc);
    // No font of the page is selected yet: the printer's own font sizes the rows.
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    nTextHeight = tm.tmHeight;
    reportView.LoadTrialLines();
    DrawHeader(dc);
}

void CWndPrintResult::DrawHeader(CDC* dc)
{
    const int horzRes = dc->GetDeviceCaps(HORZRES);
    const int vertRes = dc->GetDeviceCaps(VERTRES);
    const int mmX = ReportPerMillimetre(dc, HORZRES, HORZSIZE);
    const int mmY = ReportPerMillimetre(dc, VERTRES, VERTSIZE);
    // A centimetre is kept as ten whole millimetres, so MmX and MmY give back exactly mmX and mmY.
    nPixPerCmX = 10 * mmX;
    nPixPerCmY = 10 * mmY;
    const int h = nTextHeight;
    // The inner frame, from which the sections are placed. At 10 pixels a millimetre on a 2000 by
    // 2800 page it is 110, 110, 1890, 2590: the bottom margin is a centimetre wider than the
    // others.
    const RECT frame { nPixPerCmX + mmX, nPixPerCmY + mmY, horzRes - nPixPerCmX - mmX, vertRes - 2 * nPixPerCmY - mmY };
    const int L = frame.left, T = frame.top, R = frame.right;

    SelectFont(dc, 0);
    dc->SetBkMode(TRANSPARENT);
    // A double frame a millimetre apart, white inside.
    dc->Rectangle(nPixPerCmX, nPixPerCmY, horzRes - nPixPerCmX, vertRes - 2 * nPixPerCmY);
    dc->Rectangle(frame);

    nRow = 2;
    DrawTextBox(dc, L, T, R, T + 2 * h - h / 2, 0, "ZEL Profile Test", 0x25, 4, 1);

    const std::string name = ClientName();
    const CReportLine& line = Line0();
    SelectFont(dc, 0);
    // Measured in font 0, the font of the labels, so that the font 1 values start clear of "Date
    // of Birth:". The left values stand half a centimetre further from their labels than the right
    // ones.
    const int Wd = dc->GetTextExtent("Date of Birth: ").cx;
    const int label1 = L + nPixPerCmX / 2;
    const int value1 = L + nPixPerCmX + Wd;
    const int label2 = L + (R - L) / 2 + nPixPerCmX / 2;
    const int value2 = label2 + Wd;
    struct BlockRow {
        int row;
        const char* label1;
        const std::string* value1;
        const char* label2;
        const std::string* value2;
    };
    const BlockRow block[] = {
        { 2, "Name:", &name, nullptr, nullptr },
        { 3, "Date:", &line.strDate, "Time:", &line.strTime },
        { 4, "Sex:", &line.strSex, "Duration:", &line.strDuration },
        { 5, "Date of Birth:", &line.strBirthday, nullptr, nullptr },
    };
    for (const BlockRow& b : block) {
        nRow = b.row;
        const int y = T + nRow * h;
        SelectFont(dc, 0);
        dc->TextOut(label1, y, b.label1);
        if (b.label2)
            dc->TextOut(label2, y, b.label2);
        SelectFont(dc, 1);
        dc->TextOut(value1, y, *b.value1);
        if (b.value2)
            dc->TextOut(value2, y, *b.value2);
    }

    nRow = 6;
    DrawTables(dc, frame, name, line.strDate);
    // The page ends with the font it started with.
    RestoreFont(dc);
}

// Places the sections from top to bottom in text rows of height h. Neighbouring boxes repeat the
// same edge expression, such as T + 9 * h - h / 2, so that they meet exactly even when h is odd.
void CWndPrintResult::DrawTables(CDC* dc, RECT frame, const std::string& name, const std::string& date)
{
    const int L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
    const int h = nTextHeight;
    const int mmX = MmX();
    const int Mid = L + (R - L) / 2;
    const int Xs = R - (R - L) / 3;
    const CReportLine& line = Line0();
    const ReportValues& v = line.Values;
    const auto title = [&](int left, int top, int right, int bottom, const char* text) {
        DrawTextBox(dc, left, top, right, bottom, 0, text, 0x25, 1, 1);
    };

    // The page's results.
    AppendResult(name, date);

    // The two tables under their titles, without references.
    nRow = 7;
    title(L, T + 7 * h, Mid, T + 9 * h - h / 2, "Time Domain Analysis");
    title(Mid, T + 7 * h, R, T + 9 * h - h / 2, "Frequency Domain Analysis");
    nRow = 9;
    tableStyle = TableStyle { 1, 1, 1 };
    const ReportNorms none;
    std::vector<ReportTableRow> rows = TimeDomainRows(v, none, line.bAnalysed);
    PrintTable(dc, RECT { L, T + 9 * h - h / 2, Mid, T + 18 * h - h / 2 }, &rows, &tableStyle);
    rows = FrequencyDomainRows(v, none, true, true, line.bAnalysed);
    PrintTable(dc, RECT { Mid, T + 9 * h - h / 2, R, T + 18 * h - h / 2 }, &rows, &tableStyle);

    // The chart band: tachogram over two thirds, spectrum over the last.
    nRow = 16;
    SelectFont(dc, 0);
    title(L, T + 18 * h - h / 2, Xs, T + 19 * h, "R-R Interval Tachogram");
    title(Xs, T + 18 * h - h / 2, R, T + 19 * h, "Power Spectrum");
    nRow = 19;
    const int Y0 = T + 19 * h;
    // Half the height below row 19, then set off from row 16, so the charts end three rows above
    // the middle. With T 110, B 2590 and h 40, half is 1719 / 2 = 859 and Y1 is 110 + 640 + 859 =
    // 1609.
    const int half = (B - T - 19 * h - 1) / 2;
    const int Y1 = T + 16 * h + half;
    // Emptied first, because the array is a member and would otherwise still hold the points of a
    // page printed before.
    arrTachogram.RemoveAll();
    arrTachogram.SetSize(0, std::max(1, line.Tachogram.GetSize()));
    for (int i = 0; i < line.Tachogram.GetSize(); ++i)
        arrTachogram.Add(line.Tachogram.Get(i));
    DrawTachogram(dc, RECT { L, Y0, Xs, Y1 });
    const RECT spectrum { Xs, Y0, R, Y1 };
    DrawSpectrum(dc, &spectrum);

    // The balance diagram.
    const int Bn = B - (3 * nPixPerCmY) / 2;
    const int lowerTop = Y1 + 2 * h - h / 2;
    title(Xs, Y1, R, lowerTop, "Autonomic Balance Diagram");
    DrawBalance(dc, RECT { Xs, lowerTop, R, Bn });

    // The five summary groups side by side.
    title(L, Y1, Xs, lowerTop, "Summary");
    const int w = Xs - L;
    const int fifth = L + Round(static_cast<double>(w) * 0.8333333);
    struct Group {
        int left, right;
        std::vector<float> values;
        float minimum, maximum;
        const char* caption;
        std::vector<std::string> names;
        std::vector<COLORREF> colours;
        BYTE stacked;
    };
    const COLORREF lfColour = 0x73DDC0, hfColour = 0x9698EC;
    // A trial without results has no dominance to name.
    std::vector<std::string> dominance;
    // The test is strict, so equal powers are named "HF Dominance".
    if (line.bAnalysed)
        dominance.push_back(v[RV_LF] > v[RV_HF] ? "LF Dominance" : "HF Dominance");
    // Neighbours share their edges, and multiplying before dividing keeps the loss below one
    // pixel: for w 1187, (3 * w) / 9 is 395, while 3 * (w / 9) would be 393. Powers and the ratio
    // are passed as logarithms to fit their scales: a power of 1000 becomes 6.9 on 0 to 10, a
    // ratio of 1 becomes 0 on -1 to 4.
    const Group groups[] = {
        { L, L + w / 9, { v[RV_HR] }, 40.0f, 120.0f, "", { "HR" }, { 0x45558F }, 0 },
        { L + w / 9, L + (3 * w) / 9, { v[RV_SDNN], v[RV_RMSSD] }, 0.0f, 120.0f, "", { "SDNN", "RMS-SD" },
            { 0xDCDBAF, 0xBF9DC2 }, 0 },
        { L + (3 * w) / 9, L + (6 * w) / 9,
            { LnOf(v[RV_TOTAL_POWER]), LnOf(v[RV_VLF]), LnOf(v[RV_LF]), LnOf(v[RV_HF]) }, 0.0f, 10.0f, "",
            { "TP", "VLF", "LF", "HF" }, { 0x6996ED, 0xE4BE60, lfColour, hfColour }, 0 },
        { L + (6 * w) / 9, fifth, { v[RV_LF_NORM], v[RV_HF_NORM] }, 0.0f, 100.0f, "HF norm", { "LF norm" },
            { lfColour, hfColour }, 1 },
        { fifth, Xs, { LnOf(v[RV_LF_HF]) }, -1.0f, 4.0f, "LF/HF Ratio", dominance, { 0xC9A1B3 }, 0 },
    };
    for (const Group& g : groups)
        DrawSummary(dc, RECT { g.left, lowerTop, g.right, Bn }, &g.values, g.minimum, g.maximum, g.caption, &g.names,
            &g.colours, g.stacked);

    // Two ruled lines for a handwritten note.
    SelectFont(dc, 1);
    const char* note = "Test note: ";
    dc->TextOut(L + mmX, Bn, note);
    // The strip below the diagrams, one and a half centimetres high. The lines at one and two
    // thirds of it start where the note text, measured in its own font 1, ends.
    const int d = B - Bn;
    const int wn = dc->GetTextExtent(note).cx;
    Line(dc, L + mmX + wn, Bn + d / 3, R - mmX, Bn + d / 3);
    Line(dc, L + mmX + wn, Bn + (2 * d) / 3, R - mmX, Bn + (2 * d) / 3);

    // The page ends with the small font selected.
    SelectFont(dc, 2);
}

void CWndPrintResult::PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style)
{
    if (!dc || !rows)
        return;
    TablePainting paint;
    paint.font = 0;
    // The layout hands each cell back through this callback, which keeps the font it chose. It
    // captures this, so it must not outlive the page object.
    paint.cell = [this](CDC& cdc, const RECT& cell, const std::string& text, int font) {
        DrawTextBox(&cdc, cell.left, cell.top, cell.right, cell.bottom, 0, text, 0x24, font, 0);
    };
    // Outside a paint: the batch import prints, so the message may come at once.
    if (!LayoutReportTable(*dc, rect, *rows, style, paint))
        ShowTableFormatError();
}
