// The report of a two-trial session drawn on screen (a picture) and printed to PDF.
#include "ReportFixture.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialNotes.h"
#include "reports/ReportScrView.h"
#include "reports/ReportView.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QScrollBar>

namespace {

COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

class ReportPicture : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        UseNormLibrary();
        StoreTrial(0, 300, 68.0f);
        StoreTrial(1, 300, 76.0f);
        theApp.TrialNotes->SetNote(0, "Client relaxed, eyes closed.");
    }
};

} // namespace

TEST_F(ReportPicture, TwoTrialsOnScreenOneBelowTheOther)
{
    const DeviceCaps caps = DeviceCaps::Display(1280, 1024);
    CReportView view;
    // A first drawing tells the report's size.
    CRecordingDC measure(caps);
    view.OnDraw(&measure);
    ASSERT_EQ(view.nPagesDrawn, 2);
    const int Uy = 1024 / caps.vertSize;
    const int P = 2 * (1024 - 20 * Uy) - Uy;
    EXPECT_EQ(view.nPageHeight, 2 * P + Uy);
    EXPECT_EQ(view.nPageWidth, 1280 - 10 * (1280 / caps.horzSize));

    QImage image = ReportImage(1280, view.nPageHeight);
    {
        CImageDC dc(image, caps);
        view.OnDraw(&dc);
    }
    SaveRendered(image, "report-two-trials");
    // The page is filled with the background colour, the charts' plots with the plot colour.
    const int cm = view.nPixPerCmX;
    EXPECT_EQ(PixelAt(image, cm + 3 * cm / 10, P / 2), theApp.clrBackground);
    EXPECT_EQ(PixelAt(image, cm + 3 * cm / 10, P + P / 2), theApp.clrBackground);
    // Left of the outer frame nothing is drawn.
    EXPECT_EQ(PixelAt(image, cm / 2, P / 2), 0xFFFFFFu);
}

TEST_F(ReportPicture, PrintsOneSheetPerTrialToPdf)
{
    const std::string pdf = folder->File("report.pdf");
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        SetLetterPage(writer);
        CPrinterDC dc(writer);
        ASSERT_GE(dc.StartDoc("ZEL Document"), 0);
        CReportView view;
        CPrintInfo info;
        info.nMaxPage = 2;
        for (unsigned page = 1; page <= 2; ++page) {
            dc.StartPage();
            info.nCurPage = page;
            view.SetPrintInfo(&info);
            view.OnDraw(&dc);
            EXPECT_EQ(view.nPagesDrawn, 1);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    EXPECT_EQ(PdfPages(pdf), 2);
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    for (const char* part :
        { "Ada", "Lovelace", "Autonomic Balance Report", "Time Domain Analysis", "Frequency Domain Analysis",
            "Trial name 1", "Trial name 2", "Client relaxed", "Ref.(Ln)", "valid for 5-min records only" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    Shell("cp '" + pdf + "' '" ZEL_RENDER_DIR "/report-two-trials.pdf'");
}

TEST_F(ReportPicture, ScrollViewRangeIsTheReportAndSetModeGoesBackToTheTop)
{
    CReportScrView view;
    view.resize(900, 700);
    view.SetMode(0);
    view.show();
    QImage first = view.grab().toImage();
    const CReportView* report = view.ReportView();
    ASSERT_GT(report->nPageHeight, 0);
    EXPECT_EQ(view.GetTotalSize().cy, report->nPageHeight);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), report->nPageHeight - view.viewport()->height());

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QImage scrolled = view.grab().toImage();
    EXPECT_NE(first, scrolled);
    EXPECT_EQ(view.GetScrollPosition().y, view.verticalScrollBar()->maximum());

    // Another session: one trial only. Showing the page again starts at the top with the
    // new report's size.
    theApp.SessionData->Clear();
    StoreTrial(0, 300, 70.0f);
    theApp.bReportValid = 0;
    view.SetMode(0);
    view.grab();
    EXPECT_EQ(view.GetScrollPosition().y, 0);
    EXPECT_EQ(view.GetTotalSize().cy, report->nPageHeight);
    EXPECT_EQ(report->nPagesDrawn, 1);
}

namespace {

// The page of the program's printer (high resolution, its own margins) on that paper.
DeviceCaps PrinterCaps(QPageSize::PageSizeId paper)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(paper));
    DeviceCaps c = DeviceCaps::Printer(printer.width(), printer.height(), printer.logicalDpiY());
    c.logPixelsX = printer.logicalDpiX();
    c.horzSize = printer.widthMM();
    c.vertSize = printer.heightMM();
    return c;
}

} // namespace

// The charts' upward axis titles stand clear of their tick labels, at the fonts of the
// screen and of paper: the LF/HF chart's "ln(n.u.)" and every other one.
TEST_F(ReportPicture, AxisTitlesClearTheirTickLabels)
{
    struct Target {
        const char* name;
        DeviceCaps caps;
        bool printing;
    };
    const Target targets[] = {
        { "screen 1280", DeviceCaps::Display(1280, 1024), false },
        { "screen 1920", DeviceCaps::Display(1920, 1080), false },
        { "letter 300 dpi", DeviceCaps::Printer(2550, 3300, 300), true },
        { "letter 600 dpi", DeviceCaps::Printer(5100, 6600, 600), true },
        { "PDF 1200 dpi", DeviceCaps::Printer(10200, 13200, 1200), true },
        { "A4 printer", PrinterCaps(QPageSize::A4), true },
        { "letter printer", PrinterCaps(QPageSize::Letter), true },
    };
    for (const Target& t : targets) {
        CRecordingDC dc(t.caps, t.printing);
        CReportView view;
        view.OnDraw(&dc);
        const DcLog& log = dc.Log();
        int ratioLabels = 0;
        for (const DcRecord* title : log.Find("Text")) {
            if (title->escapement != 900)
                continue;
            const RECT titleBox = TextBounds(*title);
            // The chart: the smallest frame that holds the title, which keeps off its edges.
            RECT chart {};
            long long area = -1;
            for (const DcRecord* f : log.Find("Rectangle")) {
                const RECT frame { f->v[0], f->v[1], f->v[2], f->v[3] };
                const long long a = static_cast<long long>(frame.right - frame.left) * (frame.bottom - frame.top);
                if (Inside(titleBox, frame) && (area < 0 || a < area)) {
                    chart = frame;
                    area = a;
                }
            }
            EXPECT_TRUE(titleBox.left > chart.left && titleBox.right < chart.right) << t.name << ": " << title->text;
            for (const DcRecord* r : log.Find("DrawText")) {
                // Its tick labels: right-aligned boxes from its left edge.
                if (r->v[0] != chart.left || r->style != 0x26 || r->v[1] < chart.top || r->v[3] > chart.bottom)
                    continue;
                if (title->text == "ln(n.u.)")
                    ++ratioLabels;
                EXPECT_FALSE(Overlap(titleBox, r->box))
                    << t.name << ": \"" << r->text << "\" at " << r->box.left << ".." << r->box.right << " under \""
                    << title->text << "\" at " << titleBox.left << ".." << titleBox.right;
            }
        }
        EXPECT_EQ(ratioLabels, 6 * view.nPagesDrawn) << t.name << ": six labels on each LF/HF chart";
    }
}
