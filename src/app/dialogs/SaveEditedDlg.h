#pragma once
// "Save Session Data" (IDD_SAVE_EDITED): leaving the heart-rate edit screen with changes.
// Yes saves them, No leaves without saving, Cancel stays on the screen; the box keeps the
// trial's raw data for later edits.
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

class QCheckBox;

class CSaveEditedDlg : public CModalDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_SAVE_EDITED };

    explicit CSaveEditedDlg(QWidget* parent = nullptr);
    ~CSaveEditedDlg() override;
    Q_DISABLE_COPY(CSaveEditedDlg)

    // Yes (6) and No (7) read the box first; Cancel and Escape answer 2.
    void OnYes();
    void OnNo();
    void OnCancel() override;

    BOOL bKeepEditable = TRUE;
    QCheckBox* ctlKeepEditable = nullptr;
};
