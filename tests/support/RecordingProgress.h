#pragma once
// A long job's progress for tests: records what the job reported, and asks it to stop
// once it has taken `cancelAfter` steps (never when negative).
#include "platform/Progress.h"

#include <string>
#include <vector>

class RecordingProgress final : public IProgress {
public:
    explicit RecordingProgress(int cancelAfter = -1)
        : nCancelAfter(cancelAfter)
    {
    }

    void SetRange(int range) override
    {
        ranges.push_back(range);
        nPos = 0;
    }
    void SetPos(int pos) override
    {
        nPos = pos;
        positions.push_back(pos);
    }
    int GetPos() const override { return nPos; }
    void SetText(const std::string& text) override { texts.push_back(text); }
    bool Cancelled() const override
    {
        ++asked;
        return nCancelAfter >= 0 && static_cast<int>(positions.size()) >= nCancelAfter;
    }

    std::vector<int> ranges;     // every range set, in order
    std::vector<int> positions;  // every position reported, in order
    std::vector<std::string> texts;
    mutable int asked = 0;       // how often the job asked whether to stop

private:
    int nPos = 0;
    int nCancelAfter;
};
