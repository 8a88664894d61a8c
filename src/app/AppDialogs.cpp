/*
 * Opens the application's modal dialogs and carries their outcome back into the application state.
 * The dialogs are built on the stack under the main window, so whatever a caller needs is copied
 * out or acted on before the function returns. Several dialogs reach the application only through
 * structs of callbacks filled here, which look up the database, refresh the list pane or update
 * the title when they are called. After the heart-rate and trial-note dialogs, an OK also switches
 * or rebuilds the screen.
 */
#include "app/AppDialogs.h"

#include "app/AppState.h"
#include "app/BatchResults.h"
#include "app/ClientTreeWnd.h"
#include "app/MainFrame.h"
#include "app/ScreenModes.h"
#include "app/ZelDoc.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/ClientInfoDlg.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "app/dialogs/EditHRDataDlg.h"
#include "app/dialogs/GetDataDlg.h"
#include "app/dialogs/ImportAsciiDlg.h"
#include "app/dialogs/MoveSessionDlg.h"
#include "app/dialogs/OptionsDlg.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/SignalSettingsDlg.h"
#include "app/dialogs/TrialNoteDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"
#include "platform/Prompt.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"

int RunClientDialog(CClientRecord& record, const RecordRules::ClientStore& store)
{
    // The dialog gets the alias search as a callback that reduces the matches to their ids.
    // Without an open database the list is empty, so no match is reported.
    CClientInfoDlg dlg(
        [](const std::string& alias) {
            std::vector<IdTextItem> found;
            if (theApp.Database)
                theApp.Database->FindClientsByAlias(found, alias);
            std::vector<int> ids;
            for (const IdTextItem& item : found)
                ids.push_back(item.id);
            return ids;
        },
        store, theApp.m_pMainWnd);
    // The dialog works through a pointer to the caller's record, which must therefore outlive the
    // modal loop.
    dlg.pRecord = &record;
    return dlg.DoModal();
}

int RunProtocolDialog(int protocolRecId, CProtocolRecord& out)
{
    // Record id 0 stands for a protocol not stored yet and selects the new mode; any other id
    // opens that protocol for editing.
    CProtocolDlg dlg(
        theApp.m_pMainWnd, protocolRecId == 0 ? CProtocolDlg::ModeNew : CProtocolDlg::ModeEdit, protocolRecId);
    const int answer = dlg.DoModal();
    // On any answer but OK the caller's record is left untouched.
    if (answer == Prompt::IdOk)
        out = dlg.Protocol;
    return answer;
}

ViewSessionServices AppViewSessionServices()
{
    ViewSessionServices services;
    // The function itself is handed over, not its result, so the database is looked up when the
    // dialog asks for it.
    services.ecgDatabase = AppState::EcgDatabase;
    services.selectionMade = [] { theApp.UpdateTitle(1, 1, 1); };
    return services;
}

int RunQuestionnaireWizard(bool initial)
{
    CTestSheet sheet("Test", initial ? TRUE : FALSE, theApp.m_pMainWnd);
    return sheet.DoModal();
}

int RunViewSessionDialog()
{
    CViewSessionDlg dlg(theApp.m_pMainWnd, AppViewSessionServices());
    return dlg.DoModal();
}

ImportAsciiServices AppImportAsciiServices()
{
    ImportAsciiServices services;
    services.newClient = [] { return theApp.NewClient(); };
    services.recheck = [] { return AppState::EcgRecheck(); };
    return services;
}

namespace {
// The list pane holds the clients an import added.
void RefreshListPane()
{
    // Import callers come here whatever the dialog answered, so a cancelled import refreshes too.
    // The client view is refreshed even when there is no list pane.
    if (theApp.pClientTree)
        theApp.pClientTree->Refresh();
    theApp.RefreshClientView();
}
} // namespace

void RunImportAsciiDialog()
{
    CImportAsciiDlg dlg(theApp.m_pMainWnd, AppImportAsciiServices());
    dlg.DoModal();
    RefreshListPane();
}

