// The report's data: the trial lines and the normative ranges.
#include "analysis/NormRanges.h"
#include "analysis/ReportSpectrum.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/GraphMath.h"
#include "platform/Trace.h"
#include "reports/ReportView.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace {

int ProtocolTrials()
{
    return static_cast<int>(theApp.curProtocol.Trials.size());
}

// A heart-rate series becomes R-R intervals in ms: when more than a quarter of its
// values lie below 200 they are heart rates (bpm) and x becomes 60000 / x.
void AppendIntervals(const CCheckedArray<float>& series, CCheckedArray<float>& tachogram)
{
    // The whole series is judged before anything is added, so a few short values among intervals
    // do not turn into mixed units.
    int below = 0;
    for (float x : series)
        if (x < 200.0f)
            ++below;
    // The quotient is an integer: of 10 values, 10 / 4 gives 2, so three values below 200 make the
    // whole series rates. A rate of 75 then becomes 60000 / 75 = 800 ms. An empty series adds
    // nothing.
    const bool rates = below > series.GetSize() / 4;
    for (float x : series)
        tachogram.Add(rates ? 60000.0f / x : x);
}

} // namespace

std::string ReportLocaleDate(const COleDateTime& date)
{
    COleDateTime::Parts p {};
    if (!date.IsValid() || !date.GetParts(p))
        return {};
    return QLocale::system().toString(QDate(p.year, p.month, p.day), QLocale::ShortFormat).toStdString();
}

ReportSpan ReportSpan::FromSeconds(long long seconds)
{
    ReportSpan s;
    // A negative duration counts as zero, which keeps every field of the span at zero or above.
    if (seconds < 0)
        seconds = 0;
    // Each field is what the larger units leave over: 90061 seconds give 1 day, 1 hour, 1 minute
    // and 1 second, and TotalSeconds turns these back into 90061.
    s.days = static_cast<int>(seconds / 86400);
    s.hours = static_cast<int>(seconds / 3600 % 24);
    s.minutes = static_cast<int>(seconds / 60 % 60);
    s.seconds = static_cast<int>(seconds % 60);
    return s;
}

