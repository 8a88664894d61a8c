#pragma once
// Another instance of the program on the same database file, on a thread of its own: one
// write that holds the file's lock for a while (a save), or write transactions one after
// another (a long Get). Its rows go into a table of its own ("Other"), which the checks
// of the program's tables never count.
#include "database/SqlDatabase.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

class OtherInstance {
public:
    explicit OtherInstance(std::string databasePath)
        : strPath(std::move(databasePath))
    {
    }
    ~OtherInstance() { Stop(); }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;

    // One write transaction that holds the lock for `hold`; returns once it has the lock.
    bool HoldWrite(std::chrono::milliseconds hold) { return Start(hold, false); }
    // Write transactions of `each` one after another until Stop(); returns once the first
    // has the lock.
    bool WriteOneAfterAnother(std::chrono::milliseconds each) { return Start(each, true); }
    // Waits for the write in hand to end (and asks a run of them to stop first).
    void Stop()
    {
        bStop = true;
        if (thread.joinable())
            thread.join();
    }
    int Transactions() const { return nTransactions; }
    // Why the other failed, empty when it did not.
    std::string Error() const
    {
        std::lock_guard<std::mutex> lock(errorLock);
        return strError;
    }

private:
    bool Start(std::chrono::milliseconds each, bool repeat)
    {
        Stop();
        bStop = false;
        std::promise<bool> locked;
        std::future<bool> hasLock = locked.get_future();
        thread = std::thread([this, each, repeat, promise = std::move(locked)]() mutable {
            CSqlDatabase db;
            bool told = false;
            const auto fail = [&](const std::string& why) {
                std::lock_guard<std::mutex> lock(errorLock);
                strError = why;
            };
            if (!db.Open(strPath, false) || !db.Exec("CREATE TABLE IF NOT EXISTS \"Other\" (\"n\" INTEGER)"))
                fail(db.LastError());
            while (Error().empty()) {
                CSqlSavepoint transaction(db);
                if (!transaction.Started() || !db.Exec("INSERT INTO \"Other\" VALUES (1)")) {
                    fail(db.LastError());
                    break;
                }
                if (!told)
                    promise.set_value(true);
                told = true;
                std::this_thread::sleep_for(each);
                if (!transaction.Commit()) {
                    fail(db.LastError());
                    break;
                }
                ++nTransactions;
                if (!repeat || bStop)
                    break;
            }
            if (!told)
                promise.set_value(false);
        });
        return hasLock.get();
    }

    std::string strPath;
    std::thread thread;
    std::atomic<bool> bStop { false };
    std::atomic<int> nTransactions { 0 };
    mutable std::mutex errorLock;
    std::string strError;
};
