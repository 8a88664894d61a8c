#pragma once
// The client, protocol and session records the application keeps its selection in, and
// the state of the trial rows in hand. The database facade reads and writes them.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CClientRecord;
// Whether the client has an alias: one that is blank (spaces only) is none.
bool HasAlias(const CClientRecord& record);
// "LastName, FirstName"; a client with neither (a row another program wrote) by its alias,
// or "(no name)" without one.
std::string ClientPersonName(const CClientRecord& record);
// The client as lists and titles name it: listed by alias, the alias as stored when it is
// not blank; else ClientPersonName.
std::string ClientDisplayName(const CClientRecord& record, bool byAlias);

struct CClientRecord {
    int ClientRecID = 0;
    COleDateTime Birthday;
    std::string City;
    std::string ClientId;
    std::string FirstName;
    std::string HomePhone;
    std::string LastName;
    std::string NoCnildren;
    std::string ParentsName;
    std::string ReferredBy;
    std::string SpouseName;
    std::string State;
    std::string Street;
    std::string WorkPhone;
    std::string Zip;
    int Marital = 0;
    int Sex = 0;   // 0 male
};

// One timed trial of a protocol: 332 bytes in the protocol's Trial column. The name and
// description are kept as the stored Windows-1252 bytes (bytes after the NUL included).
struct CTrialDefinition {
    static constexpr size_t kSize = 332;
    static constexpr size_t kNameSize = 80;
    static constexpr size_t kDescriptionSize = 240;

    int32_t ShowAtStart = 0;
    int32_t ShowAtEnd = 0;
    float DurationSec = 0.0f;
    std::array<char, kNameSize> Name{};
    std::array<char, kDescriptionSize> Description{};
};

struct CProtocolRecord {
    int nCurTrial = 0;              // index of the running trial; the facade never touches it
    std::string Name;
    std::string Descriptor;
    std::vector<CTrialDefinition> Trials;
    int ProtocolRecID = 0;
    int Questionary = 0;            // 1: questionnaire before and after each session
};

struct CSessionRecord {
    int SessionRecID = 0;
    int ClientRecID = 0;
    int ProtocolRecID = 0;
    COleDateTime DateCreated;
};

// The state of the trial rows in hand, which the application keeps (its fHrtUpdate,
// fGsrUpdate, fTmpUpdate and bNewFormatRow): a load of rows takes it and gives it back.
// The update intervals in force are the seconds per value of the HR, GSR and TMP series:
// a stored row's usable ones replace them, and a row written for a record without its own
// gets them. bNewFormatRow is the format of the row read last (1: the current one).
struct TrialRowState {
    float fHrtUpdate = 0.5f;
    float fGsrUpdate = 0.5f;
    float fTmpUpdate = 0.5f;
    BYTE bNewFormatRow = 1;
};
