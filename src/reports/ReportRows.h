#pragma once
// The tables of the reports as rows of text: every cell is followed by '|', the first
// row is the header. "*" after a value marks it outside its reference range, "<!>" ends
// a reference cell that the page's footnote explains.
#include "analysis/NormData.h"
#include "analysis/PowerSpectrum.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

using ReportTableRow = std::string;

struct TableStyle {
    BYTE bLeading = 1;   // set by every caller, read by no painter
    BYTE bSeparator = 0; // a line across the table above the separator row
    int nSeparatorRow = 1;
};

// The normative ranges a table is judged by; without bValid the rows carry no references.
struct ReportNorms {
    BYTE bValid = 0;
    NormRecord Low {};
    NormRecord High {};
};

// printf into a string (numbers with a decimal point).
std::string ReportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Below the lower or above the upper limit; a value equal to a limit is inside.
bool IsOutsideRange(double value, double low, double high);

// The cells of a row: the text before each '|'; text after the last '|' is no cell.
std::vector<std::string> SplitTableRow(const std::string& row);

// The time-domain table (four columns) and the frequency-domain table (five columns with
// references, four without) of the Autonomic Balance Report. newFormat chooses the power
// unit "ms2/Hz" (else "ms2"). lnOfRatio gives the LF / HF row of a table without
// references the logarithm of the ratio in its Ln cell (the report repeats the ratio).
// Without `analysed` (the analysis computed nothing for the trial: its series was too
// short, or longer than the analysis takes) every number of the tables is "-".
std::vector<ReportTableRow> TimeDomainRows(const ReportValues& values, const ReportNorms& norms, bool analysed = true);
std::vector<ReportTableRow> FrequencyDomainRows(
    const ReportValues& values, const ReportNorms& norms, bool newFormat, bool lnOfRatio = false, bool analysed = true);
