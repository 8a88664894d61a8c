/*
 * Carries the program's settings between the settings file and the global theApp: OnNewDocument
 * copies them in, and OnCloseDocument gathers them into a fresh archive and writes it.
 * SaveModified comes before a close and can refuse it.
 */
#include "app/ZelDoc.h"

#include "app/AppState.h"
#include "app/MainFrame.h"
#include "app/RunControl.h"
#include "app/dialogs/CloseRules.h"
#include "context/SettingsArchive.h"
#include "context/ZelApp.h"
#include "platform/Files.h"
#include "platform/Prompt.h"

CZelDoc::CZelDoc()
{
    theApp.pDoc = this;
}

CZelDoc::~CZelDoc()
{
    // Only the document still registered clears the pointer, so a later one stays in place.
    if (theApp.pDoc == this)
        theApp.pDoc = nullptr;
}

bool CZelDoc::OnNewDocument()
{
    const std::string path = Files::Find(strSettingsFile);
    if (path.empty())
        return true;
    Bytes data;
    SettingsArchive v;
    if (!Files::Read(path, data, 1 << 20, nullptr, Files::Links::Refuse) || !ReadSettingsArchive(data, v)) {
        Prompt::Show("Unexpected file format.", "", Prompt::Ok, Prompt::Exclamation);
        return true;
    }
    // Reached only once the whole archive has been read, so a damaged file changes no setting. The
    // archive's database path is not taken over here.
    theApp.bShowLn = v.bShowLn != 0;
    theApp.dwDbSize = v.dwDbSize;
    theApp.nBackupCount = v.nBackupCount;
    theApp.bAutoSearchHardware = v.bAutoSearchHardware != 0;
    return true;
}

bool CZelDoc::SaveModified()
{
    if (RunHoldsUnsavedData()) {
        Prompt::Show(kQuitWhileRunningText, "", Prompt::Ok);
        return false;
    }
    // At access level 0 the graph settings are not stored, but the close is still allowed.
    if (theApp.nAccessLevel != 0)
        AppState::SaveClientGraphSettings();
    return true;
}

void CZelDoc::OnCloseDocument()
{
    SettingsArchive v;
    v.strDbPath = AppState::DatabasePath();
    v.bShowLn = theApp.bShowLn;
    v.dwDbSize = theApp.dwDbSize;
    v.nBackupCount = theApp.nBackupCount;
    v.bAutoSearchHardware = theApp.bAutoSearchHardware;
    std::string why;
    const bool saved = Files::WriteAtomicIfChanged(
        Files::Resolve(strSettingsFile), WriteSettingsArchive(v), &why, Files::Access::Shared);
    // A failed write is passed on with its reason and does not hold up the closing.
    theApp.NoteSettingsSave(strSettingsFile, saved, why);
}

void CZelDoc::SetTitle(const std::string& title)
{
    strTitle = title;
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->OnUpdateFrameTitle();
}
