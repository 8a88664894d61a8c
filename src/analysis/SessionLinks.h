#pragma once
// What the session data model calls in the components above it. Each is set by the one
// that implements it; a link that is not set skips its step.
#include "context/Records.h"
#include "platform/CheckedArray.h"
#include "platform/WinTypes.h"

class CTrialData;

// The database facade: writes one trial row of the session being saved; a record without
// update intervals of its own gets those in force of `in`.
class ITrialRowWriter {
public:
    virtual ~ITrialRowWriter() = default;
    virtual BOOL AddPrimaryData(int client, int session, int protocol, CTrialData* trial, const TrialRowState& in) = 0;
};

// The trial notes: written into the trial rows of the session being saved. FALSE when a
// note could not be written.
class ITrialNotesWriter {
public:
    virtual ~ITrialNotesWriter() = default;
    virtual BOOL SaveNotes(int clientRecId, int protocolRecId, int sessionRecId) = 0;
};

// The heart-rate edit window: rebuilds the beat list of a trial just recorded from its raw
// samples; when the list holds beats their values (bpm) replace the contents of hrBeat,
// otherwise hrBeat stays as it is.
class ILiveBeatSource {
public:
    virtual ~ILiveBeatSource() = default;
    virtual void RebuildBeatValues(int trial, CCheckedArray<float>& hrBeat) = 0;
};

// The acquisition window: discards its per-trial snapshots.
class ITrialSnapshots {
public:
    virtual ~ITrialSnapshots() = default;
    virtual void DiscardTrialSnapshots() = 0;
};

struct SessionLinks {
    ITrialRowWriter* pRows = nullptr;
    ITrialNotesWriter* pNotes = nullptr;
    ILiveBeatSource* pBeats = nullptr;
    ITrialSnapshots* pSnapshots = nullptr;
};
