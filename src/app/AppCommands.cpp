#include "app/AppCommands.h"

#include "app/AppDialogs.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTable.h"
#include "app/CommandTargets.h"
#include "app/DatabaseBackup.h"
#include "app/DatabaseFollow.h"
#include "app/MainFrame.h"
#include "app/PrePostToolBar.h"
#include "app/RunCommands.h"
#include "app/Screens.h"
#include "app/ZelView.h"
#include "app/dialogs/CommandRules.h"
#include "app/dialogs/FindClientDlg.h"
#include "app/dialogs/GetDataDlg.h"
#include "app/dialogs/JobScope.h"
#include "app/dialogs/OptionsDlg.h"
#include "app/dialogs/ProtocolTrialDlg.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/SignalSettingsDlg.h"
#include "context/ZelApp.h"
#include "database/DatabaseJob.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "database/MessageSink.h"
#include "database/QuestionnaireData.h"
#include "display/ECGCheck.h"
#include "display/LegendDlg.h"
#include "display/ParamScaleDlg.h"
#include "display/ScaleSettingsDlg.h"
#include "display/TimeScaleDlg.h"
#include "interfaces/PacerExports.h"
#include "platform/Prompt.h"
#include "platform/gui/QtColor.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

namespace {

constexpr const char* kPacerExport = "PacerShow";
constexpr const char* kQuestionnaireNotSavedText = "The questionnaire answers could not be stored in the session: ";

// The colour dialog on a colour; true (and the colour changed) on OK.
bool ChooseColor(COLORREF& color)
{
    QColorDialog dlg(ToQColor(color), theApp.m_pMainWnd);
    const int ok = Prompt::Dialog(
        IDD_COLOR, static_cast<QDialog*>(&dlg), [&dlg] { return dlg.exec() == QDialog::Accepted ? 1 : 0; });
    if (ok != 1)
        return false;
    color = FromQColor(dlg.currentColor());
    return true;
}

void InvalidateView()
{
    if (theApp.pView)
        theApp.pView->update();
}

// Background, label text and plot surface: the view is redrawn, OK or not.
void ChooseFrameColor(COLORREF& color)
{
    if (ChooseColor(color) && &color == &theApp.clrBackground && theApp.pClientTree)
        theApp.pClientTree->ApplyBackground();
    InvalidateView();
    theApp.RefreshClientView();
}

// A parameter or trial colour: the view is redrawn only when the colour changed.
void ChooseDataColor(COLORREF& color)
{
    if (ChooseColor(color))
        InvalidateView();
    theApp.RefreshClientView();
}

// A new legend, centred in the work area; on the session summary twice as wide. Both
// sizes are rounded down to even numbers.
void OpenLegend()
{
    auto* legend = new CLegendDlg(theApp.m_pMainWnd);
    legend->Create();
    if (theApp.nToolbarId == IDR_SUMMARY_TOOLBAR)
        legend->SetKindWidth(2 * legend->KindWidth());
    const int width = legend->width() & ~1;
    const int height = legend->height() & ~1;
    legend->setFixedSize(width, height);
    const QScreen* screen = theApp.m_pMainWnd && theApp.m_pMainWnd->screen() ? theApp.m_pMainWnd->screen()
                                                                             : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    legend->move(area.left() + area.width() / 2 - width / 2, area.top() + area.height() / 2 - height / 2);
    legend->show();
}

void ProgressSummary()
{
    std::vector<CSessionRecord> sessions;
    if (theApp.Database)
        theApp.Database->GetSessionList(theApp.curClient.ClientRecID, theApp.curProtocol.ProtocolRecID, sessions);
    if (sessions.empty()) {
        Prompt::Show(std::string(LoadString(IDS_NO_SESSION_DATA)), "", Prompt::Ok, Prompt::Stop);
        return;
    }
    theApp.ShowProgressSummary();
}

// The chosen session's questionnaire in the block.
void LoadChosenQuestionnaire()
{
    AppState::LoadSessionQuestionnaire(static_cast<int>(theApp.nClientRecID), static_cast<int>(theApp.nSessionRecID),
        static_cast<int>(theApp.nProtocolRecID));
}

// The initial or final questionnaire of a stored session. The wizard starts from the stored
// answers, and what it holds when it closes, finished or cancelled, goes into the session;
// answers that cannot be stored stay in the block, and the message says why.
void RunQuestionnaire(bool initial)
{
    CommandTargets::Dialogs& dialogs = CommandTargets::Get();
    if (dialogs.viewSession() != Prompt::IdOk)
        return;
    LoadChosenQuestionnaire();
    // Finished or cancelled, the answers go into the session. A write that fails brings the
    // wizard back with what was typed: finished again, it tries again; cancelled, it gives up.
    dialogs.questionnaire(initial);
    std::string reason;
    while (theApp.Database
        && !theApp.Database->UpdateQuestionnaire(static_cast<int>(theApp.nClientRecID),
            static_cast<int>(theApp.nProtocolRecID), static_cast<int>(theApp.nSessionRecID),
            theApp.Questionnaire.get(), &reason)) {
        Prompt::Show(std::string(kQuestionnaireNotSavedText) + reason, "", Prompt::Ok, Prompt::Stop);
        reason.clear();
        if (dialogs.questionnaire(initial) != Prompt::IdOk)
            break;
    }
    if (initial)
        theApp.RefreshClientView();
}

void ViewQuestionnaire()
{
    theApp.SetToolbar(IDR_QUESTION_TOOLBAR);
    if (CommandTargets::Get().viewSession() != Prompt::IdOk) {
        theApp.SetToolbar(IDR_PROTOCOL_TOOLBAR);
        return;
    }
    LoadChosenQuestionnaire();
    theApp.SetViewMode(ScreenModes::kResultsMode);
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->ToolBar().FillSessionLists();
}

void GroupStatistics()
{
    CProtocolTrialDlg dlg(theApp.m_pMainWnd);
    if (dlg.DoModal() != Prompt::IdOk)
        return;
    theApp.SetToolbar(IDR_STATISTICS_TOOLBAR);
    if (theApp.pView)
        theApp.pView->ShowStatistics(dlg.GetProtocolId());
}

void OnPacerClosed(void* context)
{
    static_cast<CMainFrame*>(context)->PostFrameMessage(kPacerClosedMessage);
}

void ShowPacer(CMainFrame& frame)
{
    const std::string name = theApp.GetPacerDll();
    if (frame.hPacerDll.IsLoaded() || name.empty())
        return;
    if (!frame.hPacerDll.Load(name, AppServices::LibraryFolder())) {
        Prompt::Show("The breath pacer could not be started: " + frame.hPacerDll.Error(), "", Prompt::Ok, Prompt::Stop);
        return;
    }
    const auto show = frame.hPacerDll.Function<PacerShowFn>(kPacerExport);
    if (!show) {
        frame.hPacerDll.Free();
        Prompt::Show("The breath pacer could not be started: " + name + " has no " + kPacerExport + ".", "", Prompt::Ok,
            Prompt::Stop);
        return;
    }
    show(&OnPacerClosed, &frame);
}

template <typename F> void WithEcgCheck(F&& action)
{
    if (CECGCheck* check = AppState::EcgCheck())
        action(*check);
}

// ---- Database maintenance

constexpr const char* kCompactError = "Database compacting error!";
constexpr const char* kCompactDone = "Database compacting complete.";

void BackupDatabases()
{
    CECGDatabase* ecg = AppState::EcgDatabase();
    if (!theApp.Database || !ecg)
        return;
    AskBackup(*theApp.Database, *ecg, AppServices::JobProgress);
}

void RestoreDatabases()
{
    CECGDatabase* ecg = AppState::EcgDatabase();
    if (!theApp.Database || !ecg)
        return;
    // The restore takes the screens back to the list: changed data of the heart-rate edit
    // screen are saved or dropped first, as the user answers, or the screen stays.
    if (theApp.GetViewMode() == ScreenModes::kHeartRateEditMode && !RunCommands::LeaveHeartRateEdit())
        return;
    // The selection and the screens follow the restored databases; a run in hand goes on
    // with them, and what becomes of it is said.
    if (AskRestore(*theApp.Database, *ecg, AppServices::JobProgress)) {
        const std::string told = DatabaseFollow::ShowRestoredDatabase();
        if (const size_t from = told.find_first_not_of(' '); from != std::string::npos)
            Prompt::Show(told.substr(from), "", Prompt::Ok, Prompt::Information);
    }
}

// What each file's compaction takes: the pair alone, the main database's connection.
JobNeeds CompactionNeeds()
{
    return { "the compaction", theApp.Database.get(), CDatabaseJob::Pair::Alone };
}

// A scope refused as another instance has the pair open: told with the stop icon, as the
// program's other refusals are, before the job touched anything. Nothing is said of one
// refused as another job is in hand (that is told once it has ended).
void TellRefused(const CJobScope& scope)
{
    if (!scope.Refusal().empty())
        Prompt::Show(scope.Refusal(), "", Prompt::Ok, Prompt::Stop);
}

// The ECG database's orphan rows removed and the file compacted, under the progress
// window "Compact....", the job running to its end. With `why` the engine's message goes
// there instead of being shown.
BOOL CompactEcg(CECGDatabase& ecg, std::string* why = nullptr)
{
    CJobScope scope(CompactionNeeds(), "Compact....", AppServices::WorkProgress);
    if (!scope) {
        TellRefused(scope);
        return FALSE;
    }
    scope.SetRange(11);
    BOOL done = FALSE;
    {
        const CMessageSink<CECGDatabase> sink(why ? &ecg : nullptr);
        done = ecg.Compact(scope.Database(), scope);
        if (why)
            *why = sink.Text();
    }
    scope.End();
    return done;
}

// Why a compaction failed, when it is known (the engine's description), then "Database
// compacting error!".
void TellCompactError(const std::string& why)
{
    if (!why.empty())
        Prompt::Show(why);
    Prompt::Show(kCompactError);
}

// Each file is compacted under a window "Compact...." of its own, gone before its outcome
// is told; the window keeps the program's windows going while the job runs to its end.
void CompactDatabases()
{
    CECGDatabase* ecg = AppState::EcgDatabase();
    if (!theApp.Database || !ecg)
        return;
    if (Prompt::Show(CFFDbase::kCompactQuestion, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    std::string why;
    int compacted = CFFDbase::CompactFailed;
    {
        CJobScope scope(CompactionNeeds(), "Compact....", AppServices::WorkProgress);
        if (!scope && scope.Refusal().empty())
            return;
        TellRefused(scope);
        if (scope) {
            scope.SetRange(0);
            compacted = theApp.Database->Compact(scope.Database(), &why, &scope);
            scope.End();
        }
    }
    if (compacted != CFFDbase::Compacted)
        TellCompactError(why);
    std::string ecgWhy;
    if (CompactEcg(*ecg, &ecgWhy))
        Prompt::Show(kCompactDone, "", Prompt::Ok);
    else
        TellCompactError(ecgWhy);
}

void CompactEcgDatabase()
{
    if (CECGDatabase* ecg = AppState::EcgDatabase(); ecg && theApp.Database)
        CompactEcg(*ecg);
}

} // namespace

void RegisterAppCommands(CCommandTable& t, CMainFrame& frame)
{
    using namespace Rules;

    // Mode menu. While a run is in hand, Run Session, the summaries and Edit HR Data stay
    // off: each replaces the session in hand (the next run empties it, the summaries load
    // stored sessions into it, Edit HR Data a stored raw record over the run's).
    t.Add(
        ID_MODE_RUN_SESSION, [&frame] { frame.RunSession(1); }, RunNoSession);
    t.Add(
        ID_MODE_SESSION_SUMMARY,
        [] {
            if (CommandTargets::Get().viewSession() == Prompt::IdOk)
                theApp.ShowSessionSummary();
        },
        RunNoSession);
    t.Add(ID_MODE_PROGRESS_SUMMARY, ProgressSummary, RunNoSession);
    t.Add(ID_MODE_EDIT_HR_DATA, RunEditHrDataDialog, RunNoSession);
    t.Add(ID_MODE_BACK_TO_RUN_SESSION, RunCommands::BackToRun, BackToRun);
    t.Add(ID_MODE_TRIAL_SUMMARY, RunCommands::TrialSummary, TrialSummary);
    t.Add(ID_MODE_BACK_TO_MAIN, RunCommands::BackToMain, EndOfRun);

    // View menu.
    t.Add(
        ID_VIEW_LEGEND,
        [] {
            if (theApp.pLegend)
                Screens::CloseLegend();
            else
                OpenLegend();
        },
        Graph, LegendOpen);
    t.Add(
        ID_VIEW_TRIAL_DIALOG, [] { theApp.bTrialDialog = !theApp.bTrialDialog; }, Always, TrialDialogOn);
    t.Add(
        ID_VIEW_DEVICE_PORT, [] { theApp.OnNoOp(); }, Never);
    t.Add(
        ID_VIEW_OPTIONS,
        [] {
            RunOptionsDialog();
            if (theApp.pClientTree)
                theApp.pClientTree->Refresh();
            theApp.RefreshClientView();
        },
        Options);
    t.Add(ID_COLOR_BACKGROUND, [] { ChooseFrameColor(theApp.clrBackground); });
    t.Add(ID_COLOR_LABEL_TEXT, [] { ChooseFrameColor(theApp.clrLabel); });
    t.Add(ID_COLOR_PLOT_SURFACE, [] { ChooseFrameColor(theApp.clrPlot); });
    for (UINT id = ID_COLOR_PARAM_FIRST; id <= ID_COLOR_PARAM_LAST; ++id)
        t.Add(id, [k = id - ID_COLOR_PARAM_FIRST] { ChooseDataColor(theApp.clrParam[k]); });
    t.Add(ID_COLOR_POWER_SPECTRUM, [] { ChooseDataColor(theApp.clrParam[13]); });
    for (UINT id = ID_COLOR_TRIAL_FIRST; id <= ID_COLOR_TRIAL_LAST; ++id)
        t.Add(id, [k = id - ID_COLOR_TRIAL_FIRST] { ChooseDataColor(theApp.clrTrial[k]); });
    t.Add(
        ID_VIEW_SIGNALS, [] { RunSignalSettingsDialog(); }, Developer);
    t.Add(
        ID_VIEW_PARAMETER_SCALES,
        [] {
            CParamScaleDlg dlg(theApp.m_pMainWnd);
            dlg.DoModal();
        },
        Developer);
    t.Add(
        ID_VIEW_AMPLITUDE_SCALE,
        [] {
            CScaleSettingsDlg dlg(theApp.nSelGraphScale, theApp.nSelGraph, theApp.m_pMainWnd);
            dlg.DoModal();
        },
        AmplitudeScale);
    t.Add(
        ID_VIEW_TIME_SCALE,
        [] {
            CTimeScaleDlg dlg(theApp.nSelGraph, theApp.m_pMainWnd);
            dlg.DoModal();
        },
        TimeScale);
    t.Add(
        ID_VIEW_PASSWORD, [] { theApp.ChangePassword(); }, AskPassword);

    // Command menu and the on-line, summary and heart-rate edit toolbars.
    t.Add(ID_COMMAND_START_TRIAL, RunCommands::StartTrial, StartTrial);
    t.Add(ID_COMMAND_STOP_TRIAL, RunCommands::StopTrial, StopTrial);
    t.Add(ID_COMMAND_RESTART_TRIAL, RunCommands::RestartTrial, RestartTrial);
    t.Add(ID_COMMAND_EDIT_TRIAL_NOTES, RunTrialNoteDialog, SummaryScreen);
    t.Add(ID_ONLINE_END_SESSION, RunCommands::EndSession, EndSession);
    t.Add(
        ID_COMMAND_EXPAND_TIME_SCALE, [] { WithEcgCheck([](CECGCheck& c) { c.ExpandTimeScale(); }); }, ExpandTime);
    t.Add(
        ID_COMMAND_SHRINK_TIME_SCALE, [] { WithEcgCheck([](CECGCheck& c) { c.ShrinkTimeScale(); }); }, ShrinkTime);
    t.Add(
        ID_COMMAND_DETECT_ARTIFACTS, [] { WithEcgCheck([](CECGCheck& c) { c.DetectArtifacts(TRUE); }); },
        HeartRateScreen);
    t.Add(
        ID_COMMAND_REMOVE_ARTIFACT_TAGS, [] { WithEcgCheck([](CECGCheck& c) { c.RemoveArtifactTags(); }); },
        HeartRateScreen);
    t.Add(
        ID_HREDIT_SAVE, [] { WithEcgCheck([](CECGCheck& c) { c.Save(TRUE); }); }, HeartRateModified);
    t.Add(ID_HREDIT_BACK, RunCommands::HeartRateBack);
    t.Add(
        ID_COMMAND_BREATH_PACER, [&frame] { ShowPacer(frame); }, PacerAvailable);
    frame.SetMessageHandler(kPacerClosedMessage, [&frame](WPARAM, LPARAM) { frame.hPacerDll.Free(); });

    // Database, client, protocol and session menus.
    t.Add(ID_DATABASE_COMPACT, CompactDatabases, Idle);
    t.Add(ID_DATABASE_BACKUP, BackupDatabases, Idle);
    // On a run's summary too: the run goes on with the restored databases, saved there as a
    // new session under only what they hold as its own client and protocol.
    t.Add(ID_DATABASE_RESTORE, RestoreDatabases, Idle);
    // Sent only: no menu item, button or key.
    t.Add(ID_COMPACT_ECG_DATABASE, CompactEcgDatabase);
    t.Add(
        ID_DATABASE_CREATE, [] { theApp.OnNoOp(); }, Never);
    t.Add(
        ID_DATABASE_OPEN, [] { theApp.OnNoOp(); }, Never);
    t.Add(
        ID_CLIENT_NEW, [] { theApp.NewClient(); }, ClientList);
    t.Add(
        ID_CLIENT_EDIT, [] { theApp.EditClient(); }, ClientChosen);
    t.Add(
        ID_CLIENT_DELETE, [] { theApp.DeleteClient(); }, ClientDeletable);
    t.Add(
        ID_CLIENT_FIND,
        [] {
            // The client found becomes current when the list pane shows clients.
            CFindClientDlg dlg(theApp.m_pMainWnd, [](int clientRecId) {
                if (theApp.pClientTree && theApp.pClientTree->nListKind == 0)
                    theApp.pClientTree->SelectById(clientRecId);
            });
            dlg.DoModal();
            theApp.RefreshClientView();
        },
        FindClient);
    t.Add(
        ID_PROTOCOL_NEW, [] { theApp.NewProtocol(); }, ProtocolList);
    t.Add(
        ID_PROTOCOL_EDIT, [] { theApp.EditProtocol(); }, ProtocolChosen);
    t.Add(
        ID_PROTOCOL_DELETE, [] { theApp.DeleteProtocol(); }, ProtocolDeletable);
    t.Add(ID_SESSION_MOVE, RunMoveSessionDialog, Idle);
    t.Add(
        ID_SESSION_PUT_FILE, [] { RunPutDataDialog(CPutDataDlg::ModeFile); }, Idle);
    t.Add(
        ID_SESSION_PUT_DATABASE, [] { RunPutDataDialog(CPutDataDlg::ModeDatabase); }, Idle);
    t.Add(
        ID_SESSION_GET_FILE, [] { RunGetDataDialog(CGetDataDlg::ModeFile); }, Idle);
    t.Add(
        ID_SESSION_GET_DATABASE, [] { RunGetDataDialog(CGetDataDlg::ModeDatabase); }, Idle);
    t.Add(
        ID_SESSION_EXPORT_DATA, [&frame] { frame.OnExportData(); }, Idle);
    // Not while a run is in hand: the ASCII import checks its trial on the edit screen, whose
    // raw records it empties, and loads its session into the session in hand; the batch
    // import's results make each imported session current and load it there.
    t.Add(ID_SESSION_IMPORT_ASCII, RunImportAsciiDialog, NoSession);
    t.Add(ID_SESSION_IMPORT_COMPLEX, RunComplexImportDialog, NoSession);
    for (UINT id : { ID_SESSION_IMPORT_EXCEL, ID_SESSION_CHECK_ECG })
        t.Add(
            id, [] { theApp.OnNoOp(); }, Never);
    t.Add(ID_SESSION_GROUP_STATISTICS, GroupStatistics, Never);

    // Questionnaire menu.
    t.Add(
        ID_QUESTIONNAIRE_INITIAL, [] { RunQuestionnaire(true); }, Questionnaire);
    t.Add(
        ID_QUESTIONNAIRE_FINAL, [] { RunQuestionnaire(false); }, Questionnaire);
    t.Add(ID_QUESTIONNAIRE_VIEW, ViewQuestionnaire, Questionnaire);
    t.Add(
        ID_QUESTIONNAIRE_INTERPRET, [] { theApp.OnNoOp(); }, Never);

    // About.
    t.Add(ID_APP_ABOUT, [] { theApp.OnAppAbout(); });
}
