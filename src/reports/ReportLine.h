#pragma once
// What one page of the session summary shows of one trial, gathered before drawing.
#include "analysis/ParamIndex.h"
#include "analysis/PowerSpectrum.h"
#include "platform/CheckedArray.h"
#include "platform/OleDateTime.h"

#include <string>
#include <vector>

// The ParamIndex each element of ReportValues is read from; -1 for the two unused ones.
inline constexpr int kReportParam[kResultCount] = { PARAM_HR, PARAM_MEAN_NN, PARAM_SDNN, -1, PARAM_RMSSD,
    PARAM_TOTAL_POWER, PARAM_VLF, PARAM_LF, PARAM_LF_NORM, PARAM_HF, PARAM_HF_NORM, PARAM_LF_HF, -1 };

// A duration in days, hours (0 and up), minutes and seconds (0..59 each).
struct ReportSpan {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    static ReportSpan FromSeconds(long long seconds);
    long long TotalSeconds() const;
    // "%H:%M:%S" when the span has a whole hour, else "%M:%S" (two digits each; hours of
    // a span of a day or more count on).
    std::string Format() const;
};

// The date alone, in the user's short date format (empty for an invalid date).
std::string ReportLocaleDate(const COleDateTime& date);

struct CReportLine {
    int nTrialIndex = 0;
    std::string strFirstName; // the display name when clients are listed by alias
    std::string strLastName;  // empty when clients are listed by alias
    std::string strDate;      // "%m/%d/%Y"
    std::string strTime;      // "%H:%M"
    std::string strSex;       // "Female" or "Male"
    std::string strDuration;
    std::string strBirthday; // the user's short date format
    std::string strTrialName;
    ReportSpan spanDuration;
    ReportValues Values {};
    std::vector<float> Psd;
    std::vector<float> Freq;
    CCheckedArray<float> Tachogram; // R-R intervals in ms
    // The analysis computed Values: a trial of the current format without a spectrum has
    // no results (its series was too short, or longer than the analysis takes).
    bool bAnalysed = false;
};
