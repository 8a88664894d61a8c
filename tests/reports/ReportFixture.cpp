/*
 * Prepares a repeatable client, protocol and session in the global theApp for the report tests,
 * and supplies helpers that examine what a report drew. SetUp installs a manual clock and fresh
 * session objects, after which StoreTrial or LoadTrial turns synthetic heart rates into trials of
 * theApp.SessionData. SetProtocol can replace the default two trials, and TearDown takes the
 * shared state down again. The free functions set up pages and images, or search a DcLog for texts
 * and rectangles and for texts that collide or leave their boxes.
 */
#include "ReportFixture.h"

#include "analysis/NormRanges.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/GraphAdjust.h"
#include "platform/gui/FontMap.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

// theApp outlives a single test, so the settings the tests change are written here instead of
// being assumed. The clock is in place before the session objects are created and before a trial
// can be stored.
void ReportTest::SetUp()
{
    folder = std::make_unique<TempFolder>();
    // 2024-03-05 14:30:00 UTC.
    clock = std::make_unique<ManualClock>(1709649000.0);
    scopedClock = std::make_unique<ScopedClock>(clock.get());
    SetTextAntialiasing(false);
    // The colours of a new configuration.
    const COLORREF params[14] = { 0x00007F, 0x007F00, 0x007F7F, 0x7FBF00, 0xBF7F00, 0xBFBF00, 0x00BF00, 0x00BF7F,
        0x007FBF, 0x0000BF, 0xBF00BF, 0x00BF7F, 0x00BF00, 0x7F0000 };
    std::copy(std::begin(params), std::end(params), theApp.clrParam);
    // A COLORREF keeps red in its lowest byte, so this row starts with red, 0x0000FF, and has blue
    // at 0xFF0000.
    const COLORREF trials[10]
        = { 0x0000FF, 0x007FFF, 0x00FFFF, 0x00FFBF, 0x00FF00, 0x7FFF00, 0xFFFF00, 0xFF7F00, 0xFF0000, 0xFF00FF };
    std::copy(std::begin(trials), std::end(trials), theApp.clrTrial);
    theApp.clrPlot = 0xFFFFFF;
    theApp.clrBackground = 0xBFBFBF;
    theApp.bShowLn = 1;
    theApp.bColorPrint = 0;
    theApp.bNewFormatRow = 1;
    theApp.nListClientsBy = 0;
    theApp.nEdition = 0;
    theApp.bReportValid = 0;
    theApp.bSummaryFromRun = 0;
    theApp.strNormDll.clear();
    theApp.nClientRecID = theApp.nProtocolRecID = theApp.nSessionRecID = 0;
    theApp.curClient = {};
    theApp.curClient.FirstName = "Ada";
    theApp.curClient.LastName = "Lovelace";
    theApp.curClient.ClientId = "AL-1";
    theApp.curClient.Birthday = COleDateTime(1980, 5, 17, 0, 0, 0);
    // The report shows 1 as Female and 0 as Male.
    theApp.curClient.Sex = 1;
    theApp.SessionData.Create();
    theApp.TrialNotes.Create();
    theApp.GraphAdjust.Create();
    SetProtocol(2);
}

// The order matters: the norm folder setting is dropped before the temporary folder it may name,
// and the scoped clock goes before the clock whose raw pointer it was given. The prompt is checked
// last, after everything else has been torn down.
void ReportTest::TearDown()
{
    SetNormRangesFolder({});
    theApp.strNormDll.clear();
    theApp.GraphAdjust.reset();
    theApp.TrialNotes.reset();
    theApp.SessionData.reset();
    theApp.curProtocol = {};
    theApp.curClient = {};
    theApp.nElapsedSec = 0;
    theApp.pfnGetViewMode = nullptr;
    scopedClock.reset();
    clock.reset();
    folder.reset();
    EXPECT_TRUE(prompt.Done());
}

// Starts from an empty protocol, so a second call replaces the trials and does not append to them.
// Names count from 1 while indexes count from 0: index 1 is Trial name 2.
void ReportTest::SetProtocol(int count, float seconds)
{
    theApp.curProtocol = {};
    theApp.curProtocol.Name = "Protocol";
    for (int i = 0; i < count; ++i) {
        CTrialDefinition t;
        t.DurationSec = seconds;
        SetTrialName(t, "Trial name " + std::to_string(i + 1));
        theApp.curProtocol.Trials.push_back(t);
    }
}

