// The database facade: trial rows (table Primary Data) and the loads of the session data
// model.
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "context/Guarded.h"
#include "database/EcgStore.h"
#include "database/FFDbase.h"
#include "database/NoMemory.h"
#include "database/PrimDataSet.h"
#include "database/SqlDatabase.h"
#include "platform/Progress.h"
#include "platform/Trace.h"
#include "res/ResourceIds.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kAddPrimaryDataCode = 18030;

// Time of a row of the current format: minus the duration, and negative even for a
// duration of 0 (Time = 0 would read back as a row of the older format).
float RowTime(float duration)
{
    const float t = -std::fabs(duration);
    return t < 0.0f ? t : -FLT_MIN;
}

// Update intervals in seconds that a stored row may set as the ones in force: the on-line
// trend pads one value per interval, so a damaged row's 1e-6 would pad a million values
// a second.
constexpr float kMinUpdateSeconds = 0.05f;
constexpr float kMaxUpdateSeconds = 60.0f;

// Reads the rows of one load into records; the trace log hears once per load of the
// stored update intervals that were not taken.
class CRowReader {
public:
    explicit CRowReader(TrialRowState& state)
        : rows(state)
    {
    }

    // The current row into the record. The sign of Time tells the generations apart (the
    // record and the row state keep it), and the row's update intervals become the ones
    // in force where they are usable.
    void Read(CPrimDataSet& set, CTrialData& r)
    {
        r.bNewFormat = set.IsNewFormat() ? 1 : 0;
        rows.bNewFormatRow = r.bNewFormat;
        Take(rows.fGsrUpdate, set.GSRUpdate, "GSRUpdate");
        Take(rows.fTmpUpdate, set.TMPUpdate, "TMPUpdate");
        Take(rows.fHrtUpdate, set.HRTUpdate, "HRTUpdate");
        set.GetChannels(r.Ibi, r.Gsr, r.Tmp, r.Results);
        r.nTrial = set.TrialNmb;
        r.Start = set.DateCreated;
        r.fDuration = std::fabs(set.Time.Get());
        r.fHrtUpdate = set.HRTUpdate;
        r.fGsrUpdate = set.GSRUpdate;
        r.fTmpUpdate = set.TMPUpdate;
    }

private:
    void Take(float& inForce, float stored, const char* column)
    {
        if (std::isfinite(stored) && stored >= kMinUpdateSeconds && stored <= kMaxUpdateSeconds) {
            inForce = stored;
            return;
        }
        if (bTold)
            return;
        bTold = true;
        char line[160];
        std::snprintf(line, sizeof line, "Stored %s of %g s not taken: the update interval stays %g s.\n", column,
            static_cast<double>(stored), static_cast<double>(inForce));
        Trace::Text(line);
    }

    TrialRowState& rows;
    bool bTold = false;
};

float UpdateInterval(float own, float inForce)
{
    return own > 0.0f ? own : inForce;
}

} // namespace

RowLoad RowLoadOfScreen(int viewMode)
{
    return viewMode == 0 || viewMode == ScreenModes::kListMode || viewMode == ScreenModes::kOnlineMode
            || viewMode == ScreenModes::kProgressMode
        ? RowLoad::Append
        : RowLoad::AtTrialIndex;
}

BOOL CFFDbase::AddPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& rows)
{
    return AddPrimaryData(client, session, protocol, trial, TRUE, rows);
}

BOOL CFFDbase::AddPrimaryData(
    int client, int session, int protocol, CTrialData* trial, BOOL bSaveEcg, const TrialRowState& rows)
{
    return StoreTrialRow(client, session, protocol, trial, FALSE, bSaveEcg, rows);
}

BOOL CFFDbase::PutPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& rows)
{
    return StoreTrialRow(client, session, protocol, trial, TRUE, FALSE, rows);
}