long long ReportSpan::TotalSeconds() const
{
    // The cast comes first, so that the products are computed in 64 bits and a large number of
    // days does not overflow an int.
    return ((static_cast<long long>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
}

std::string ReportSpan::Format() const
{
    // Days are folded into the hours: 1 day and 2 hours print as 26:00:00, while a span of 5
    // minutes prints as 05:00.
    const long long h = static_cast<long long>(days) * 24 + hours;
    if (h != 0)
        return ReportPrintf("%02lld:%02d:%02d", h, minutes, seconds);
    return ReportPrintf("%02d:%02d", minutes, seconds);
}

CReportView::CReportView()
{
    // With the flag cleared, the first LoadTrialLines gathers the values even when the texts of
    // the lines happen to match.
    theApp.bReportValid = 0;
}

CReportView::~CReportView()
{
    Trace::Text("CReportView::~CReportView()\n");
    for (CFont& f : pFont)
        f.DeleteObject();
    Trace::Text("End CReportView::~CReportView()\n");
}

// Fills the texts and the duration only; LoadTrialLines adds the values. LinesMatchSession builds
// its comparison through this method too, so a text added here takes part in the check only when
// it is also compared there.
void CReportView::BuildLineTexts(int trial, CReportLine& line) const
{
    line = CReportLine();
    // The line was reset just before, so a trial that is not held returns with empty texts,
    // whatever the caller passed in.
    if (!theApp.SessionData || !theApp.SessionData->HasTrial(trial))
        return;
    const CClientRecord& client = theApp.curClient;
    line.nTrialIndex = trial;
    if (theApp.nListClientsBy == 1) {
        line.strFirstName = theApp.ClientDisplayName(client);
    } else {
        line.strFirstName = client.FirstName;
        line.strLastName = client.LastName;
    }
    COleDateTime start;
    theApp.SessionData->GetTrialDate(start, trial);
    line.strDate = start.Format("%m/%d/%Y");
    line.strTime = start.Format("%H:%M");
    line.strSex = client.Sex != 0 ? "Female" : "Male";

    const double t = theApp.SessionData->GetTrialMinutes(trial);
    // The trial's length is a fraction of minutes: 75.25 splits into 75 whole minutes and 0.25 *
    // 60 = 15 seconds, and the 75 minutes then become 1 hour and 15 minutes.
    const double whole = std::floor(t);
    int minutes = TruncToInt(whole);
    const int seconds = TruncToInt(std::floor((t - whole) * 60.0));
    int hours = 0;
    if (minutes >= 60) {
        hours = minutes / 60;
        minutes -= 60 * hours;
    }
    // Days stay 0 and the hours are not limited to 23; Format and TotalSeconds add both together,
    // so the result is the same.
    line.spanDuration = ReportSpan { 0, hours, minutes, seconds };
    line.strDuration = line.spanDuration.Format();
    line.strBirthday = ReportLocaleDate(client.Birthday);

    // The protocol's name of the trial; a trial without a name goes by its number.
    line.strTrialName = ReportPrintf("%d", trial + 1);
    if (trial < ProtocolTrials()) {
        const std::string name = GetTrialName(theApp.curProtocol.Trials[static_cast<size_t>(trial)]);
        if (!name.empty())
            line.strTrialName = name;
    }
}

// Rebuilds the texts of each protocol trial and compares them with the kept lines. Duration,
// values and series are not compared, so a change in these alone must clear bReportValid for the
// lines to be gathered again.
BOOL CReportView::LinesMatchSession() const
{
    const int n = ProtocolTrials();
    if (static_cast<int>(Lines.size()) != n)
        return FALSE;
    CReportLine now;
    for (int i = 0; i < n; ++i) {
        BuildLineTexts(i, now);
        const CReportLine& l = Lines[static_cast<size_t>(i)];
        if (l.strFirstName != now.strFirstName || l.strLastName != now.strLastName || l.strDate != now.strDate
            || l.strTime != now.strTime || l.strSex != now.strSex || l.strBirthday != now.strBirthday
            || l.strTrialName != now.strTrialName)
            return FALSE;
    }
    return TRUE;
}

void CReportView::LoadTrialLines()
{
    // The pages' notes are the selected session's, also when its lines are kept: notes
    // left by another session would stand under this one's trials. A running session's
    // notes are its own and not yet stored.
    if (theApp.TrialNotes && !theApp.bSummaryFromRun)
        theApp.TrialNotes->Load(theApp.nClientRecID, theApp.nProtocolRecID, theApp.nSessionRecID);
    // Both conditions are needed: matching texts show that the lines belong to this session, and
    // the flag shows that their values are still current.
    if (LinesMatchSession() && theApp.bReportValid)
        return;
    const int n = ProtocolTrials();
    // Replacing all the lines drops old values and series together with the texts, and gives one
    // line for each protocol trial, which LinesMatchSession expects.
    Lines.assign(static_cast<size_t>(n), CReportLine());
    for (int i = 0; i < n; ++i) {
        CReportLine& line = Lines[static_cast<size_t>(i)];
        // A trial the session does not hold keeps an empty line, never one of an
        // earlier session.
        BuildLineTexts(i, line);
        if (!theApp.SessionData || !theApp.SessionData->HasTrial(i))
            continue;
        ReportValues values {};
        std::vector<float> psd, freq;
        CCheckedArray<float> tachogram;
        GetTrialValues(i, values, psd, freq, tachogram);
        line.Values = values;
        // In the current format an empty spectrum marks a trial without results. A trial of the
        // old format counts as analysed even without one, as happens below one minute.
        line.bAnalysed = !theApp.IsNewFormatRow() || !psd.empty();
        line.Psd = psd;
        line.Freq = freq;
        line.Tachogram.Copy(tachogram);
    }
    bTableErrorShown = false;
    theApp.bReportValid = 1;
}

void CReportView::GetTrialValues(
    int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq, CCheckedArray<float>& tachogram)
{
    // Emptied here for both formats, because AppendIntervals only adds to the array and would
    // otherwise extend the intervals of an earlier trial.
    tachogram.SetSize(0, 500);
    if (theApp.IsNewFormatRow())
        GetNewFormatValues(trial, values, psd, freq, tachogram);
    else
        GetOldFormatValues(trial, values, psd, freq, tachogram);
}

namespace {

// Empties what a trial's collection fills; false without session data.
bool StartCollecting(ReportValues& values, std::vector<float>& psd, std::vector<float>& freq)
{
    // The clearing precedes the check of the session, so a caller without session data gets zeros
    // and empty spectra, not values left from another trial.
    values.fill(0.0f);
    psd.clear();
    freq.clear();
    return static_cast<bool>(theApp.SessionData);
}

void CollectValues(int trial, ReportValues& values)
{
    // The order of kReportParam decides which value lands in which element; elements 3 and 12 hold
    // -1 there and stay 0.
    for (int k = 0; k < kResultCount; ++k)
        values[static_cast<size_t>(k)]
            = kReportParam[k] >= 0 ? theApp.SessionData->GetParam(kReportParam[k], trial) : 0.0f;
}

} // namespace

// The spectrum is read from the session here, whereas GetOldFormatValues computes it from the
// intervals.
void CReportView::GetNewFormatValues(
    int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq, CCheckedArray<float>& tachogram)
{
    if (!StartCollecting(values, psd, freq))
        return;
    CCheckedArray<float> series;
    std::string label;
    if (theApp.SessionData->GetSeries(0, trial, series, label, FALSE))
        AppendIntervals(series, tachogram);
    CollectValues(trial, values);
    theApp.SessionData->GetSpectrum(trial, psd, freq);
}

void CReportView::GetOldFormatValues(
    int trial, ReportValues& values, std::vector<float>& psd, std::vector<float>& freq, CCheckedArray<float>& tachogram)
{
    if (!StartCollecting(values, psd, freq))
        return;
    CollectValues(trial, values);
    // The minutes are cut to a whole number before the multiplication: 5.9 minutes give 300
    // seconds, and 0.9 minutes give 0.
    const int seconds = TruncToInt(theApp.SessionData->GetTrialMinutes(trial)) * 60;
    CCheckedArray<float> series;
    std::string label;
    if (theApp.SessionData->GetSeries(0, trial, series, label, TRUE))
        AppendIntervals(series, tachogram);
    // A trial under one minute has no spectrum.
    if (seconds <= 0)
        return;
    CFftSpectrum spectrum(2, seconds, 0);
    CCheckedArray<float> power;
    power.SetSize(0, 100);
    // The tachogram must be filled by now, since the power is computed from its intervals.
    spectrum.Compute(tachogram, power);
    spectrum.GetFrequencies(freq);
    for (float p : power)
        psd.push_back(p);
}

void CReportView::LoadNormRanges()
{
    CNormData norms(theApp.GetNormDllName(), NormRangesFolder());
    int day = 0, month = 0, year = 0;
    const int age = theApp.GetClientAge(day, month, year);
    const std::vector<CTrialDefinition>& trials = theApp.curProtocol.Trials;
    // The duration of the protocol's first trial picks the ranges for the whole report; without
    // trials it is 0.
    const int seconds = trials.empty() ? 0 : TruncToInt(trials.front().DurationSec);
    const BOOL male = theApp.curClient.Sex == 0 ? TRUE : FALSE;
    // An age of 0 means no ranges. NormLow, NormHigh and NormMean keep their former contents here
    // and after a failed load, so bNormValid must be checked before they are used.
    if (age == 0) {
        bNormValid = 0;
        return;
    }
    norms.Load(theApp.nEdition, seconds, age, male);
    bNormValid = norms.IsValid() ? 1 : 0;
    if (bNormValid) {
        NormLow = norms.GetLow();
        NormHigh = norms.GetHigh();
        NormMean = norms.GetMean();
    }
}
