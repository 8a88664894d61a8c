#pragma once
// A long job in hand on the window's thread, which turns the event loop itself while it
// runs (behind its progress window, or the export offering its sessions): what must not
// start inside a job, such as the run of a session an answer from outside asks for,
// waits until none is in hand. Held for the job's whole length; window's thread only.
class CJobInHand {
public:
    CJobInHand();
    ~CJobInHand();
    CJobInHand(const CJobInHand&) = delete;
    CJobInHand& operator=(const CJobInHand&) = delete;

    // How many jobs are in hand now.
    static int Count();
};
