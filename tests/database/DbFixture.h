#pragma once
// A fresh main database in a temporary working folder, reached through theApp.Database
// as the program reaches it, with a scripted prompt and a fixed clock.
#include "context/ZelApp.h"
#include "database/EcgTypes.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

class DbTest : public ::testing::Test {
protected:
    DbTest();
    ~DbTest() override;

    int NewClient(const std::string& last, const std::string& first = "", const std::string& alias = "");
    int NewProtocol(const std::string& name, int trials = 1);
    int NewSession(int client, int protocol, const COleDateTime& start, bool resume = false);
    // A Primary Data row through the trial-row recordset; a negative time marks the
    // current format. An older row may carry its heart rates and stored results.
    int NewTrialRow(int client, int protocol, int session, int trial, float time,
        const CCheckedArray<float>* hrt = nullptr, const CCheckedArray<float>* results = nullptr);

    // Straight SQL for the checks.
    int64_t Count(const std::string& table, const std::string& where = "");
    CSqlStatement Sql(const std::string& sql);
    // A trigger that refuses every INSERT or UPDATE of the table (a refusing engine).
    void Refuse(const std::string& table, const std::string& what);

    TempFolder dir;
    ScriptedPrompt prompt;
    ManualClock clock { 1.7e9 };
    ScopedClock scopedClock { &clock };
    CFFDbase* db = nullptr;
};

// The two records hold the same samples: value, beat and state alike.
bool SameSamples(const EcgSampleArray& a, const EcgSampleArray& b);
