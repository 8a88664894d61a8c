#pragma once
// The records dialogs a session run opens around its own work, in one place.
#include "app/Records.h"

class QWidget;

namespace RunDialogs {

// The result of the continue dialog that starts a new session instead.
inline constexpr int kNewSession = 334;

// "Protocols" (158): IdOk once nProtocolRecID names the chosen protocol.
int SelectProtocol();
// "Session to continue" (183 in its continue layout): IdOk once the chosen session is
// the application's selection; IdCancel; kNewSession.
int ContinueSession();
// "Trial Properties" (141) opened by the Run Protocol dialog, with no protocol dialog
// behind it: IdOk with the name and description entered into the trial.
int TrialProperties(QWidget* parent, CTrialDefinition& trial, bool isNew);
// "Protocol Properties" (133) in its new-protocol mode on the record: IdOk once it has
// stored it as a new protocol, the stored record in `record`.
int SaveProtocolAsNew(CProtocolRecord& record);
// The questionnaire wizard before (initial) or after the session.
void Questionnaire(bool initial);

} // namespace RunDialogs
