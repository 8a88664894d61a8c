// The group statistics in the started program: the menu item a user finds greyed, the
// screen opened through the command's handler, its picture, its printout and the way
// back to the list.
#include "FrameDriver.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "app/ZelView.h"
#include "database/PrimDataSet.h"
#include "reports/ViewStatistic.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

namespace {

int AddClient(CFFDbase& db, const std::string& last, const std::string& first, int sex, int birthYear)
{
    CClientRecord r;
    r.LastName = last;
    r.FirstName = first;
    r.Sex = sex;
    r.Birthday = COleDateTime(birthYear, 4, 1, 0, 0, 0);
    return db.AddClient(0, &r);
}

// A session of both trials with results as a stored row of the older format holds them.
void AddSession(CFFDbase& db, int client, int protocol, int day, float hr)
{
    CSessionRecord s;
    EXPECT_TRUE(
        db.AddSession(client, protocol, &s, COleDateTime(2024, 3, day, 9, 0, 0), FALSE, theApp.Questionnaire.get()));
    for (int trial : { 0, 1 }) {
        CPrimDataSet& set = *db.pPrimDataSet;
        EXPECT_TRUE(set.AddNewRecord());
        set.ClientRecID = client;
        set.ProtocolRecID = protocol;
        set.SessionRecID = s.SessionRecID;
        set.TrialNmb = trial;
        set.Time = 300.0f;
        CCheckedArray<float> hrt, results;
        for (float v : { hr, hr + 2.0f, hr - 1.0f })
            hrt.Add(v);
        const float stored[kResultCount] = { hr + trial, 4.0f, 90.0f, 60000.0f / hr, 55.0f, 42.0f, 350.0f, 500.0f,
            900.0f, 1900.0f, 1.4f, 58.0f, 41.0f };
        for (float v : stored)
            results.Add(v);
        CComSet::SetFloatBlob(hrt, set.HRT);
        CComSet::SetFloatBlob(results, set.ZEL);
        EXPECT_TRUE(set.UpdateRecord());
    }
}

void Fill(CFFDbase& db)
{
    const int group = Stored::Protocol(db, "Group", { "Rest", "Paced breathing" });
    ASSERT_NE(group, 0);
    CProtocolRecord other;
    other.Name = "Other";
    other.Trials.resize(1);
    ASSERT_TRUE(db.AddProtocol(&other));
    AddSession(db, AddClient(db, "Ames", "Ann", 1, 1983), group, 1, 72.0f);
    AddSession(db, AddClient(db, "Bell", "Bea", 1, 1993), group, 2, 64.0f);
    AddSession(db, AddClient(db, "Cole", "Carl", 0, 1970), group, 3, 58.0f);
}

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(StatisticsScreen, ANewUserFindsItGreyedAndTheScreenShowsPrintsAndGoesBack)
{
    StartedApp app(Fill);
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    frame.showNormal();
    frame.resize(1280, 800);

    // The Session menu's item is greyed whatever is selected.
    QAction* item = frame.Action(ID_SESSION_GROUP_STATISTICS);
    ASSERT_NE(item, nullptr);
    UpdateMenusOf(frame, ID_SESSION_GROUP_STATISTICS);
    EXPECT_FALSE(item->isEnabled());

    // Behind it the screen is complete: the command's handler with the protocol chosen.
    app.prompt.ExpectDialog(IDD_PROTOCOL_TRIAL, [](void* p) {
        auto* list = Control<QListWidget>(AsDialog(p), "protocols");
        const auto found = list->findItems("Group", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            list->setCurrentItem(found.front());
        Click(AsDialog(p), "ok");
        return ResultOf(AsDialog(p));
    });
    const CommandEntry* command = frame.Commands().Find(ID_SESSION_GROUP_STATISTICS);
    ASSERT_NE(command, nullptr);
    command->handler();
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.nToolbarId, IDR_STATISTICS_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 8);
    auto* view = frame.View()->findChild<CViewStatistic*>("CViewStatistic");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->aRows.size(), 4u) << "two trials of each woman's session";
    EXPECT_EQ(view->GetGroupCount(), 2);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The screen: grey around and inside the tables, black on their frames.
    frame.UpdateToolbar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetTotalSize().cy > 100; }))
        << "the tables laid out; their height is " << view->GetTotalSize().cy;
    const QImage shot = frame.grab().toImage();
    const std::string folder = BinPath("../screenshots");
    QDir().mkpath(QString::fromStdString(folder));
    ASSERT_TRUE(shot.save(QString::fromStdString(folder + "/statistics_screen.png")));
    const QImage screen = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int cmX = view->nPixPerCmX, cmY = view->nPixPerCmY, mmX = cmX / 10, mmY = cmY / 10;
    const int mid = cmY + 3 * view->nTextHeight;
    ASSERT_LT(mid, screen.height());
    EXPECT_EQ(Pixel(screen, cmX / 2, cmY / 2), 0xC0C0C0u) << "the background";
    EXPECT_EQ(Pixel(screen, cmX, mid), 0x000000u) << "the outer frame";
    EXPECT_EQ(Pixel(screen, cmX + 1, mid), 0xFFFFFFu) << "the white margin inside it";
    EXPECT_EQ(Pixel(screen, cmX + mmX, mid), 0x000000u) << "the table's black frame";
    EXPECT_EQ(Pixel(screen, cmX + mmX + 2, cmY + mmY + 2), 0xC0C0C0u) << "the table's grey";

    // The toolbar's Print is greyed there, as on every screen but the summaries and the
    // questionnaire results; behind it the view prints into a PDF: one page per group.
    EXPECT_FALSE(frame.Commands().IsEnabled(ID_MODE_PRINT, CurrentUiState()));
    const std::string pdf = app.dir.File("statistics.pdf");
    ExpectPrintToPdf(app.prompt, pdf);
    const CommandEntry* print = frame.Commands().Find(ID_MODE_PRINT);
    ASSERT_NE(print, nullptr);
    print->handler();
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(PdfPages(pdf), 2);
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    for (const char* part : { "Rest", "Paced breathing", "Mean HR", "1.Bell, Bea", "2.Bell, Bea", "3.Ames, Ann" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("Cole"), std::string::npos) << "no male client";
    const QImage page = PdfFirstPage(app.dir, pdf, "-aa no -aaVector no");
    ASSERT_FALSE(page.isNull());
    // Near the left edge, 1 and 1.1 cm in, the outer frame and the table's frame run down
    // the first band: black on the frames, white between and inside.
    std::vector<int> frames;
    int top = -1, bottom = -1;
    for (int x = page.width() / 40; x < page.width() / 10; ++x) {
        // The longest unbroken black run of the column: a line, not text.
        int run = 0, first = 0;
        for (int y = 0; y < page.height() / 4; ++y) {
            run = Pixel(page, x, y) == 0 ? run + 1 : 0;
            if (run > page.height() / 40) {
                first = y - run + 1;
                while (y + 1 < page.height() && Pixel(page, x, y + 1) == 0)
                    ++y;
                if (frames.empty() || x > frames.back() + 1)
                    frames.push_back(x);
                top = first;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_EQ(frames.size(), 2u) << "two frame lines";
    // A quarter down the band: above the separator line, left of the first column.
    const int tableX = frames[1], middle = top + (bottom - top) / 4;
    EXPECT_EQ(Pixel(page, frames[0], middle), 0u);
    EXPECT_EQ(Pixel(page, tableX, middle), 0u) << "black on the table's frame";
    EXPECT_EQ(Pixel(page, frames[0] + 1, middle), 0xFFFFFFu);
    EXPECT_EQ(Pixel(page, tableX + 2, middle), 0xFFFFFFu) << "white inside: nothing is filled on paper";

    // Back to Main Mode: the list, and the view is gone.
    ClickButton(frame, ID_STATISTICS_BACK);
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(frame.View()->pStatistic, nullptr);
    EXPECT_EQ(frame.View()->findChild<CViewStatistic*>("CViewStatistic"), nullptr);
}