BOOL CFFDbase::StoreTrialRow(
    int client, int session, int protocol, CTrialData* trial, BOOL bReplace, BOOL bSaveEcg, const TrialRowState& rows)
{
    Trace::Checkpoint(kAddPrimaryDataCode);
    if (!HasRecordsets() || !trial)
        return FALSE;
    BOOL written = FALSE;
    const bool guarded = NoMemory::Guarded([&] {
        CPrimDataSet& set = *pPrimDataSet;
        const BOOL found = bReplace && set.HasTrialRow(client, protocol, session, trial->nTrial);
        if (bReplace && !found && set.QueryFailed())
            return;
        if (found ? !set.EditRecord() : !set.AddNewRecord())
            return;
        set.ClientRecID = client;
        set.SessionRecID = session;
        set.ProtocolRecID = protocol;
        set.TrialNmb = trial->nTrial;
        set.SetChannels(trial->Ibi, trial->Gsr, trial->Tmp, trial->Results);
        set.DateCreated = trial->Start;
        set.DateUpdated = trial->Start;
        // A record copied from a stored row keeps that row's intervals.
        set.GSRUpdate = UpdateInterval(trial->fGsrUpdate, rows.fGsrUpdate);
        set.TMPUpdate = UpdateInterval(trial->fTmpUpdate, rows.fTmpUpdate);
        set.HRTUpdate = UpdateInterval(trial->fHrtUpdate, rows.fHrtUpdate);
        set.Time = RowTime(trial->fDuration);
        written = set.UpdateRecord();
        // The raw record is part of the trial: when it cannot be stored, neither is the row,
        // and a row not written stores no raw record.
        if (written && bSaveEcg && pEcgStore && !pEcgStore->SaveEcgData(client, session, protocol, trial->nTrial))
            written = FALSE;
    });
    return guarded ? written : FALSE;
}

void CFFDbase::LoadSession(
    int client, int session, CSessionData& model, TrialRowState& rows, RowLoad load, BOOL bRewriteTime)
{
    model.Clear();
    if (!HasRecordsets() || !pPrimDataSet->Requery(client, session, 0, 0, FALSE))
        return;
    CPrimDataSet& set = *pPrimDataSet;
    CRowReader reader(rows);
    CTrialData work;
    do {
        reader.Read(set, work);
        model.AddTrialFromRecord(work, session, load);
        // The analysed duration becomes the row's; a duration of 0 would turn the row
        // into one of the older format, so such a row keeps its own.
        if (bRewriteTime && model.nAnalysedSeconds > 0 && set.EditRecord()) {
            set.Time = -static_cast<float>(model.nAnalysedSeconds);
            set.UpdateRecord();
        }
    } while (set.MoveNextRecord());
}

void CFFDbase::LoadProgressData(int client, int protocol, CSessionData& model, TrialRowState& rows, IProgress& progress)
{
    model.Clear();
    if (!HasRecordsets())
        return;
    CPrimDataSet& set = *pPrimDataSet;
    progress.SetRange(set.CountRows(client, 0, 0, protocol));
    if (!set.Requery(client, 0, 0, protocol, TRUE))
        return;
    CRowReader reader(rows);
    do {
        CTrialData work;
        reader.Read(set, work);
        // Every session's trials, whichever screen the progress summary is chosen on.
        model.AddTrialFromRecord(work, set.SessionRecID, RowLoad::Append);
        progress.Step();
    } while (set.MoveNextRecord());
}

BOOL CFFDbase::LoadExportTrials(int client, int session, std::vector<CTrialData>& trials, TrialRowState& rows)
{
    trials.clear();
    if (!HasRecordsets())
        return FALSE;
    CPrimDataSet& set = *pPrimDataSet;
    if (!set.Requery(client, session, 0, 0, FALSE))
        return FALSE;
    CRowReader reader(rows);
    do {
        trials.emplace_back();
        reader.Read(set, trials.back());
    } while (set.MoveNextRecord());
    return TRUE;
}

int CFFDbase::GetTrialCount(int client, int session)
{
    return HasRecordsets() ? pPrimDataSet->CountRows(client, session) : 0;
}

void CFFDbase::GetTrialCounts(int client, std::unordered_map<int, int>& counts)
{
    counts.clear();
    if (HasRecordsets())
        pPrimDataSet->CountRowsBySession(client, counts);
}

BOOL CFFDbase::MovePrimaryData(int client, int, int session, int newClient, int newProtocol)
{
    if (!HasRecordsets() || session == 0)
        return FALSE;
    CSqlSavepoint transaction(*dbDVX);
    if (!transaction.Started()) {
        dbDVX->ReportLastError();
        return FALSE;
    }
    // The failure reported is told once the rollback has ended the transaction.
    const auto failed = [&] {
        transaction.RollBack();
        return FALSE;
    };
    CPrimDataSet& set = *pPrimDataSet;
    if (set.Requery(client, session, 0, 0, FALSE)) {
        do {
            if (!set.EditRecord())
                return failed();
            set.ClientRecID = newClient;
            set.ProtocolRecID = newProtocol;
            if (!set.UpdateRecord())
                return failed();
        } while (set.MoveNextRecord());
    }
    if (!transaction.Commit()) {
        dbDVX->ReportLastError();
        return failed();
    }
    return TRUE;
}
