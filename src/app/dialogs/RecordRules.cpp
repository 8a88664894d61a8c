/*
 * Turns the values a dialog holds into decisions, list entries and sample records, keeping no
 * state between calls; database questions come in as the callbacks `lookup` and `stored`. When an
 * edited protocol is saved, the result of TrialIndexesKept is made for MustSaveAsNew, and
 * SaveAsNewAnswer turns the user's reply into the next step. During a run, the index found by
 * LastStoredTrial is the bound that TrialPlaceChangeable tests.
 */
#include "app/dialogs/RecordRules.h"

#include "context/DeviceTypes.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace RecordRules {

AliasVerdict CheckAlias(const std::string& alias, bool aliasEdited, const std::string& storedAlias, int clientRecId,
    const AliasLookup& lookup)
{
    if (alias.empty())
        return AliasVerdict::Missing;
    // An alias left alone passes without a lookup, so other fields of the record can be saved
    // whatever the other clients are called.
    if (!aliasEdited || alias == storedAlias)
        return AliasVerdict::Accept;
    const std::vector<int> holders = lookup(alias);
    if (holders.empty())
        return AliasVerdict::Accept;
    // The test above minds case and the lookup does not: "Abc" retyped as "abc" finds the client's
    // own id here and passes. A new client has no id to find.
    if (clientRecId != 0)
        for (int id : holders)
            if (id == clientRecId)
                return AliasVerdict::Accept;
    return AliasVerdict::Duplicate;
}

int DurationChoiceOf(const std::vector<CTrialDefinition>& trials, unsigned& minutes)
{
    if (trials.empty())
        return Duration5Minutes;
    const float seconds = trials.front().DurationSec;
    if (seconds == 300.0f)
        return Duration5Minutes;
    if (seconds == 600.0f)
        return Duration10Minutes;
    // Part minutes are dropped, so 450 s gives 7; a negative, infinite or NaN duration gives 0.
    const float whole = std::isfinite(seconds) && seconds > 0.0f ? std::floor(seconds / 60.0f) : 0.0f;
    // The float constant rounds up to 2^32, so the strict comparison keeps out every value whose
    // conversion to unsigned would be undefined.
    minutes = whole < 4294967295.0f ? static_cast<unsigned>(whole) : 0u;
    return DurationOther;
}

float DurationOfChoice(int choice, unsigned minutes)
{
    switch (choice) {
    case Duration5Minutes:
        return 300.0f;
    case Duration10Minutes:
        return 600.0f;
    default:
        return static_cast<float>(minutes) * 60.0f;
    }
}

void SetEveryDuration(std::vector<CTrialDefinition>& trials, float seconds)
{
    for (CTrialDefinition& t : trials)
        t.DurationSec = seconds;
}

bool TrialIndexesKept(const std::vector<int>& origins, size_t openedCount)
{
    // A shorter list means that a trial was deleted. With 3 trials at opening, origins {0, 1, 2,
    // -1} pass, while {0, -1, 1, 2} fail at index 1.
    if (origins.size() < openedCount)
        return false;
    for (size_t i = 0; i < openedCount; ++i)
        if (origins[i] != static_cast<int>(i))
            return false;
    return true;
}

int WholeSeconds(float seconds)
{
    // The float constant is really 2^31, the first value too large for an int.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 2147483647.0f)
        return 0;
    return static_cast<int>(seconds);
}

bool MustSaveAsNew(
    int openedFirstSeconds, const std::vector<CTrialDefinition>& trials, bool hasSessions, bool indexesKept)
{
    // Whole seconds are compared, so a change from 300.0 to 300.4 does not count.
    if (openedFirstSeconds != 0 && !trials.empty() && WholeSeconds(trials.front().DurationSec) != openedFirstSeconds)
        return true;
    return hasSessions && !indexesKept;
}

SaveAsNewStep SaveAsNewAnswer(int answer, bool nameExists)
{
    if (answer != Prompt::IdOk)
        return SaveAsNewStep::StayOpen;
    return nameExists ? SaveAsNewStep::RenameFirst : SaveAsNewStep::StoreAsNew;
}

int LastStoredTrial(int trialCount, const std::function<bool(int trial)>& stored)
{
    for (int t = trialCount - 1; t >= 0; --t)
        if (stored(t))
            return t;
    return -1;
}

bool TrialPlaceChangeable(int row, int trialCount, int lastStored)
{
    // With 5 trials and `lastStored` 2, rows 3 and 4 pass; with -1 every existing row does.
    return row >= 0 && row < trialCount && row > lastStored;
}

int SignalSourceOfDeviceType(int deviceType)
{
    return DeviceTypes::OptionsRadioOf(deviceType);
}

int DeviceTypeOfSignalSource(int index)
{
    return DeviceTypes::CodeOfOptionsRadio(index);
}

int PortNumberOf(const std::string& text)
{
    int value = 0;
    // Reading stops at the first character that is no digit, so "3x" gives 3.
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

std::vector<ListItem> UpdateRateItems()
{
    std::vector<ListItem> items;
    for (int rate : { 1, 2, 4, 8, 16 }) {
        char text[32];
        std::snprintf(text, sizeof text, "1/%d sec", rate);
        items.push_back({ text, rate });
    }
    return items;
}

std::vector<ListItem> LowPassItems()
{
    std::vector<ListItem> items;
    for (int points = 0; points <= 20; ++points) {
        char text[32];
        std::snprintf(text, sizeof text, "%2d points", points);
        items.push_back({ text, points });
    }
    return items;
}

int IndexOfData(const std::vector<ListItem>& items, int data)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].data == data)
            return static_cast<int>(i);
    return -1;
}

int DataAt(const std::vector<ListItem>& items, int index, int fallback)
{
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].data : fallback;
}

EcgSampleArray EditableSamples(const std::vector<float>& series)
{
    size_t belowRate = 0;
    for (float v : series)
        if (v < 200.0f)
            ++belowRate;
    // The quarter is a whole-number division: of 7 values, more than 1 must be below 200.
    const bool heartRates = belowRate > series.size() / 4;
    EcgSampleArray samples;
    for (float v : series) {
        // Skipping zeros also keeps the division below from dividing by 0.
        if (v == 0.0f || std::isnan(v))
            continue;
        EcgSample beat;
        beat.value = kEditableSampleValue;
        // A rate of 75 becomes an interval of 800; a series already in intervals is taken as it
        // is.
        beat.beat = heartRates ? 60000.0f / v : v;
        beat.state = 1;
        samples.push_back(beat);
        EcgSample filler;
        filler.value = kEditableSampleValue;
        filler.beat = 0.0f;
        filler.state = 1;
        samples.insert(samples.end(), kFillerSamples, filler);
    }
    return samples;
}

std::vector<HrDataRow> HrDataRows(const std::vector<CSessionRecord>& sessions, const std::vector<EcgTrialRef>& records)
{
    std::vector<HrDataRow> rows;
    for (const EcgTrialRef& r : records) {
        const auto session = std::find_if(sessions.begin(), sessions.end(),
            [&r](const CSessionRecord& s) { return s.SessionRecID == r.SessionRecID; });
        // A record whose session is not in the list gets no row.
        if (session != sessions.end())
            rows.push_back(
                { session->DateCreated.FormatLocale(), std::to_string(static_cast<int64_t>(r.TrialNmb) + 1), r.ECGID });
    }
    return rows;
}

} // namespace RecordRules
