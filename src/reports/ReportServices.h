#pragma once
// What the report asks of the application and the graph settings.
#include <string>

namespace ReportServices {

// CZelApp::GetClientAge: the current client's age in whole years, 0 when unknown.
int ClientAge();
// CZelApp::GetNormRanges: the normal ranges of ln HF and ln LF of the balance diagram.
void NormRanges(float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh);
// CZelApp::GetNormDllName and the folder the normative-data library is loaded from
// (empty: the program's folder).
std::string NormLibraryName();
std::string NormLibraryFolder();
// The Y span and base of the review screen's heart-rate graph ("HR Review").
void HeartRateScale(int* span, int* base);

} // namespace ReportServices
