#pragma once
// What the report tests share: a working folder, the default colours, a client and a
// protocol, and a session in memory built from synthetic heart beats.
#include "platform/Clock.h"
#include "platform/gui/Dc.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPdfWriter>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A protocol of `count` trials of `seconds` each, named "Trial name 1", ...
    void SetProtocol(int count, float seconds = 300.0f);
    // Records trial `trial` live: beats whose intervals swing at 0.1 Hz and 0.25 Hz
    // around 60000 / meanHr ms for `seconds`.
    void StoreTrial(int trial, int seconds = 300, float meanHr = 70.0f);
    // Adds trial `trial` as the session summary reads a stored one back (empty slots for
    // the indexes before it that are missing), with that many GSR and TMP values.
    void LoadTrial(int trial, int seconds = 300, float meanHr = 70.0f, int gsrValues = 0, int tmpValues = 0);
    // The normative-data library of the program, loaded from the working folder.
    void UseNormLibrary();

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ScopedClock> scopedClock;
    ScriptedPrompt prompt;
};

// The beat-by-beat heart rates (bpm) of a synthetic trial.
std::vector<float> SyntheticHeartRates(int seconds, float meanHr);

// A letter page of 300 dpi without margins.
void SetLetterPage(QPdfWriter& writer);
// An image and a screen context on it for a display of the given size at 96 dpi.
QImage ReportImage(int width, int height);
// Saves a rendered picture beside the test build.
void SaveRendered(const QImage& image, const std::string& name);
// An A4 page of 600 dpi: 4960 x 7016 dots for 210 x 297 mm.
DeviceCaps A4Printer();
// The first Text or DrawText record of that text; null when none was drawn.
const DcRecord* FindDrawn(const DcLog& log, const std::string& text);
// The first Text record of that text; null when none was drawn.
const DcRecord* FindText(const DcLog& log, const std::string& text);
// A Rectangle record of exactly that rectangle.
bool HasRectangle(const DcLog& log, const RECT& r);
// The texts a recording drew, in order.
std::vector<std::string> TextsOf(const DcLog& log);
bool HasText(const DcLog& log, const std::string& text);

// The cell a text record covers on the page: upright as recorded, or turned a quarter
// round about its reference point when it reads upwards.
RECT TextBounds(const DcRecord& text);
bool Inside(const RECT& inner, const RECT& outer);
bool Overlap(const RECT& a, const RECT& b);
// Each pair of drawn, non-empty texts inside the area whose cells overlap, as "a | b".
std::vector<std::string> CollidingTexts(const DcLog& log, const RECT& area);
// Each DrawText text wider or taller than its rectangle, or outside it.
std::vector<std::string> TextsOutOfTheirBoxes(const DcLog& log);
