#pragma once
// The application object: the program's shared context. Analysis, acquisition and the
// windows read and write its members directly; the database and exchange libraries take
// what they need of it as arguments. Plain state lives here by value; the objects it owns
// are created in their fixed order by CreateAppObjects (app library) and destroyed in
// the reverse order by DestroyAppObjects.
#include "context/Config.h"
#include "context/Guarded.h"
#include "context/Owned.h"
#include "context/Records.h"
#include "platform/CheckedArray.h"
#include "platform/OleDateTime.h"
#include "platform/Progress.h"
#include "platform/Trace.h"
#include "platform/WinTypes.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CTrialNotes;
struct QuestionnaireData;
class CPassword;
class CGraphAdjust;
class CDialogRegistry;
class CSessionData;
class CArtifactDetector;
class CAcquisitionWnd;
struct OnlineData;
class CFFDbase;

class CMainFrame;
class CZelDoc;
class CZelView;
class CClientTreeWnd;
class COnlineWnd;
class CLegendDlg;
class CBackingImage;
class CDC;
class QWidget;

// What the configuration block needs of the acquisition window (which lives in a
// higher library): its device type.
class IDeviceTypeHolder {
public:
    virtual ~IDeviceTypeHolder() = default;
    virtual int GetDeviceType() const = 0;
    virtual void SetDeviceType(int type) = 0;
};

// The modeless progress window ("Read Progress Data"); the windows library shows it.
// While it is open it is the progress of the job that opened it; closed, it reports
// nowhere.
class IProgressWindow : public IProgress {
public:
    virtual void Open(const std::string& title, int range, QWidget* waitWnd) = 0;
    virtual void Close() = 0;
};

// The preview of the scale dialogs, drawn by the window of a graph screen into the
// preview window's picture.
class IScreenPreview {
public:
    virtual ~IScreenPreview() = default;
    virtual int SetPreviewWnd(CBackingImage* preview) = 0;
    virtual int DrawPreview(CDC* dc) = 0;
    virtual int EndPreview() = 0;
};

class CZelApp {
public:
    CZelApp();
    ~CZelApp();
    CZelApp(const CZelApp&) = delete;
    CZelApp& operator=(const CZelApp&) = delete;

    // ---- Framework
    CMainFrame* m_pMainWnd = nullptr;
    int bClassRegistered = 0;
    int nEdition = 0;     // 0 worldwide, 2 the edition marked by "japan.ver"
    int nAccessLevel = 0; // 0 nobody admitted, 1 user, 2 developer
    BYTE bExiting = 0;

    // ---- Selection
    CClientRecord curClient;
    CProtocolRecord curProtocol;
    CSessionRecord curSession;
    long nClientRecID = 0;
    long nProtocolRecID = 0;
    long nSessionRecID = 0;
    int bClientSelected = 0;
    int bProtocolSelected = 0;
    int bSessionSelected = 0;
    // Start-up has reached the step that reads the client (protocol) of ZEL.CFG; until
    // then the configuration keeps the ids it loaded.
    int bClientReadTried = 0;
    int bProtocolReadTried = 0;

    // ---- Run state of a session
    BYTE bRecording = 0;
    int bTrialStarting = 0;
    int bTrialEnded = 1;
    int bOnlineRunning = 0;
    int bRestartAcq = 0;
    int bSessionFinished = 0;
    int bSummaryFromRun = 0;
    int bContinueSession = 0;
    int bProtocolEdited = 0;
    int nElapsedSec = 0;
    int nLeftSec = 0;
    float fTrialProgress = 0.0f;
    COleDateTime timeAcqStart;
    BYTE bNewFormatRow = 1;
    // A session runs: from CZelApp::StartSession until CZelApp::EndSession has ended it,
    // whatever screen is up.
    int bSessionRunning = 0;
    WORD nToolbarId = 0;
    int bZoomed = 0;

