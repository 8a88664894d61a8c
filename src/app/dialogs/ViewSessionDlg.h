#pragma once
// IDD_VIEW_SESSION: one stored session chosen by client, protocol and date. As "View Session"
// it opens the summaries and questionnaires, removes sessions and gives a session
// without a raw record one built from its heart rates; as "Session to continue" it picks
// the unfinished session a run goes on with, closes one as completed, or starts anew.
// OK makes the chosen client, protocol and session the application's selection.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <functional>

class CECGDatabase;
class CFFDbase;
class QCheckBox;
struct CSessionRecord;
class QComboBox;
class QListWidget;

// What the dialog needs of the windows above it.
struct ViewSessionServices {
    // The program's ECG database object (the heart-rate edit screen's); null without one.
    std::function<CECGDatabase*()> ecgDatabase;
    // OK has made the choice the application's selection: the title follows it.
    std::function<void()> selectionMade;
};

// A stored session removed with its trial rows and raw records in one transaction
// (RemoveSessionRows), the user told that it was or why it could not be. FALSE: nothing
// was removed.
BOOL RemoveSessionAndSay(CFFDbase& database, CECGDatabase* ecg, const CSessionRecord& session);

class CViewSessionDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_VIEW_SESSION };
    // The answer of "New session": the run starts a new session.
    static constexpr int kNewSession = 334;

    explicit CViewSessionDlg(QWidget* parent = nullptr, ViewSessionServices services = {});
    ~CViewSessionDlg() override;
    Q_DISABLE_COPY(CViewSessionDlg)

    void OnInitDialog() override;
    void OnOK() override;
    void FillSessions(int clientRecId, int protocolRecId);

    void OnSelectClient();
    void OnSelectProtocol();
    void OnSelectSession();
    void OnRemove();
    // "Make session editable", or "Close as completed" while continuing.
    void OnSessionButton();
    void OnNewSession() { EndDialog(kNewSession); }

    // The session a raw record is built for: one record per trial of the protocol that
    // the session holds, from its stored heart rates. FALSE when nothing was stored.
    BOOL MakeSessionEditable(int clientRecId, int protocolRecId, int sessionRecId);

    int bRewriteTime = 0;
    int nClientRecID = 0;
    int nProtocolRecID = 0;
    // Set before the dialog runs: the continue layout.
    BOOL bContinueMode = FALSE;
    BOOL bCloseMode = FALSE;

private:
    int SelectedSession() const;
    CECGDatabase* EcgDatabase() const;
    void EnableSessionButtons(bool selected);

    QComboBox* pClient;
    QComboBox* pProtocol;
    QListWidget* pSessions;
    QPushButton* pSessionButton;
    QPushButton* pRemove;
    QPushButton* pOk;
    QPushButton* pNewSession;
    QCheckBox* pRewriteTime;
    ViewSessionServices Services;
};