void RunComplexImportDialog()
{
    ComplexImportServices services;
    services.results = RunBatchResults;
    CComplexImportDlg dlg(theApp.m_pMainWnd, services);
    dlg.DoModal();
    RefreshListPane();
}

void RunEditHrDataDialog()
{
    CECGCheck* check = AppState::EcgCheck();
    CEditHRDataDlg dlg(theApp.m_pMainWnd, AppState::EcgDatabase());
    // The dialog is shown even without a check object, but its OK then changes nothing.
    if (dlg.DoModal() != Prompt::IdOk || !check)
        return;
    // The chosen record, keys and title are handed over before Setup runs, and the toolbar and
    // view mode switch only after it.
    check->SetRecordKey(dlg.nECGID);
    check->SetTrialKey(dlg.Keys);
    check->SetTitle(dlg.strTitle);
    check->Setup(FALSE);
    theApp.SetToolbar(IDR_HREDIT_TOOLBAR);
    theApp.SetViewMode(ScreenModes::kHeartRateEditMode);
    // The window's title names the client and protocol of the trial shown, which the dialog
    // may have chosen other than the current ones (the next screen names those again).
    CClientRecord client;
    CProtocolRecord protocol;
    // If the document, the database or either record is missing, the title stays as it was. Client
    // A with protocol B gives "A - [B] ".
    if (theApp.pDoc && theApp.Database && theApp.Database->GetClient(dlg.Keys.ClientRecID, &client)
        && theApp.Database->GetProtocol(dlg.Keys.ProtocolRecID, &protocol))
        theApp.pDoc->SetTitle(theApp.ClientDisplayName(client) + " - [" + protocol.Name + "] ");
}

void RunTrialNoteDialog()
{
    CTrialNoteDlg dlg(theApp.m_pMainWnd);
    // Without OK the summary on screen is not rebuilt.
    if (dlg.DoModal() != Prompt::IdOk)
        return;
    // The run's summary is shown again as a summary of the run in hand. A stored
    // session's is only rebuilt: marked as a run's, its next notes would stay in hand
    // unwritten, and Back to Run Session would start a trial with no run.
    if (theApp.bSessionRunning && theApp.bSummaryFromRun)
        theApp.FinishSession(FALSE);
    else
        theApp.SetViewMode(ScreenModes::kSummaryMode);
}

// The put and get functions below do not refresh the list pane themselves; their dialogs have only
// this callback for it. The move function also refreshes after closing.
ExchangeServices AppExchangeServices()
{
    ExchangeServices services;
    services.ecgDatabase = AppState::EcgDatabase;
    services.refreshListPane = RefreshListPane;
    return services;
}

void RunPutDataDialog(int mode)
{
    CPutDataDlg dlg(theApp.m_pMainWnd, AppExchangeServices());
    // The mode has to be set before DoModal, which returns only once the dialog has closed.
    dlg.nMode = mode;
    dlg.DoModal();
}

void RunGetDataDialog(int mode)
{
    CGetDataDlg dlg(theApp.m_pMainWnd, AppExchangeServices());
    dlg.nMode = mode;
    dlg.DoModal();
}

void RunMoveSessionDialog()
{
    CMoveSessionDlg dlg(theApp.m_pMainWnd, AppExchangeServices());
    dlg.DoModal();
    RefreshListPane();
}

int RunOptionsDialog()
{
    COptionsDlg dlg(theApp.m_pMainWnd);
    return dlg.DoModal();
}

int RunSignalSettingsDialog()
{
    CSignalSettingsDlg dlg(theApp.m_pMainWnd);
    return dlg.DoModal();
}

void CZelApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    Prompt::Dialog(
        CAboutDlg::IDD, static_cast<QDialog*>(&dlg), [&dlg] { return dlg.exec() == QDialog::Accepted ? 1 : 0; });
    // Only the list screen is refreshed after the box closes; other screens are left alone.
    if (GetViewMode() == ScreenModes::kListMode)
        RefreshClientView();
}
