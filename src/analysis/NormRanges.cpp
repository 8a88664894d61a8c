// The normal ranges of the balance diagram and the reports, from the normative data of
// the current client and protocol. The library is loaded once per combination of its
// name, the edition, the trial length, the age and the sex.
#include "analysis/NormRanges.h"

#include "analysis/Kernels.h"
#include "analysis/NormData.h"
#include "context/ZelApp.h"

#include <array>
#include <optional>
#include <tuple>

namespace {

using Key = std::tuple<std::string, std::string, int, int, int, bool>;

struct Cache {
    Key key;
    bool valid = false;
    std::array<float, 4> ranges {};
};

std::string g_folder;
std::optional<Cache> g_cache;

} // namespace

void SetNormRangesFolder(const std::string& folder)
{
    g_folder = folder;
    g_cache.reset();
}

std::string NormRangesFolder()
{
    return g_folder;
}

void GetNormRanges(const CZelApp& app, float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh)
{
    std::array<float, 4> r = { 3.8f, 7.0f, 5.9f, 8.0f };
    // Without a trial there is no trial length to look the norms up by.
    if (!app.strNormDll.empty() && !app.curProtocol.Trials.empty()) {
        int day = 0, month = 0, year = 0;
        const int age = app.GetClientAge(day, month, year);
        const int seconds = TruncToInt(app.curProtocol.Trials[0].DurationSec);
        const bool male = app.curClient.Sex == 0;
        const Key key { app.strNormDll, g_folder, app.nEdition, seconds, age, male };
        if (!g_cache || g_cache->key != key) {
            Cache c;
            c.key = key;
            CNormData norms(app.strNormDll, g_folder);
            norms.Load(app.nEdition, seconds, age, male ? TRUE : FALSE);
            c.valid = norms.IsValid() != FALSE;
            if (c.valid)
                c.ranges = { norms.GetLow()[NORM_LN_HF], norms.GetHigh()[NORM_LN_HF], norms.GetLow()[NORM_LN_LF],
                    norms.GetHigh()[NORM_LN_LF] };
            g_cache = c;
        }
        if (g_cache->valid)
            r = g_cache->ranges;
    }
    *lnHfLow = r[0];
    *lnHfHigh = r[1];
    *lnLfLow = r[2];
    *lnLfHigh = r[3];
}
