#pragma once
// The application's dialogs as the commands and the run open them: over the main window,
// with the services of the windows and workflow they need.
#include "app/dialogs/RecordRules.h"
#include "context/Records.h"

// The client dialog on a record: Prompt::IdOk with the record as entered, once `store` (if
// any) has written it; a write that fails keeps the dialog open.
int RunClientDialog(CClientRecord& record, const RecordRules::ClientStore& store = {});
// The protocol dialog: new (protocolRecId 0) or on that stored protocol. Prompt::IdOk
// once it has stored the protocol, with the stored record in `out`.
int RunProtocolDialog(int protocolRecId, CProtocolRecord& out);
// The View Session dialog in its "View Session" way: Prompt::IdOk once the chosen client,
// protocol and session are the application's selection.
int RunViewSessionDialog();
// The questionnaire wizard "Test" on the application's answer block, initial or final:
// Prompt::IdOk when it was finished, Prompt::IdCancel when it was cancelled.
int RunQuestionnaireWizard(bool initial);
// The Options dialog; its answer.
int RunOptionsDialog();
// The Signal Settings dialog; its answer.
int RunSignalSettingsDialog();

struct ViewSessionServices;
// What the View Session dialog needs of the windows: the heart-rate edit screen's ECG
// database and the title of the selection.
ViewSessionServices AppViewSessionServices();

struct ImportAsciiServices;
// What the ASCII import dialog needs of the windows: the new-client dialog and the
// heart-rate edit screen.
ImportAsciiServices AppImportAsciiServices();
// The ASCII import and the batch import dialogs; the list pane shows the clients they
// added afterwards.
void RunImportAsciiDialog();
void RunComplexImportDialog();
// Edit HR Data: the raw record chosen goes onto the heart-rate edit screen (mode 7).
void RunEditHrDataDialog();
// Edit Trial Notes over the summary: OK draws the summary on screen again with the notes;
// whether it is a run's, and how far the run is, stays as it was.
void RunTrialNoteDialog();

struct ExchangeServices;
// What the Put, Get and Move dialogs need of the windows: the heart-rate edit screen's
// ECG database and the list pane.
ExchangeServices AppExchangeServices();
// The Put Data and Get Data dialogs in file mode (0) or database mode (1), and the Move
// Session dialog; the list pane shows what they changed afterwards.
void RunPutDataDialog(int mode);
void RunGetDataDialog(int mode);
void RunMoveSessionDialog();
