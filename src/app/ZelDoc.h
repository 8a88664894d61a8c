#pragma once
// The single document: it holds no user data, only the settings archive vsr.dat, and it
// decides whether the program may close.
#include <QObject>
#include <string>

class CZelDoc : public QObject {
    Q_OBJECT
public:
    CZelDoc();
    ~CZelDoc() override;
    Q_DISABLE_COPY(CZelDoc)

    // Reads vsr.dat when it exists; a damaged file is reported and the start values stay.
    bool OnNewDocument();
    // May the program close now? Stores the client's graph settings when it may.
    bool SaveModified();
    // Writes vsr.dat anew.
    void OnCloseDocument();

    // The document's title, which the frame shows after the program's name.
    const std::string& GetTitle() const { return strTitle; }
    void SetTitle(const std::string& title);

    std::string strSettingsFile = "vsr.dat";
    std::string strTitle = "Untitled";
};
