#pragma once
// "Save Session Data" (IDD_SAVE_SESSION): at the end of a run, the client record the session is
// saved to. Yes saves to the chosen client, No discards the run, Cancel goes back to it;
// "New client" creates a client record to save to.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <functional>
#include <string>

class QComboBox;

class CSaveSessionDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_SAVE_SESSION };

    // A client that no entry of the list can be: nothing is chosen until the user chooses
    // (a run whose client the databases no longer hold, whose key may be another's now).
    static constexpr int kNoClient = -1;

    // `newClient` runs the New Client command; the client it made is then current.
    explicit CSaveSessionDlg(int clientRecId, QWidget* parent = nullptr, std::function<void()> newClient = {});
    ~CSaveSessionDlg() override;
    Q_DISABLE_COPY(CSaveSessionDlg)

    // The chosen client.
    int GetClientID() const { return nClientRecID; }

    // Every client in the list, the constructor's selected (the first when it is 0, none
    // when the client is not there or is kNoClient).
    void OnInitDialog() override;
    // An entry of the list was chosen.
    void OnSelEndOk(int index);
    void OnNewClient();
    // Yes (6) needs a chosen client; No (7); Cancel and Escape answer 2.
    void OnYes();
    void OnNo();
    void OnCancel() override;

    std::string strClient; // the chosen client's display name
    int nClientRecID = 0;

    QComboBox* ctlClients = nullptr;

private:
    // The entry of the client, appended when the list lacks it, becomes the choice.
    void SelectClient(int clientRecId, const std::string& text);

    std::function<void()> NewClient;
};
