#pragma once
// What the application's windows and workflow ask of the owned objects, in one place.
#include "context/Records.h"

#include <string>
#include <vector>

class CECGCheck;
class CECGDatabase;
class IEcgRecheck;

// Creates the owned objects of theApp in their order of construction; main() calls it
// once the QApplication exists.
void CreateAppObjects();
// Writes ZEL.CFG while everything it reads still exists, then destroys the owned
// objects in the reverse order.
void DestroyAppObjects();

namespace AppState {
// The session in hand holds any trial.
bool AnyTrialStored();
// Stores the current client's graph settings.
void SaveClientGraphSettings();
// The main database's full path.
std::string DatabasePath();
// One record of the list pane: its id and display text.
struct ListEntry {
    int id = 0;
    std::string text;
};
// Every client (by CZelApp::ClientDisplayName); with the filter, only those with a
// session of the protocol (0: of any protocol).
void ListClients(std::vector<ListEntry>& out, bool filtered, int protocolRecId);
// Every protocol; with the filter, only those with a session of the client.
void ListProtocols(std::vector<ListEntry>& out, bool filtered, int clientRecId);
// Reads a record into `record`; false when there is none.
bool ReadClient(int clientRecId, CClientRecord& record);
bool ReadProtocol(int protocolRecId, CProtocolRecord& record);

// Every answer of the questionnaire block none, every text empty.
void ResetQuestionnaire();
// That session's questionnaire in the block, read into it once emptied: columns the row
// leaves empty show no answers of another session.
void LoadSessionQuestionnaire(int clientRecId, int sessionRecId, int protocolRecId);

// CGraphAdjust::SetClient: the graph settings of that client become the working ones.
void SetGraphClient(long clientRecId);
// The edit of the current client / protocol (a double click in the list pane).
void EditClient();
void EditProtocol();

// The trial slots of the session in hand (the summary prints one page per slot), and
// whether any slot holds a trial.
int SessionTrialSlots();
bool SessionHoldsTrial();
// The trials of the current protocol that the session in hand holds: the printed summary
// has one sheet for each.
int SessionHeldTrials();
// The device's type and whether the pulse-wave sensor's calibration is pending.
bool CalibrationPending();
// The heart-rate edit screen: the store of the raw records and the program's ECG
// database object; null while there is none. Its owner (the view) attaches it, which
// wires it to the acquisition window, the database facade and the session data, and
// detaches it (nullptr) before it goes.
CECGCheck* EcgCheck();
void AttachEcgCheck(CECGCheck* check);
// The raw records of that screen's ECG database; null while there is no screen.
CECGDatabase* EcgDatabase();
// The same screen as the ASCII import checks an imported trial on it; null while there is
// none.
IEcgRecheck* EcgRecheck();
} // namespace AppState
