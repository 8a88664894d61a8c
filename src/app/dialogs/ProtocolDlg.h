#pragma once
// "Protocol Properties" (IDD_PROTOCOL): a protocol's name, its trials with their shared
// duration and the questionnaire option; OK stores it, as a new protocol or over the
// one it was opened on.
#include "context/Records.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>
#include <vector>

class CMyListCtrl;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;

class CProtocolDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_PROTOCOL };
    enum { ModeNew = 1, ModeEdit = 2 };
    static constexpr int kNameChars = 100;

    // Mode 2 reads the protocol of that id when it opens. Mode 1 stores a new protocol:
    // from the working record as it stands (empty, or a copy put there before the run).
    CProtocolDlg(QWidget* parent, int mode, int protocolId);
    ~CProtocolDlg() override;
    Q_DISABLE_COPY(CProtocolDlg)

    void OnInitDialog() override;
    void OnOK() override;
    // FALSE: the members into the controls; TRUE: the controls into the members.
    void UpdateData(BOOL bSaveAndValidate);
    void RefreshTrialList();

    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnProperties();

    // The seconds of the duration choice as last read from the controls.
    float ChosenDuration() const;
    int GetMode() const { return nMode; }
    // Each trial's index when the dialog opened; -1 for a trial added since.
    const std::vector<int>& TrialOrigins() const { return trialOrigins; }
    size_t OpenedTrialCount() const { return nOpenedCount; }

    // The working record; after OK the stored protocol with its key.
    CProtocolRecord Protocol;
    std::string strName;
    BOOL bQuestionnaire = FALSE;
    int nDuration = 0;     // RecordRules::DurationChoice
    unsigned nMinutes = 2; // of the choice "Other"; the spin's lowest value at first
    int nOpenedFirstSeconds = 0;
    // The last trial stored by the run in hand whose trials the dialog edits (-1: none): the
    // trials up to it keep their places.
    int nLastStoredTrial = -1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The two columns each half the list's width, and never narrower than its heading.
    void FitColumns();
    // The duration choice and its minutes into their controls.
    void ShowDuration();
    void OnDurationClicked(int choice);
    void OnMinutesChanged();
    void ApplyDuration();
    // Inserts a new trial at `at` (appends at the end); true when one was added.
    bool AddTrial(size_t at);
    int SelectedTrial() const;
    // A trial may be inserted before the trial of that row, or that trial deleted.
    bool PlaceChangeable(int row) const;
    // Insert and Delete as the selected row allows, Delete and Properties while there are rows.
    void UpdateTrialButtons();

    int nMode;
    int nProtocolId;
    // Each trial's index when the dialog opened; -1 for trials added since.
    std::vector<int> trialOrigins;
    size_t nOpenedCount = 0;

    QLineEdit* pName;
    QButtonGroup* pDuration;
    QSpinBox* pMinutes;
    CMyListCtrl* pTrials;
    QCheckBox* pQuestionnaire;
    QPushButton* pInsert;
    QPushButton* pDelete;
    QPushButton* pProperties;
};
