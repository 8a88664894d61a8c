#pragma once
// A long job in hand on the window's thread, which turns the event loop itself while it
// runs (behind its progress window, an apart wait, the export offering its sessions, the
// wait for the mail program), or a database job of a caller without windows: the one
// answer to whether a job is in hand. What must not start or run inside a job (a command
// or click of the main window, another job, the run an answer from outside asks for, a
// database job of a library call) asks here, and waits or is refused while one is.
// Held for the job's whole length (a job of the windows takes it with its scope,
// CJobScope; a database job of its own, CDatabaseJob); the thread the jobs run on only.
#include <string>

class CJobInHand {
public:
    // `job` names it in what a call refused meanwhile is told ("the compaction"); it lives
    // as long as the program does (a literal).
    explicit CJobInHand(const char* job) noexcept;
    ~CJobInHand();
    CJobInHand(const CJobInHand&) = delete;
    CJobInHand& operator=(const CJobInHand&) = delete;

    const char* Job() const { return pJob; }
    // This is the one job in hand (none taken before it is still in hand, none since).
    bool Alone() const;

    // A job is in hand now.
    static bool Any();
    // The job in hand (the outermost of those nested); null when none is.
    static const char* Name();
    // What a call that finds `job` in hand is told; `database` (may be empty) is the file it
    // would use.
    static std::string InUseText(const std::string& database, const std::string& job);
    // The same of the job in hand.
    static std::string Refusal(const std::string& database) { return InUseText(database, Name() ? Name() : ""); }

private:
    const char* pJob;
};
