#pragma once
// The normal ranges of the balance diagram and the reports, from the normative data of the
// application's client and protocol.
#include <string>

class CZelApp;

// The normal ranges of ln HF and ln LF for the current client and protocol (3.8, 7.0, 5.9
// and 8.0 without normative data).
void GetNormRanges(const CZelApp& app, float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh);

// The folder the normative-data library is loaded from: the program's folder unless set
// (tests use their own).
void SetNormRangesFolder(const std::string& folder);
// That folder (empty: the program's); the report's own normative lookups use it too.
std::string NormRangesFolder();
