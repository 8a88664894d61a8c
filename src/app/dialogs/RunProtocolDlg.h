#pragma once
// "Run Protocol" (IDD_RUN_PROTOCOL): between the trials of a run, the trials of the protocol
// with what is stored of each; the user picks the trial to run next, adds, inserts,
// edits or deletes trials after the current one and the stored ones, writes trial notes,
// asks for the summary or stops the session. It works on the application object directly.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <QIcon>
#include <vector>

class CMyListCtrl;
class QLineEdit;
struct CTrialDefinition;

class CRunProtocolDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_RUN_PROTOCOL };
    // The trial images of the list (1-based, as the list takes them).
    enum { kImagePending = 1, kImageStored = 2, kImageEmpty = 3 };

    explicit CRunProtocolDlg(QWidget* parent = nullptr);
    ~CRunProtocolDlg() override;
    Q_DISABLE_COPY(CRunProtocolDlg)

    void OnInitDialog() override;
    // The trial rows again, the row after the current trial selected.
    void FillList();
    // A row was selected (-1: none).
    void OnClickRow(int row);
    // The trial whose note the field shows and writes with `row` selected: that row, with
    // no row (after the last trial) the trial just run; -1 for none.
    int NoteTrial(int row) const;
    void OnNoteChanged();
    void OnNoteKillFocus();

    void OnStartTrial();
    void OnNext();
    void OnPrevious();
    void OnStopSession();
    void OnSummary();
    void OnAdd();
    void OnInsert();
    void OnProperties();
    void OnDelete();
    void done(int result) override;

    // The image of a trial row: not stored yet, stored, or stored with every result 0.
    static int TrialImage(int trial);
    // The duration a trial added or edited during the run takes: the whole minutes of
    // data of the current trial, or, when it holds less than a minute, its duration.
    static float RunTrialDuration();
    // Neighbours of different durations, or a trial shorter than 300 s.
    static bool IsNonStandard(const std::vector<CTrialDefinition>& trials);

    int bColumnsPending = 1;
    int bSummaryRequested = 0;
    int nNoteRow = -1;
    std::vector<QIcon> imagesSmall;
    std::vector<QIcon> imagesLarge;

    CMyListCtrl* ctlTrials = nullptr;
    QLineEdit* ctlNote = nullptr;
    // Names the trial the note field writes to.
    QPushButton* ctlSummary = nullptr;
    QPushButton* ctlProperties = nullptr;
    QPushButton* ctlInsert = nullptr;
    QPushButton* ctlDelete = nullptr;
    QPushButton* ctlStopSession = nullptr;
    QPushButton* ctlStart = nullptr;
    QPushButton* ctlStartTrial = nullptr;
    QPushButton* ctlPrevious = nullptr;
    QPushButton* ctlNext = nullptr;
    QPushButton* ctlAdd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Insert and Delete may act on that row.
    bool Changeable(int row) const;
    // Add and Insert: a new trial at the index through the trial dialog.
    void AddTrial(int at);
    void CheckDurations();
    int TrialCount() const;
};
