#pragma once
// What a long job reports while it runs, and how it learns that the user wants it to
// stop: a small interface the caller passes in. The windows show it in the program's
// progress window; tests pass a recording fake. A job whose window has no Cancel button
// never asks.
#include <functional>
#include <string>

class IProgress {
public:
    virtual ~IProgress() = default;

    // The positions run from 0 to `range`; the position is 0 again.
    virtual void SetRange(int range) = 0;
    virtual void SetPos(int pos) = 0;
    virtual int GetPos() const = 0;
    // One position on.
    virtual void Step() { SetPos(GetPos() + 1); }
    // What the job does now.
    virtual void SetText(const std::string& text) = 0;
    // The user asked to stop: the job ends at its next point where nothing is half done.
    virtual bool Cancelled() const = 0;
    // Runs `work`, a part of the job that touches only what it was handed (files, data and
    // database connections of its own; none of the program's connections, but for a commit
    // through CSqlDatabase::ExecApart, which the engine serializes; no session data model or
    // window), to its end. A progress of the windows runs it on a thread of its own while
    // the window's thread goes on, and hands it a progress that may be used from that
    // thread; this one runs it here, with itself.
    virtual void RunApart(const std::function<void(IProgress&)>& work) { work(*this); }
};

// `work` (which touches only what RunApart allows) through the progress's RunApart, or
// here when there is none.
inline void RunApartOrHere(IProgress* progress, const std::function<void()>& work)
{
    if (progress)
        progress->RunApart([&](IProgress&) { work(); });
    else
        work();
}

// Reports nowhere and never stops a job.
class CNoProgress final : public IProgress {
public:
    void SetRange(int) override { nPos = 0; }
    void SetPos(int pos) override { nPos = pos; }
    int GetPos() const override { return nPos; }
    void SetText(const std::string&) override { }
    bool Cancelled() const override { return false; }

private:
    int nPos = 0;
};
