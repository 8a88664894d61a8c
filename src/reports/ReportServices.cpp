#include "reports/ReportServices.h"

#include "app/ZelApp.h"

namespace ReportServices {

// Until the application services and the graph settings store are in: no client age
// (so no normative data), the default ranges and the default heart-rate scale.
int ClientAge()
{
    return 0;
}

void NormRanges(float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh)
{
    *lnHfLow = 3.8f;
    *lnHfHigh = 7.0f;
    *lnLfLow = 5.9f;
    *lnLfHigh = 8.0f;
}

std::string NormLibraryName()
{
    return theApp.strNormDll;
}

std::string NormLibraryFolder()
{
    return {};
}

void HeartRateScale(int* span, int* base)
{
    *span = 80;
    *base = 40;
}

} // namespace ReportServices
