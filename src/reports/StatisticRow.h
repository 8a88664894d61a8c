#pragma once
// One row of the group statistics (one stored trial of one session), the group of a
// trial, and where the statistics' diagnostic lines go.
#include "analysis/PowerSpectrum.h"

#include <cstdint>
#include <functional>
#include <string>

struct CStatisticRow {
    int32_t ClientRecID = 0;
    int32_t SessionRecID = 0;
    int32_t TrialIndex = 0; // in the protocol, 0-based; the key of its group
    std::string Name;       // LastName, FirstName
    std::string Time;       // the recorded duration in whole seconds
    std::string TrialName;
    ReportValues Values {}; // as the report's kReportParam reads them; 3 and 12 unused
    int32_t Sex = 0;
    int32_t Age = 0; // this year less the birth year
};

struct StatisticGroup {
    int32_t TrialIndex = 0;
    int32_t RowCount = 0;
};

// Appends one line to the diagnostic file; false when it could not be written.
using StatisticLineSink = std::function<bool(const std::string& line)>;
