/*
 * Turns loaded sessions into rows of text and R-R numbers, then lends those rows out as plain C
 * arrays. A build first fills the client's texts, then loads the client's sessions one after
 * another into a single reused model and copies each trial out of it before the next load replaces
 * it. The view is made afterwards from the finished records: it copies no text or interval, only
 * pointers, so the records must outlive it unchanged. Captions and values are separate lists
 * matched by position alone.
 */
#include "exchange/ExportRecords.h"

#include "analysis/ParamIndex.h"
#include "analysis/SessionData.h"
#include "context/Records.h"
#include "database/FFDbase.h"
#include "platform/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// FillClient lists its values in this same order; a caption added, moved or dropped here needs the
// same change there.
const char* const kClientCaptions[] = { "First name", "Last name", "Date of birth", "Sex", "Marital Status", "Street",
    "City", "State/Province", "Zip code", "Home phone", "Work phone", "Spouse's name", "Parent's name",
    "Number of children", "Referred by" };

// FillTrial supplies the first two values itself, and the other 11 come from kTrialParams in
// order, so both arrays must change together.
const char* const kTrialCaptions[] = { "Trial", "Date/Time", "Mean HRT", "Mean NN", "SDNN", "RMS-SD", "Total Power",
    "VLF", "LF", "HF", "HF norm", "LF norm", "LF/HF" };
// The parameters of the captions from "Mean HRT" on.
constexpr int kTrialParams[] = { PARAM_HR, PARAM_MEAN_NN, PARAM_SDNN, PARAM_RMSSD, PARAM_TOTAL_POWER, PARAM_VLF,
    PARAM_LF, PARAM_HF, PARAM_HF_NORM, PARAM_LF_NORM, PARAM_LF_HF };

const char* MaritalText(int marital)
{
    switch (marital) {
    case 1:
        return "Married";
    case 2:
        return "Divorced";
    case 3:
        return "Widowed";
    // Code 0 and any unlisted code also read as Single.
    default:
        return "Single";
    }
}

} // namespace

CExportRecordView::CExportRecordView(const std::vector<ExportRecordData>& data)
{
    size_t textCount = 0;
    size_t trialCount = 0;
    for (const ExportRecordData& r : data) {
        textCount += r.captions.size() + r.values.size();
        trialCount += r.trials.size();
        for (const ExportTrialData& t : r.trials)
            textCount += t.captions.size() + t.values.size();
    }
    // Reserved whole, so the lists' pointers into them stay where they are.
    texts.reserve(textCount);
    // The count covers the trials of all records: a reallocation midway would leave earlier
    // records pointing at freed memory.
    trials.reserve(trialCount);
    records.reserve(data.size());
    for (const ExportRecordData& r : data) {
        ExportRecord record {};
        record.captions = List(r.captions);
        record.values = List(r.values);
        record.trialCount = static_cast<int32_t>(r.trials.size());
        // The address the next push_back will fill, taken before this record's trials are added;
        // it holds only because of the reserve above.
        record.trials = r.trials.empty() ? nullptr : trials.data() + trials.size();
        for (const ExportTrialData& t : r.trials) {
            ExportTrialItem item {};
            item.captions = List(t.captions);
            item.values = List(t.values);
            item.rrCount = static_cast<int32_t>(t.rr.size());
            item.rr = t.rr.empty() ? nullptr : t.rr.data();
            trials.push_back(item);
        }
        records.push_back(record);
    }
}

ExportTextList CExportRecordView::List(const std::vector<std::string>& list)
{
    ExportTextList out {};
    out.count = static_cast<int32_t>(list.size());
    // Points at the slot the first text is about to take, so the texts of one list lie together in
    // the shared array.
    out.items = list.empty() ? nullptr : texts.data() + texts.size();
    for (const std::string& s : list)
        texts.push_back(s.c_str());
    return out;
}