    // ---- Settings kept in ZEL.CFG
    COLORREF clrPlot = 0xFFFF00;
    COLORREF clrLabel = 0xFFFFFF;
    COLORREF clrBackground = 0xC0C0C0;
    COLORREF clrPageFrame = 0x808080;
    COLORREF clrParam[14] = {};
    COLORREF clrTrial[10] = {};
    int bTrialDialog = 0;
    int bSetupDialog = 0;
    int bHrtEnable = 0, nHrtRate = 0, nHrtFilter = 0;
    int bGsrEnable = 0, nGsrRate = 0, nGsrFilter = 0;
    int bTmpEnable = 0, nTmpRate = 0, nTmpFilter = 0;
    std::string strBeatSimFile;
    std::string strPpgSimFile;
    int nListClientsBy = 0; // 0 by name, 1 by alias
    int bPermitFilter = 0;
    int bAskPassword = 0;
    int nConfigReserved = 0; // the reserved field at 708, written back unchanged

    // ---- Settings kept in vsr.dat
    BYTE bShowLn = 1;
    DWORD dwDbSize = 0;
    DWORD nBackupCount = 0;
    BYTE bAutoSearchHardware = 1;

    // ---- Options held for the run of the program only
    int bColorPrint = 0;
    int nBtComPort = 1;
    int bFilterClients = 0;
    int bFilterProtocols = 0;
    int nSelectMode = 0; // Tab steps through: 0 window, 1 page, 2 trial, 3 parameter
    int nSelGraphScale = 0;
    int nSelGraph = 0;
    int bSelGraphScalable = 1;
    int bAdjustDlgOnline = 0;
    float fGsrUpdate = 0.5f;
    float fTmpUpdate = 0.5f;
    float fHrtUpdate = 0.5f;
    int bRewriteTime = 0;
    BYTE bReportValid = 0;
    std::string strNormDll;
    std::string strPacerDll;

    // ---- Windows reached through the object (set by their constructors)
    CZelDoc* pDoc = nullptr;
    CZelView* pView = nullptr;
    CClientTreeWnd* pClientTree = nullptr;
    COnlineWnd* pOnlineWnd = nullptr;
    CLegendDlg* pLegend = nullptr;

    // ---- Settings files that could not be written: name and reason, in order
    std::vector<std::pair<std::string, std::string>> unsavedSettings;

    // ---- Tracing: the state is the trace facility's (platform/Trace.h), these name it;
    // strDebugText is what the next DebugText appends.
    int& nDebugCode = Trace::Current().nCode;
    std::string strDebugText;
    std::FILE*& fileDebug = Trace::Current().fileStatistics; // ZelDebug.txt
    int& bDebugFileOpen = Trace::Current().bStatisticsOpen;
    int& bDebugLogNew = Trace::Current().bDebugLogNew;
    BYTE& bDebugTextNew = Trace::Current().bDebugTextNew;

    // ---- Owned objects, in the order of construction
    Owned<CTrialNotes> TrialNotes;
    Owned<QuestionnaireData> Questionnaire;
    Owned<CPassword> Password;
    Owned<CGraphAdjust> GraphAdjust;
    CConfig Config;
    Owned<CDialogRegistry> DialogRegistry;
    Owned<CSessionData> SessionData;
    Owned<CArtifactDetector> ArtifactDetector;
    Owned<CAcquisitionWnd> AcqWnd;
    Owned<OnlineData> OnlineBuf;
    Owned<CFFDbase> Database;
    IDeviceTypeHolder* pDeviceType = nullptr; // the acquisition window, while it exists

    // ---- Start and stop (app library)
    BOOL InitInstance(int argc, char** argv);
    int ExitInstance();
    void OnAppExit();
    // The about box (app library).
    void OnAppAbout();
    BOOL OpenDatabase();
    void LoadConfigFiles(const std::string& databaseName);

    // ---- Screens (app library)
    void SetViewMode(int mode);
    // Loads the main toolbar of a screen; the id tells every component which screen is up.
    void SetToolbar(WORD id);
    // The toolbar of the current mode: the on-line, summary or progress screen's; other
    // modes leave it.
    void SetModeToolbar();
    // Back to the list screen.
    void ReturnToMain();
    // The page of the review window in mode 3 or of the progress window in mode 4, else 0.
    int GetScreenPage() const;
    // Tab and F5: steps the selection of the current screen in the current Select mode.
    void StepScreen();
    int ToggleZoom();
    void AdjustScales();
    // Help by context id (command 1) or the contents (any other command).
    void WinHelp(DWORD data, UINT command);

