#pragma once
// "Read Progress Data": the modeless window with one progress bar behind the
// application's progress services.
#include "res/ResourceIds.h"

#include <QDialog>

class QProgressBar;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_PROGRESS };

    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;
    Q_DISABLE_COPY(CProgressDlg)

    // Range 0 to n; the position counts from 0 again.
    void SetRange(int n);
    // One position on.
    void Step();

    int nPos = 0;

private:
    QProgressBar* pBar;
};
