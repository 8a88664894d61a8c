#pragma once
// Dialog 207 "Edit trial note": the notes of the trials of the session on the summary,
// one trial at a time. A note typed is taken over into the notes when the field is left,
// when another trial is chosen and on OK (Enter in the field presses OK; Ctrl+Enter
// starts a new line). OK writes the notes of a stored session into its trial rows; a
// run's notes stay in hand for the session's save. Cancel leaves the notes as they were.
#include "database/DbTypes.h"
#include "platform/WinTypes.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;

class CTrialNoteDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_TRIAL_NOTE };

    explicit CTrialNoteDlg(QWidget* parent = nullptr);
    ~CTrialNoteDlg() override;
    Q_DISABLE_COPY(CTrialNoteDlg)

    void OnInitDialog() override;
    // A stored session's notes that cannot be written: the reason is said and the dialog
    // stays open.
    void OnOK() override;
    void OnCancel() override;
    // The note of the chosen trial in the field (a note being typed is taken over first).
    void ShowNote();
    // The field was left: the note being typed goes into the notes.
    void TakeOverNote();

    std::string strNote;
    int nTypingTrial = -1;
    BOOL bNotesChanged = FALSE;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ChosenTrial() const;
    // The summary is of a run: its notes are not stored yet.
    static bool RunSummary();

    QComboBox* pTrials;
    QPlainTextEdit* pNote;
    bool bShowing = false;
    std::vector<IdTextItem> notesBefore;
};
