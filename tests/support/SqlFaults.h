#pragma once
// Faults injected into the database engine's calls, for as long as the object lives: a
// file that will not open, a statement that fails from its n-th run on. The failing call
// reports the SQLite result code's own message, as the engine would.
#include "database/SqlDatabase.h"

#include <string>
#include <vector>

class SqlFaults : public CSqlDatabase::IFaults {
public:
    SqlFaults() { CSqlDatabase::SetFaults(this); }
    ~SqlFaults() override { CSqlDatabase::SetFaults(nullptr); }
    SqlFaults(const SqlFaults&) = delete;
    SqlFaults& operator=(const SqlFaults&) = delete;

    // Opening a file whose path ends in `suffix` fails with `code`; only its first `times`
    // openings when `times` is given.
    void FailOpen(const std::string& suffix, int code, int times = -1) { opens.push_back({ suffix, code, times, 0 }); }
    // A statement that contains `part` fails with `code` from its `nth` run on (1: the first).
    void FailStep(const std::string& part, int code, int nth = 1) { steps.push_back({ part, code, nth, 0 }); }
    void Clear()
    {
        opens.clear();
        steps.clear();
    }

    int OpenFault(const std::string& path) override
    {
        for (Rule& r : opens)
            if (path.size() >= r.part.size() && path.compare(path.size() - r.part.size(), r.part.size(), r.part) == 0
                && (r.nth < 0 || r.seen++ < r.nth))
                return r.code;
        return 0;
    }
    int StepFault(const std::string& sql) override
    {
        for (Rule& r : steps)
            if (sql.find(r.part) != std::string::npos && ++r.seen >= r.nth)
                return r.code;
        return 0;
    }

private:
    struct Rule {
        std::string part;
        int code;
        int nth;
        int seen;
    };
    std::vector<Rule> opens, steps;
};
