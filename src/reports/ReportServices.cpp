#include "reports/ReportServices.h"

#include "app/ZelApp.h"
#include "display/GraphAdjust.h"

namespace ReportServices {

// Until the application services are in: no client age (so no normative data) and the
// default ranges.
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
    GraphAdjustRecord rec;
    if (theApp.GraphAdjust) {
        theApp.GraphAdjust->GetWorking(GraphHrReview, &rec);
    } else {
        rec.nYSpan = 80;
        rec.nYBase = 40;
    }
    *span = rec.nYSpan;
    *base = rec.nYBase;
}

} // namespace ReportServices