// Call it once per test at most, because copy_file throws when the target already exists. TearDown
// takes back both the folder and the library name.
void ReportTest::UseNormLibrary()
{
    std::filesystem::copy_file(BinPath("norm.dll"), folder->File("norm.dll"));
    SetNormRangesFolder(folder->Path());
    theApp.strNormDll = "norm.dll";
}

// Builds beats whose interval swings around 60000 / meanHr by 7% at 0.1 Hz and 5% at 0.25 Hz, one
// rhythm in the low and one in the high frequency band of heart rate variability. At 70 the mean
// is about 857 ms and the intervals stay between 754 and 960.
std::vector<float> SyntheticHeartRates(int seconds, float meanHr)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> rates;
    const double mean = 60000.0 / meanHr;
    double t = 0.0;
    while (t < seconds) {
        const double rr = mean + 0.07 * mean * std::sin(2 * kPi * 0.1 * t) + 0.05 * mean * std::sin(2 * kPi * 0.25 * t);
        rates.push_back(static_cast<float>(60000.0 / rr));
        // Time advances by the interval just made, so the waves are sampled at the beats
        // themselves. With a positive meanHr the interval stays above zero and the loop ends; 300
        // s at 70 gives about 350 beats.
        t += rr / 1000.0;
    }
    return rates;
}

// Stores a trial as if it had just been run, ending at the given length.
void ReportTest::StoreTrial(int trial, int seconds, float meanHr)
{
    CCheckedArray<float> beats;
    for (float r : SyntheticHeartRates(seconds, meanHr))
        beats.Add(r);
    // Set before the trial is stored, as the live session has no other source here for how long it
    // ran.
    theApp.nElapsedSec = seconds;
    theApp.SessionData->StoreLiveTrial(trial, beats);
    // Done after storing, so the next trial starts a minute after this one ended. The cast comes
    // before the multiplication to keep long trials out of int overflow.
    clock->AdvanceMs(static_cast<int64_t>(seconds) * 1000 + 60000);
}

// Enters a trial as a stored record, not as a live run, so neither the clock nor nElapsedSec is
// touched. Zero gsrValues or tmpValues leaves that series empty.
void ReportTest::LoadTrial(int trial, int seconds, float meanHr, int gsrValues, int tmpValues)
{
    // Read back for the session summary: a slot per trial index, empty slots for the
    // trials the session lacks.
    theApp.pfnGetViewMode = [] { return 3; };
    CTrialData row;
    row.nTrial = trial;
    row.fDuration = static_cast<float>(seconds);
    // Six minutes apart, like 300 s trials made by StoreTrial: trial 1 starts at 14:36. Trial 4,
    // at 14:54, is the last whose minute stays below 60.
    row.Start = COleDateTime(2024, 3, 5, 14, 30 + 6 * trial, 0);
    row.bNewFormat = theApp.IsNewFormatRow(); // the format the test gives the rows
    // A record holds intervals in milliseconds, whereas StoreLiveTrial takes the rates themselves.
    for (float r : SyntheticHeartRates(seconds, meanHr))
        row.Ibi.Add(60000.0f / r);
    for (int i = 0; i < gsrValues; ++i)
        row.Gsr.Add(4.0f + static_cast<float>(trial) + 0.5f * std::sin(static_cast<float>(i) * 0.05f));
    for (int i = 0; i < tmpValues; ++i)
        row.Tmp.Add(90.0f + static_cast<float>(trial) + 0.2f * std::cos(static_cast<float>(i) * 0.03f));
    theApp.SessionData->AddTrialFromRecord(row, 7, RowLoad::AtTrialIndex);
}

// Letter is 8.5 by 11 inches, so at 300 dots per inch without margins the drawing area is 2550 by
// 3300.
void SetLetterPage(QPdfWriter& writer)
{
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

QImage ReportImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    return image;
}