    // ---- Services the screens use (app library)
    // Sets the selection flags and the document title from the current records.
    void UpdateTitle(int client, int protocol, int session);
    // In mode 1 the list of the list pane takes the keyboard focus.
    void RefreshClientView();
    // The text of status pane 0, shown at once.
    void SetStatusText(const std::string& text);
    float GetTrialFraction() const { return fTrialProgress; }

    // ---- The run of a session (app library)
    // The guarded start of a session, and the start itself: the device, the offer to
    // continue a session kept open, the on-line screen and the first trial.
    void RunSession();
    void StartSession();
    // FALSE when the user cancelled the start in the offer to continue.
    BOOL PrepareSession();
    // The trial step: the next trial, the Run Protocol dialog or the end of the run.
    void NextTrial();
    void StartTrial();
    // Ends the current trial once; a recorded trial of more than 40 beats is stored.
    void EndTrial();
    // The current trial's clock and data start again.
    void RestartTrial();
    // The session summary of the run.
    void FinishSession(BYTE finished);
    // The end of the run: 1 when the run goes on (cancelled, or the data could not be
    // saved and are kept), 0 when it was saved or discarded. RunEndSession is guarded.
    int RunEndSession(BOOL stop);
    int EndSession(BOOL stop);
    // Writes the run as one transaction; FALSE (said, the data kept) when it failed.
    BOOL SaveSession(BOOL keepOpen);
    // Saves the trial list edited during the run as a new protocol.
    BOOL EditRunProtocol();
    void AddProtocolToList();
    // The electrode notice, then the trial starts again.
    void OnElectrodeOff();
    void SetRecording() { bRecording = 1; }
    void ClearRecording() { bRecording = 0; }

    // ---- Tracing, passed to the trace facility (platform/Trace.h)
    int SetDebugCode(int code) { return Trace::SetCode(code); }
    void DebugCode() { Trace::Checkpoint(nDebugCode); }
    void DebugText() { Trace::Text(strDebugText); }
    // Appends the text and a line feed to ZelDebug.txt while it is open; false when the
    // file is meant to be open and the line could not be written (the caller says so).
    bool WriteDebugLine(const std::string& text) { return Trace::StatisticsLine(text); }
    void ShowFatalError() { ::ShowFatalError(); }
    // Stores the code and appends its checkpoint line (codes above 65535 in full).
    void Checkpoint(int code) { Trace::Checkpoint(code); }

    // ---- Settings files that could not be written
    // The outcome of writing a settings file (ZEL.CFG, ZEL.ADJ, vsr.dat, ZEL.ADP): a
    // failure is kept with its reason until a later write of the same file succeeds.
    void NoteSettingsSave(const std::string& file, bool saved, const std::string& why);
    // Tells the user once which settings files could not be saved and why, then forgets
    // them. Called when the program ends, after the last of them was written.
    void ReportUnsavedSettings();
    // What that tells (empty when every file was saved); the failures are forgotten.
    std::string TakeUnsavedSettingsText();
    // A new run of the program: nothing is pending.
    void ForgetUnsavedSettings() { unsavedSettings.clear(); }

    // ---- Accessors
    BYTE IsNewFormatRow() const { return bNewFormatRow; }
    // The update intervals and the row format as one record, which a load of trial rows
    // takes and gives back.
    TrialRowState GetRowState() const { return { fHrtUpdate, fGsrUpdate, fTmpUpdate, bNewFormatRow }; }
    void SetRowState(const TrialRowState& rows)
    {
        fHrtUpdate = rows.fHrtUpdate;
        fGsrUpdate = rows.fGsrUpdate;
        fTmpUpdate = rows.fTmpUpdate;
        bNewFormatRow = rows.bNewFormatRow;
    }
    void SetNewFormatRow() { bNewFormatRow = 1; }
    void ClearNewFormatRow() { bNewFormatRow = 0; }
    BYTE IsLnDisplay() const { return bShowLn; }
    BYTE IsRecording() const { return bRecording; }
    int GetTrialIndex() const { return curProtocol.nCurTrial; }
    int GetViewMode() const;
    // The client as lists and titles name it: the alias as stored when clients are listed
    // by alias and it is not blank, else ClientPersonName.
    std::string ClientDisplayName(const CClientRecord& record) const;

