#pragma once
// The notes of the open session, one per trial, kept in the ZEL column of the trial rows
// of the current format.
#include "analysis/SessionLinks.h"
#include "database/DbTypes.h"

#include <string>
#include <vector>

class CFFDbase;
class CPrimDataSet;

class CTrialNotes : public ITrialNotesWriter {
public:
    // `database`: where the notes are read and written (the application's facade); none,
    // or one not open: nothing is read, and a save of notes fails.
    explicit CTrialNotes(CFFDbase* database = nullptr);
    void UseDatabase(CFFDbase* database) { pDatabase = database; }

    // Keeps the three keys; for a session other than 0 the list becomes its stored notes.
    void Load(int client, int protocol, int session);
    // "" when the trial has no note.
    std::string GetNote(int trial) const;
    // Replaces the trial's note or appends one; an empty text stands for no note (a save
    // writes it over a stored one).
    void SetNote(int trial, const std::string& text);
    // A trial inserted at index `at` of the protocol: the notes from there on move up one.
    void InsertTrial(int at);
    // The protocol's trial of that index removed: its note goes, the later ones move down one.
    void RemoveTrial(int trial);
    // Writes every note into its trial's row of that session (under the kept client and
    // protocol); FALSE when a note could not be written, or when the session is no longer
    // stored under those keys (nothing is written then). With `reason` the engine's
    // message, or that the session is gone, goes there instead of being shown.
    BOOL Save(int session, std::string* reason = nullptr);
    // The session save writes the notes with the session's trial rows, under that
    // session's keys; the kept keys stay.
    BOOL SaveNotes(int client, int protocol, int session) override;
    void Clear();

    std::vector<IdTextItem> Notes;
    int ClientRecID = 0;
    int ProtocolRecID = 0;
    int SessionRecID = 0;

private:
    // `gone` (when given) says when the session is no longer stored.
    BOOL SaveAs(int client, int protocol, int session, std::string* gone) const;
    // The trial-row recordset of the database, null while none is open.
    CPrimDataSet* TrialRows() const;

    CFFDbase* pDatabase = nullptr;
};
