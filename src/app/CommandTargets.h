#pragma once
// The dialogs that the list screen's commands open around their own work, reached
// through one place, so tests can put theirs in.
#include "app/dialogs/RecordRules.h"
#include "context/Records.h"

#include <functional>

namespace CommandTargets {

struct Dialogs {
    // The client dialog (IDD_CLIENT_INFO) on the record: IdOk with the record as entered,
    // once `store` has written it.
    std::function<int(CClientRecord& record, const RecordRules::ClientStore& store)> client;
    // The protocol dialog (IDD_PROTOCOL): new (protocolRecId 0) or on that stored protocol.
    // IdOk once it has stored the protocol, with the stored record in `out`.
    std::function<int(int protocolRecId, CProtocolRecord& out)> protocol;
    // The View Session dialog (IDD_VIEW_SESSION) in its "View Session" way: IdOk once the chosen
    // client, protocol and session are the application's selection.
    std::function<int()> viewSession;
    // The questionnaire wizard ("Test"), initial or final: IdOk when it was finished,
    // IdCancel when it was cancelled; its answers are in the application's block.
    std::function<int(bool initial)> questionnaire;
};

// The dialogs in use.
Dialogs& Get();
// Back to the program's own.
void Reset();

} // namespace CommandTargets