    // Where the view's mode comes from once the view exists (the app library sets it).
    int (*pfnGetViewMode)() = nullptr;

    // ---- Services
    // The current client's birthday, and the age in completed years today; 0 (unknown)
    // when the birth year is not strictly between 100 and 5 years before this year.
    int GetClientAge(int& day, int& month, int& year) const;
    // The normal ranges of ln HF and ln LF for the current client and protocol, from the
    // normative data (3.8, 7.0, 5.9 and 8.0 without them); app library. The libraries below
    // it ask the normative data themselves (GetNormRanges of analysis/NormRanges.h).
    void GetNormRanges(float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh);
    std::string GetNormDllName() const { return strNormDll; }
    static std::string DefaultNormDllName() { return "norm.dll"; }
    std::string GetPacerDll() const { return strPacerDll; }
    // The one progress window: a second open while one is up is ignored; a window given
    // shows the wait cursor until the close.
    void ProgressOpen(const std::string& title, int range, QWidget* waitWnd = nullptr);
    void ProgressStep();
    void ProgressClose();
    // `work` run with the progress window open, and the window closed however it ends (an
    // exception included): no window, wait cursor or mark of a task stays behind.
    template <typename F> void InProgress(const std::string& title, int range, QWidget* waitWnd, F&& work)
    {
        try {
            ProgressOpen(title, range, waitWnd);
            work();
        } catch (...) {
            ProgressClose();
            throw;
        }
        ProgressClose();
    }
    // The parameter index the progress window shows; 0 without it.
    int GetProgressParam() const { return pfnGetProgressParam ? pfnGetProgressParam() : 0; }
    // The scale dialogs' preview, handed to the window of view mode 2, 3 or 4; 0 in any
    // other mode or while that window does not offer one.
    int ForwardHwnd(CBackingImage* preview);
    int ForwardPaint(CDC* dc);
    int ForwardClose();
    // The commands without function.
    void OnNoOp() { }

    // The progress window as a job's progress (reports nowhere without the windows).
    IProgress& ProgressWindow();
    IProgressWindow* pProgressWindow = nullptr; // set by the app library
    IScreenPreview* pScreenPreview[3] = {};     // the windows of view modes 2, 3 and 4
    int (*pfnGetProgressParam)() = nullptr;     // set by the progress window

    // ---- The database facade's client operations, passed through (app library); the
    // libraries below it call the facade (Database) themselves.
    BOOL GetClient(int id, CClientRecord& record);
    // The write's result; `refusal` as CFFDbase::UpdateClient gives it.
    BOOL UpdateClient(int id, CClientRecord& record, std::string* refusal = nullptr);
    // The new ClientRecID, 0 when the row was not added.
    int AddClient(int id, CClientRecord& record);

    // ---- The list screen's records and the summaries (app library)
    // The new-client dialog; TRUE when a client was added (it is then the current one).
    BOOL NewClient();
    void EditClient();
    void DeleteClient();
    void NewProtocol();
    void EditProtocol();
    int DeleteProtocol();
    int DeleteSession();
    void ShowSessionSummary();
    void ShowProgressSummary();
    CZelDoc* GetDocument() const { return pDoc; }

    // ---- Services of start-up and the login (app library)
    void UpdateMainsFrequency();
    void ReadBlkCfg();
    void FindPacerDll();
    void CheckDatabaseSize();
    // The access level from the password store or the developer access code.
    void Login();
    // The Password command: the current password, then a new one twice.
    void ChangePassword();
};

extern CZelApp theApp;
