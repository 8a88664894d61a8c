#pragma once
// The age fits of the group statistics: eight results of every row fitted against the
// client's age by least squares, written for every age from 10 to 70 years as the fitted
// value with its 95 % prediction band, "name|age|low|fit|high|", 488 lines in all.
#include "reports/StatisticRow.h"

#include <string>
#include <vector>

inline constexpr unsigned kStatisticFits = 8;
inline constexpr int kFitFirstAge = 10;
inline constexpr int kFitLastAge = 70;

// Result k of the row (0 HR, 1 SDNN, 2 RMSSD, then the natural logarithms of 3 TP, 4 VLF,
// 5 LF, 6 HF and 7 LF/HF) and its name; k above 7 gives 0 and leaves the name.
double GetParam(unsigned k, const CStatisticRow& row, std::string& name);

// The 488 lines, parameter after parameter, each by ascending age. With fewer than three
// rows, or rows all of one age, the band has no width to speak of: its ends are written
// as nan around the line's value; without a row every number is nan and the name empty.
// False when a line was refused (every line is still offered).
bool WriteStatisticFits(const std::vector<CStatisticRow>& rows, const StatisticLineSink& write);

// How a number that is not finite is spelled in the statistics: as printf spells it,
// a NaN always as "nan".
double SpelledValue(double value);
