#pragma once
// What the graph tests share: a fixed set of application colours, a temporary working
// folder (the drawing helpers write trace lines to Debug.log) and text without
// antialiasing.
#include "display/Graph.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <string>

constexpr COLORREF kPlot = 0xFFFF00;
constexpr COLORREF kBackground = 0xC0C0C0;
constexpr COLORREF kTrialColors[10]
    = { 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF80, 0x0080FF, 0x8000FF, 0x808000, 0x004080 };

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TempFolder> folder;
};

// The heart-rate scale: limits 10..210, steps 20, 40, ..., 200, granularity 5.
GraphSettings HeartRateSettings(int yBase = 0, int ySpan = 200, int autoScale = 1, int anchor = 0);

QImage BlankImage(int width, int height, COLORREF clr = 0xFFFFFF);
// Saves a rendered picture beside the test build.
void SaveRendered(const QImage& image, const std::string& name);

// The texts of a recording, by target.
std::vector<const DcRecord*> TextsOf(const DcLog& log, int target = 0);
