#pragma once
// Dialog 217 "Import ASCII file data": a text file of beat-to-beat intervals stored as one
// trial of a session chosen (or created) for a client, a protocol and a trial.
#include "platform/WinTypes.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <functional>
#include <string>

class IEcgRecheck;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// What the dialog needs of the windows and workflow above it.
struct ImportAsciiServices {
    // The new-client dialog: TRUE when a client was added (it is then theApp.curClient).
    std::function<BOOL()> newClient;
    // The heart-rate edit screen, on which an imported trial is checked again; null
    // without one.
    std::function<IEcgRecheck*()> recheck;
};

class CImportAsciiDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_IMPORT_ASCII };

    explicit CImportAsciiDlg(QWidget* parent = nullptr, ImportAsciiServices services = {});
    ~CImportAsciiDlg() override;
    Q_DISABLE_COPY(CImportAsciiDlg)

    void OnInitDialog() override;
    void OnBrowse();
    void OnSelChangeClient();
    void OnSelChangeProtocol();
    void OnSelChangeTrial();
    void OnNewClient();
    void OnNewSession();
    void OnImport();
    void OnSignalKind();
    void OnIntervalKind();
    void FillSessionList();
    // The file's intervals into the chosen trial; a failure is said.
    void ImportIntervals();

    std::string strFileName;
    int nDataKind = 0; // 0 R-R intervals, 1 pulse-wave signal, 2 ECG signal
    int nSampleRate = 0;

private:
    // Import (and New Session) may be pressed: a file name, a client, a protocol and a
    // trial are chosen.
    bool CanImport() const;
    int ChosenClient() const;
    int ChosenProtocol() const;
    int ChosenTrial() const; // the trial's item data (index + 1), 0 for none
    int ChosenSession() const;
    void UpdateData();

    QLineEdit* pFileName;
    QComboBox* pProtocol;
    QComboBox* pTrial;
    QRadioButton* pIntervals;
    QRadioButton* pPpg;
    QRadioButton* pEcg;
    QLineEdit* pSampleRate;
    QListWidget* pClients;
    QListWidget* pSessions;
    QPushButton* pImport;
    QPushButton* pNewSession;
    ImportAsciiServices Services;
};
