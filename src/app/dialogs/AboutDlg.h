#pragma once
// The about box (IDD_ABOUTBOX): the program's name and version, the date of the program
// file, and the edition's distribution line.
#include "res/ResourceIds.h"

#include <QDialog>
#include <string>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_ABOUTBOX };

    // `programFile`: the file whose last write is the release date (the running program
    // when empty).
    explicit CAboutDlg(QWidget* parent = nullptr, const std::string& programFile = {});
    ~CAboutDlg() override;
    Q_DISABLE_COPY(CAboutDlg)

    // "Software release: " and the date, or the bare prefix without the file.
    static std::string ReleaseText(const std::string& programFile);
    static std::string EditionText(int edition);
};