namespace ExportRecords {

std::string ResultText(float value, bool computed)
{
    if (!computed || !std::isfinite(value))
        return {};
    // The longest finite float in this format has a sign, 39 digits, a point and 6 decimals, 47
    // characters, so nothing is cut off.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

int32_t RrOfRate(float rate)
{
    if (rate == 0.0f || !std::isfinite(rate))
        return 0;
    // For example, 72 bpm gives 833.33 and so 833 ms.
    const float rr = std::trunc(60000.0f / rate);
    // The limit as a float rounds up to 2147483648, so anything that passes fits the integer. A
    // rate of 0.00001 would give about 6000000000 and is held at the maximum; converting it
    // unchecked would be undefined.
    if (!(rr < static_cast<float>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (rr <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rr);
}

void FillClient(const CClientRecord& client, bool byAlias, const std::string& displayName, ExportRecordData& record)
{
    record.captions.assign(std::begin(kClientCaptions), std::end(kClientCaptions));
    record.values
        = { client.FirstName, client.LastName, client.Birthday.Format("%m/%d/%Y"), client.Sex != 0 ? "Female" : "Male",
              MaritalText(client.Marital), client.Street, client.City, client.State, client.Zip, client.HomePhone,
              client.WorkPhone, client.SpouseName, client.ParentsName, client.NoCnildren, client.ReferredBy };
    if (byAlias) {
        record.captions[0] = "Alias name";
        record.values[0] = displayName;
        // Assigned from a string: GCC 12 takes a literal here for an overlapping copy.
        const std::string blank(1, ' ');
        record.captions[1] = blank;
        record.values[1] = blank;
    }
}

void FillTrial(CSessionData& model, int trial, ExportTrialData& item)
{
    item.captions.assign(std::begin(kTrialCaptions), std::end(kTrialCaptions));
    COleDateTime start;
    model.GetTrialDate(start, trial);
    item.values = { std::to_string(trial), start.FormatLocale() };
    // Asked once for the trial: without results its 11 parameter values are empty texts, but still
    // present, so the columns stay aligned.
    const bool computed = model.HasResults(trial) != FALSE;
    for (int param : kTrialParams)
        item.values.push_back(ResultText(model.GetParam(param, trial), computed));
    CCheckedArray<float> rates;
    std::string label;
    model.GetSeries(0, trial, rates, label, FALSE);
    item.rr.clear();
    item.rr.reserve(static_cast<size_t>(rates.GetSize()));
    for (float h : rates)
        item.rr.push_back(RrOfRate(h));
}

} // namespace ExportRecords

CExportRecordBuilder::CExportRecordBuilder(
    CFFDbase& database, const CProtocolRecord& protocolRecord, const ExportReading& reading)
    : db(database)
    , protocol(protocolRecord)
    , model(std::make_unique<CSessionData>())
    , how(reading)
{
}

CExportRecordBuilder::~CExportRecordBuilder() = default;

void CExportRecordBuilder::Build(
    int clientRecId, const std::vector<IdPairTextItem>& sessions, ExportRecordData& record, IProgress& progress)
{
    CClientRecord client;
    if (db.GetClient(clientRecId, &client))
        ExportRecords::FillClient(client, how.byAlias, ClientDisplayName(client, how.byAlias), record);
    const int definitions = static_cast<int>(protocol.Trials.size());
    // Sized up front: 3 sessions of this client under a protocol of 4 trials make 12 items.
    const auto own = std::count_if(sessions.begin(), sessions.end(),
        [clientRecId](const IdPairTextItem& s) { return s.ClientRecID == clientRecId; });
    record.trials.assign(static_cast<size_t>(own) * static_cast<size_t>(definitions), ExportTrialData {});
    // Runs on across sessions, so a missing trial leaves no gap: if the first of two sessions has
    // 3 of 4 trials, the second starts at item 3 and the last item stays empty.
    size_t next = 0;
    for (const IdPairTextItem& s : sessions) {
        if (s.ClientRecID != clientRecId)
            continue;
        if (progress.Cancelled())
            break;
        db.LoadSession(clientRecId, s.SessionRecID, *model, how.rows, how.load, how.bRewriteTime);
        for (int t = 0; t < definitions && next < record.trials.size(); ++t) {
            // A copy, so that the loop counter stays untouched by the call; FillTrial gets the
            // value held after it.
            int trial = t;
            if (model->TrialIndexAt(trial))
                ExportRecords::FillTrial(*model, trial, record.trials[next++]);
        }
        progress.Step();
    }
    // Reached after a Cancel too, so the last session loaded does not linger in the model between
    // builds.
    model->Clear();
}
