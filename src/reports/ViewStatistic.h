#pragma once
// The group statistics screen (view mode 8): for one protocol, one table per trial of
// the rows of every stored trial of its female clients' sessions, ordered by age, on a
// grey scrolling window; on paper one table a page. Building the rows also writes the
// age fits to the diagnostic file, and every drawing writes the rows it draws there.
#include "context/Records.h"
#include "platform/Progress.h"
#include "platform/gui/Dc.h"
#include "platform/gui/PrintInfo.h"
#include "reports/ReportFonts.h"
#include "reports/ReportRows.h"
#include "reports/ReportScrollArea.h"
#include "reports/StatisticRow.h"

#include <string>
#include <vector>

class CViewStatistic : public CReportScrollArea {
    Q_OBJECT
public:
    explicit CViewStatistic(QWidget* parent = nullptr);
    ~CViewStatistic() override;
    Q_DISABLE_COPY(CViewStatistic)

    // The protocol (ProtocolRecID) whose sessions the view lists.
    void SetProtocolId(long protocolId) { nProtocolId = protocolId; }
    // Rows and groups of the protocol's sessions, sorted, then the age fits. The progress
    // gets the session count as its range and one step per session. Leaves the last
    // session read loaded in the session data model.
    void BuildTable(IProgress& progress);
    // By age, ascending, as an exchange sort orders them (the order numbers the rows).
    void SortRows();

    // The screen from the top, or on a printer the page's group.
    void OnDraw(CDC* dc);
    BOOL OnEraseBkgnd(CDC* dc);
    void DrawTable(CDC* dc);
    void PrintTable(CDC* dc, RECT rect, const std::vector<ReportTableRow>* rows, const TableStyle* style);
    void DrawTextBox(CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text,
        UINT format, int font, BYTE framed);
    void CreateFonts(CDC* dc);
    void SelectFont(CDC* dc, int index);
    // The print job's page information, not owned; page p shows group p - 1.
    void SetPrintInfo(CPrintInfo* info) { pPrintInfo = info; }
    // The trial groups, which is the number of printed pages.
    int GetGroupCount() const { return static_cast<int>(aGroups.size()); }
    // Fitted result k of row `row` and its name (0 and the name unchanged out of range).
    double GetParam(unsigned k, int row, std::string& name) const;

    // Where the diagnostic lines go: ZelDebug.txt unless replaced.
    StatisticLineSink writeLine;

    int nCurGroup = 0;
    CPrintInfo* pPrintInfo = nullptr;
    long nProtocolId = 0;
    int nTextHeight = 0;
    std::vector<CStatisticRow> aRows;
    std::vector<StatisticGroup> aGroups;
    // The chosen protocol as the build read it: its trial count and names.
    CProtocolRecord protocol;
    COLORREF clrBackground = 0xC0C0C0;
    BYTE bFillOnPrinter = 0;
    int nPixPerCmX = 0;
    int nPixPerCmY = 0;
    LOGFONT lfWork;
    CFont pFont[kReportFonts];
    CFont pOldFont;
    bool bOldFont = false;
    // The scroll size the last screen drawing found.
    SIZE sizeDrawn { 100, 100 };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void WriteLine(const std::string& line);
    // Each message at most once while the view is open, and never inside a paint.
    void ReportWriteFailure();
    void ReportTableError();

    bool bWriteFailureShown = false;
    bool bTableErrorShown = false;
};
