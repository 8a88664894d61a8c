#pragma once
// "Read Progress Data": the modeless window with one progress bar behind the
// application's progress services, and the form a long job's progress takes on screen.
// A job that may be stopped gets a Cancel button.
#include "platform/Progress.h"
#include "res/ResourceIds.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

class CProgressDlg : public QDialog, public IProgress {
    Q_OBJECT
public:
    enum { IDD = IDD_PROGRESS };

    explicit CProgressDlg(QWidget* parent = nullptr, bool withCancel = false);
    ~CProgressDlg() override;
    Q_DISABLE_COPY(CProgressDlg)

    // Range 0 to n; the position counts from 0 again.
    void SetRange(int n) override;
    void SetPos(int pos) override;
    int GetPos() const override { return nPos; }
    // One position on.
    void Step() override;
    // The window's title.
    void SetText(const std::string& text) override;
    // Cancel was pressed (the window stays until the job closes it).
    bool Cancelled() const override { return bCancelled; }

    int nPos = 0;
    bool bCancelled = false;

protected:
    // With a Cancel button, Escape and Cancel ask the job to stop; the job closes the window.
    void reject() override;

private:
    QProgressBar* pBar;
    QPushButton* pCancel = nullptr;
};