void SaveRendered(const QImage& image, const std::string& name)
{
    QDir().mkpath(ZEL_RENDER_DIR);
    image.save(QString::fromStdString(std::string(ZEL_RENDER_DIR) + "/" + name + ".png"));
}

DeviceCaps A4Printer()
{
    // The pixels and the millimetres must describe the same sheet: 210 / 25.4 * 600 is about 4960,
    // and 297 / 25.4 * 600 about 7016.
    DeviceCaps caps = DeviceCaps::Printer(4960, 7016, 600);
    caps.horzSize = 210;
    caps.vertSize = 297;
    return caps;
}

// Returns the first exact match from either text operation, or null. The pointer leads into the
// log's records, so it must not be used after the log is changed or gone.
const DcRecord* FindDrawn(const DcLog& log, const std::string& text)
{
    for (const DcRecord& r : log.records)
        if ((r.op == "Text" || r.op == "DrawText") && r.text == text)
            return &r;
    return nullptr;
}

// Unlike FindDrawn, this ignores DrawText records, for tests that need the anchor a Text record
// keeps in v.
const DcRecord* FindText(const DcLog& log, const std::string& text)
{
    for (const DcRecord* t : log.Find("Text"))
        if (t->text == text)
            return t;
    return nullptr;
}

// All four edges must agree exactly; a rectangle one pixel off does not count.
bool HasRectangle(const DcLog& log, const RECT& r)
{
    for (const DcRecord* rec : log.Find("Rectangle"))
        if (rec->v == std::vector<int> { r.left, r.top, r.right, r.bottom })
            return true;
    return false;
}

// Keeps drawing order, repeats and empty strings.
std::vector<std::string> TextsOf(const DcLog& log)
{
    std::vector<std::string> texts;
    for (const DcRecord& r : log.records)
        if (r.op == "Text" || r.op == "DrawText")
            texts.push_back(r.text);
    return texts;
}

bool HasText(const DcLog& log, const std::string& text)
{
    for (const std::string& t : TextsOf(log))
        if (t == text)
            return true;
    return false;
}

// Escapement counts tenths of a degree, so multiples of 3600 are upright and the recorded box
// holds as it is. The rest is computed as a quarter turn counterclockwise, 900, about the anchor
// in v: width becomes height upwards. A 40 by 10 box at anchor (100, 200) turns into left 100, top
// 160, right 110, bottom 200.
RECT TextBounds(const DcRecord& r)
{
    if (r.escapement % 3600 == 0)
        return r.box;
    const int x = r.v[0], y = r.v[1];
    const int w = r.box.right - r.box.left, h = r.box.bottom - r.box.top;
    const int u = r.box.left - x, v = r.box.top - y; // the cell's offset before turning
    return RECT { x + v, y - u - w, x + v + h, y - u };
}

// Edges may coincide, so a text that exactly fills its box is inside.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

// Strict comparisons let neighbours share an edge: a right side of 50 against a left side of 50 is
// no overlap.
bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Gathers the non-empty texts that reach into the area, then compares each pair once, using turned
// bounds where needed. A text drawn twice in the same place is reported as colliding with itself;
// an empty result means no collision.
std::vector<std::string> CollidingTexts(const DcLog& log, const RECT& area)
{
    std::vector<const DcRecord*> texts;
    for (const DcRecord& r : log.records)
        if ((r.op == "Text" || r.op == "DrawText") && !r.text.empty() && Overlap(TextBounds(r), area))
            texts.push_back(&r);
    std::vector<std::string> pairs;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (Overlap(TextBounds(*texts[i]), TextBounds(*texts[j])))
                pairs.push_back(texts[i]->text + " | " + texts[j]->text);
    return pairs;
}

std::vector<std::string> TextsOutOfTheirBoxes(const DcLog& log)
{
    std::vector<std::string> out;
    // A DrawText record keeps the rectangle it was given in v and the extent of the text in box,
    // so the two can be compared. Text records have an anchor instead of a rectangle and are left
    // out.
    for (const DcRecord* r : log.Find("DrawText"))
        if (!r->text.empty() && !Inside(r->box, RECT { r->v[0], r->v[1], r->v[2], r->v[3] }))
            out.push_back(r->text);
    return out;
}
