#pragma once
// A main database at a practitioner's scale, made through the database facade as the
// program makes its own: one protocol of three five-minute trials; one client with 100
// sessions (the progress summary's), the other sessions ten a client; every session with
// its three trial rows of about 375 intervals, and each trial with a raw record in the ECG
// database of its first second only (a row a trial, as a full record has, at a fraction
// of its bytes).
#include <string>

class CECGDatabase;
class CFFDbase;

struct PracticeDatabase {
    int protocol = 0;
    int bigClient = 0; // the client of 100 sessions
    int clients = 0;
    int sessions = 0;
};

constexpr int kPracticeTrials = 3;
constexpr int kBigClientSessions = 100;

// Fills the open, empty database and its ECG database with `sessions` sessions (at least
// 100), a few hundred sessions a transaction. The sessions made, 0 on a failure.
PracticeDatabase FillPracticeDatabase(CFFDbase& db, CECGDatabase& ecg, int sessions);
// Adds a client of `sessions` sessions of the protocol, as the others are, to the open
// database, in transactions of a few hundred sessions; the new client, 0 on a failure.
int AddPracticeClient(CFFDbase& db, CECGDatabase& ecg, int protocol, int sessions, const std::string& lastName);
// Makes "zel.mdb" and "zelecg.mdb" of `sessions` sessions in `folder` (which must hold
// none yet); false on a failure, said on standard error.
bool MakePracticeDatabase(const std::string& folder, int sessions, PracticeDatabase* made = nullptr);
