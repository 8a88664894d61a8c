#pragma once
// The rules of the record and settings dialogs, as plain functions: the client's alias,
// the trial duration of a protocol and when an edited protocol must be stored as a new
// one, the signal source radios, the lists of the signal settings, and the raw record
// built for a stored session so that its heart-rate data can be edited.
#include "context/DeviceTypes.h"
#include "context/Records.h"
#include "database/EcgTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace RecordRules {

// ---- Client alias
enum class AliasVerdict { Accept, Missing, Duplicate };
// The ClientRecIDs of the clients whose alias equals the text (regardless of case).
using AliasLookup = std::function<std::vector<int>(const std::string& alias)>;
// An empty alias is refused; an alias typed anew that differs from the stored one is
// looked up, and refused when another client has it. `clientRecId` 0: a new client.
AliasVerdict CheckAlias(const std::string& alias, bool aliasEdited, const std::string& storedAlias, int clientRecId,
    const AliasLookup& lookup);
// Writes the client record as entered (a new one gets its key); false when the write
// failed, the engine having said why, or with `refusal` set when the stored row is gone.
using ClientStore = std::function<bool(CClientRecord& record, std::string* refusal)>;

// ---- Trial duration of a protocol (all its trials share it)
enum DurationChoice { Duration5Minutes = 0, Duration10Minutes = 1, DurationOther = 2 };
inline constexpr unsigned kMinMinutes = 2;
inline constexpr unsigned kMaxMinutes = 30;
// The choice shown for the protocol's first trial: none or 300 s is 5 minutes, 600 s
// 10 minutes, any other duration Other, with its whole minutes in `minutes` (left as
// it was for the first two).
int DurationChoiceOf(const std::vector<CTrialDefinition>& trials, unsigned& minutes);
// The seconds of a choice.
float DurationOfChoice(int choice, unsigned minutes);
void SetEveryDuration(std::vector<CTrialDefinition>& trials, float seconds);
// The whole seconds of a duration (0 for one that is not a number or out of range).
int WholeSeconds(float seconds);

// ---- Storing an edited protocol
// `origins`: for each trial of the edited list, its index when the dialog opened, -1 for
// a trial added since. The stored trial indexes of earlier sessions still name the same
// trials when every trial that was there keeps its place (trials appended after them
// change nothing).
bool TrialIndexesKept(const std::vector<int>& origins, size_t openedCount);
// The edited protocol must be stored as a new one (after the question): its first trial's
// whole seconds differ from those it opened with (when it opened with a duration), or a
// trial was inserted before others or deleted while sessions refer to its trials.
bool MustSaveAsNew(
    int openedFirstSeconds, const std::vector<CTrialDefinition>& trials, bool hasSessions, bool indexesKept);
enum class SaveAsNewStep { StayOpen, RenameFirst, StoreAsNew };
// What the answer to the question leads to.
SaveAsNewStep SaveAsNewAnswer(int answer, bool nameExists);

// ---- The stored trials of a run in hand keep their places
// The highest trial index below `trialCount` that holds a stored trial; -1 for none.
int LastStoredTrial(int trialCount, const std::function<bool(int trial)>& stored);
// A trial may be inserted before the trial of row `row`, or that trial deleted, only after
// the last stored trial (`lastStored`, -1 for none): every stored trial keeps its index,
// and with it its trial row, note and raw record.
bool TrialPlaceChangeable(int row, int trialCount, int lastStored);

// ---- Signal source of the Options dialog
inline constexpr int kSignalSourceCount = DeviceTypes::kOptionsRadios;
// The radio checked for a device type; -1 for a type without one.
int SignalSourceOfDeviceType(int deviceType);
// The device type a checked radio stands for (-1: none checked).
int DeviceTypeOfSignalSource(int index);
// "1" to "10" of the Bluetooth port list; text that is not a number gives 0.
int PortNumberOf(const std::string& text);

// ---- Lists of the Signal Settings dialog
struct ListItem {
    std::string text;
    int data = 0;
};
// "1/%d sec" for 1, 2, 4, 8 and 16.
std::vector<ListItem> UpdateRateItems();
// "%2d points" for 0 to 20.
std::vector<ListItem> LowPassItems();
// The index of the item holding that data, -1 for none.
int IndexOfData(const std::vector<ListItem>& items, int data);
// The data of the item at the index, `fallback` for none.
int DataAt(const std::vector<ListItem>& items, int index, int fallback);

// ---- The raw record that makes a stored session's heart rates editable
// One sample per value (value 500, the value in the beat field) followed by 20 samples
// without a beat. When more than a quarter of the values are below 200 they are heart
// rates and become intervals (60000 / v). Values of 0 (and values that are not a
// number) stand for no beat and are left out.
EcgSampleArray EditableSamples(const std::vector<float>& series);
inline constexpr int kFillerSamples = 20;
inline constexpr float kEditableSampleValue = 500.0f;

// ---- The raw records of a client and protocol (Edit HR Data)
struct HrDataRow {
    std::string session; // the session's date in the user's locale
    std::string trial;   // the trial's number, from 1
    int ECGID = 0;
};
// A row for each raw record whose session is in the list, in the records' order.
std::vector<HrDataRow> HrDataRows(const std::vector<CSessionRecord>& sessions, const std::vector<EcgTrialRef>& records);

} // namespace RecordRules
