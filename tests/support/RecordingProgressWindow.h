#pragma once
// The application's progress window for tests: a log of what the job did with it
// ("open '<title>' <range>", "range <n>", "text <t>", "close after <steps since the open>").
#include "context/ZelApp.h"

#include <string>
#include <vector>

class RecordingProgressWindow final : public IProgressWindow {
public:
    void Open(const std::string& title, int range, QWidget*) override
    {
        log.push_back("open '" + title + "' " + std::to_string(range));
        pos = steps = 0;
    }
    void SetRange(int range) override
    {
        log.push_back("range " + std::to_string(range));
        pos = 0;
    }
    void SetPos(int p) override
    {
        pos = p;
        ++steps;
    }
    int GetPos() const override { return pos; }
    void SetText(const std::string& text) override { log.push_back("text " + text); }
    bool Cancelled() const override { return false; }
    void Close() override { log.push_back("close after " + std::to_string(steps)); }
    std::vector<std::string> log;
    int pos = 0, steps = 0;
};
