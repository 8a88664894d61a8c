#pragma once
// What the painter tests share: a recording context with a painter whose fonts are made
// for it, and the review screens' graphs as the review window would answer for them.
#include "context/ZelApp.h"
#include "display/Graph.h"
#include "display/GraphAdjust.h"
#include "reports/ReportPainter.h"

#include <map>
#include <memory>

struct PaintedDC {
    explicit PaintedDC(const DeviceCaps& caps = DeviceCaps::Display(1200, 900), bool printing = false)
        : dc(caps, printing)
    {
        const RECT page { 0, 0, caps.horzRes, caps.vertRes };
        painter.CreateFonts(&dc, &page);
    }
    CRecordingDC dc;
    CReportPainter painter;
};

// A test adds the graphs it wants the printout to take its scales from.
class FakeReviewSource {
public:
    FakeReviewSource() { SetReviewGraphSource(&Source); }
    ~FakeReviewSource()
    {
        SetReviewGraphSource(nullptr);
        Graphs().clear();
    }
    FakeReviewSource(const FakeReviewSource&) = delete;
    FakeReviewSource& operator=(const FakeReviewSource&) = delete;

    CGraph& Add(int type)
    {
        auto& g = Graphs()[type];
        g = std::make_unique<CGraph>();
        return *g;
    }

private:
    static std::map<int, std::unique_ptr<CGraph>>& Graphs()
    {
        static std::map<int, std::unique_ptr<CGraph>> graphs;
        return graphs;
    }
    static CGraph* Source(int type)
    {
        const auto it = Graphs().find(type);
        return it == Graphs().end() ? nullptr : it->second.get();
    }
};
