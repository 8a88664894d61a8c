/*
 * Stores beat-to-beat intervals from a text file as one trial of a stored session. OnInitDialog
 * fills protocols, trials and clients from theApp.Database; after that a new protocol resets the
 * trials, and client and protocol together decide which sessions are listed. Entries carry record
 * ids, with 0 standing for no choice, and CanImport and OnImport test those ids. OnImport copies
 * the controls into the members with UpdateData, then ImportIntervals builds the target and hands
 * the work to CAsciiImport.
 */
#include "app/dialogs/ImportAsciiDlg.h"

#include "app/dialogs/BuddyLabel.h"
#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"
#include "exchange/AsciiImport.h"
#include "platform/Prompt.h"
#include "platform/gui/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kParameterErrorText = "Parameter error.";

} // namespace

// Builds and connects the controls only; records and starting values are put in by OnInitDialog,
// so a caller can set strFileName, nDataKind and nSampleRate in between.
CImportAsciiDlg::CImportAsciiDlg(QWidget* parent, ImportAsciiServices services)
    : CModalDialog(IDD, parent)
    , Services(std::move(services))
{
    setObjectName("ImportAsciiDlg");
    setWindowTitle("Import ASCII file data");
    pFileName = Named(new QLineEdit(this), "fileName", IDC_IMPORT_FILE_NAME);
    pFileName->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    pProtocol = Named(new QComboBox(this), "protocol", IDC_IMPORT_PROTOCOL);
    pTrial = Named(new QComboBox(this), "trial", IDC_IMPORT_TRIAL);
    pIntervals = Named(new QRadioButton("RR Intervals", this), "intervals", IDC_IMPORT_INTERVALS);
    pPpg = Named(new QRadioButton("PPG Signal", this), "ppgSignal", IDC_IMPORT_PPG);
    pEcg = Named(new QRadioButton("ECG Signal", this), "ecgSignal", IDC_IMPORT_ECG);
    pSampleRate = Named(new QLineEdit(this), "sampleRate", IDC_IMPORT_SAMPLE_RATE);
    pSampleRate->setValidator(new QIntValidator(this));
    pClients = Named(new QListWidget(this), "clients", IDC_IMPORT_CLIENTS);
    // Sorted by text, so an entry's row says nothing about the order it was added in; entries are
    // told apart by the record id they carry.
    pClients->setSortingEnabled(true);
    pSessions = Named(new QListWidget(this), "sessions", IDC_IMPORT_SESSIONS);
    pSessions->setSortingEnabled(true);
    pPpg->setEnabled(false);
    pEcg->setEnabled(false);

    QPushButton* browse = Button(". . .", "browse", IDC_IMPORT_BROWSE, &CImportAsciiDlg::OnBrowse);
    QPushButton* newClient = Button("New client", "newClient", IDC_IMPORT_NEW_CLIENT, &CImportAsciiDlg::OnNewClient);
    pImport = Button("Import", "import", IDC_IMPORT, &CImportAsciiDlg::OnImport);
    pNewSession = Button("New Session", "newSession", IDC_IMPORT_NEW_SESSION, &CImportAsciiDlg::OnNewSession);
    QPushButton* exit = Button("Exit", "exit", Prompt::IdCancel, &CImportAsciiDlg::OnCancel);

    // Qt emits activated for a user's pick and not for a change made in code, so code that fills a
    // combo must call the handler itself, as OnInitDialog does for the protocol.
    connect(pProtocol, QOverload<int>::of(&QComboBox::activated), this, &CImportAsciiDlg::OnSelChangeProtocol);
    connect(pTrial, QOverload<int>::of(&QComboBox::activated), this, &CImportAsciiDlg::OnSelChangeTrial);
    // itemSelectionChanged, unlike activated, also comes from changes made in code: OnNewClient
    // relies on that, and OnInitDialog blocks it while it fills the list.
    connect(pClients, &QListWidget::itemSelectionChanged, this, &CImportAsciiDlg::OnSelChangeClient);
    connect(pIntervals, &QRadioButton::clicked, this, &CImportAsciiDlg::OnIntervalKind);
    connect(pPpg, &QRadioButton::clicked, this, &CImportAsciiDlg::OnSignalKind);
    connect(pEcg, &QRadioButton::clicked, this, &CImportAsciiDlg::OnSignalKind);

    auto* kinds = new QGroupBox(this);
    auto* kindRows = new QVBoxLayout(kinds);
    kindRows->addWidget(pIntervals);
    kindRows->addWidget(pPpg);
    kindRows->addWidget(pEcg);

    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel(this, "File name:", pFileName), 0, 0);
    grid->addWidget(pFileName, 0, 1, 1, 2);
    grid->addWidget(browse, 0, 3, Qt::AlignLeft);
    grid->addWidget(BuddyLabel(this, "Protocol:", pProtocol), 1, 0);
    grid->addWidget(pProtocol, 1, 1);
    grid->addWidget(BuddyLabel(this, "Trial:", pTrial), 1, 2);
    grid->addWidget(pTrial, 1, 3);
    grid->addWidget(kinds, 2, 0, 1, 2);
    grid->addWidget(BuddyLabel(this, "Sample rate:", pSampleRate), 2, 2);
    grid->addWidget(pSampleRate, 2, 3);
    grid->addWidget(BuddyLabel(this, "Clents", pClients), 3, 0, 1, 2);
    grid->addWidget(BuddyLabel(this, "Session", pSessions), 3, 2, 1, 2);
    grid->addWidget(pClients, 4, 0, 1, 2);
    grid->addWidget(pSessions, 4, 2, 1, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(newClient);
    buttons->addWidget(pImport);
    buttons->addWidget(pNewSession);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

CImportAsciiDlg::~CImportAsciiDlg() = default;

void CImportAsciiDlg::OnInitDialog()
{
    pFileName->setText(QString::fromStdString(strFileName));
    pIntervals->setChecked(nDataKind == 0);
    pPpg->setChecked(nDataKind == 1);
    pEcg->setChecked(nDataKind == 2);
    pSampleRate->setText(QString::number(nSampleRate));

    FillProtocolCombo(*pProtocol, theApp.curProtocol.ProtocolRecID);
    // Needs the protocol combo filled first, as it reads the chosen protocol to list the trials.
    // On first opening the client list is still empty here, so no sessions are read yet.
    OnSelChangeProtocol();
    std::vector<IdTextItem> clients;
    if (theApp.Database)
        theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    {
        // Keeps OnSelChangeClient, and its session query, from running while the list is emptied,
        // filled and left without a choice.
        const QSignalBlocker quiet(pClients);
        pClients->clear();
        for (const IdTextItem& c : clients)
            AddRecordItem(*pClients, c.text, c.id);
        pClients->setCurrentRow(-1);
        pClients->clearSelection();
    }
    pImport->setEnabled(false);
    pNewSession->setEnabled(false);
    pSampleRate->setEnabled(false);
}

void CImportAsciiDlg::UpdateData()
{
    strFileName = pFileName->text().toStdString();
    // PPG gives 1, ECG 2; anything else, no button checked included, counts as intervals, 0.
    nDataKind = pPpg->isChecked() ? 1 : pEcg->isChecked() ? 2 : 0;
    nSampleRate = pSampleRate->text().toInt();
}

int CImportAsciiDlg::ChosenClient() const
{
    return RecordIdOf(ChosenItem(*pClients));
}

int CImportAsciiDlg::ChosenProtocol() const
{
    return ComboIdOf(*pProtocol);
}

int CImportAsciiDlg::ChosenTrial() const
{
    return ComboIdOf(*pTrial);
}

int CImportAsciiDlg::ChosenSession() const
{
    return RecordIdOf(ChosenItem(*pSessions));
}

// A session is not asked for here, since New Session shares the test and serves to make one;
// OnImport checks the session itself.
bool CImportAsciiDlg::CanImport() const
{
    return !strFileName.empty() && ChosenClient() != 0 && ChosenProtocol() != 0 && ChosenTrial() != 0;
}

void CImportAsciiDlg::OnBrowse()
{
    // Takes in a name typed by hand, so that the file prompt opens on it: data/run1.txt gives the
    // folder data and the file name run1.txt.
    UpdateData();
    Prompt::FileRequest request;
    request.caption = "Open";
    if (!strFileName.empty()) {
        const std::filesystem::path chosen(strFileName);
        request.folder = chosen.parent_path().string();
        request.fileName = chosen.filename().string();
    }
    const std::string path = Prompt::File(request);
    if (!path.empty()) {
        strFileName = path;
        pFileName->setText(QString::fromStdString(path));
    }
    pImport->setEnabled(CanImport());
    pNewSession->setEnabled(CanImport());
}

void CImportAsciiDlg::OnSelChangeClient()
{
    pImport->setEnabled(CanImport());
    pNewSession->setEnabled(CanImport());
    FillSessionList();
}

void CImportAsciiDlg::OnSelChangeProtocol()
{
    CProtocolRecord protocol;
    if (ChosenProtocol() != 0 && theApp.Database && theApp.Database->GetProtocol(ChosenProtocol(), &protocol)) {
        // Emptied only once the protocol has been read. Each trial carries its index plus 1, so
        // the first trial has data 1 and 0 is left to mean no trial; ImportIntervals takes the 1
        // off again.
        pTrial->clear();
        for (size_t i = 0; i < protocol.Trials.size(); ++i)
            pTrial->addItem(QString::fromStdString(GetTrialName(protocol.Trials[i])), static_cast<int>(i + 1));
        pTrial->setCurrentIndex(pTrial->count() > 0 ? 0 : -1);
    }
    pImport->setEnabled(CanImport());
    FillSessionList();
}

void CImportAsciiDlg::OnSelChangeTrial()
{
    pImport->setEnabled(CanImport());
}

void CImportAsciiDlg::FillSessionList()
{
    const int client = ChosenClient();
    const int protocol = ChosenProtocol();
    if (client == 0 || protocol == 0)
        return;
    // Emptying the list also drops the session choice, so after a refill a session has to be
    // picked before Import can go ahead.
    pSessions->clear();
    std::vector<CSessionRecord> sessions;
    if (theApp.Database)
        theApp.Database->GetSessionList(client, protocol, sessions);
    for (const CSessionRecord& s : sessions)
        AddRecordItem(*pSessions, s.DateCreated.FormatLocale(), s.SessionRecID);
}

void CImportAsciiDlg::OnNewClient()
{
    if (!Services.newClient || !Services.newClient())
        return;
    QListWidgetItem* item
        = AddRecordItem(*pClients, theApp.ClientDisplayName(theApp.curClient), theApp.curClient.ClientRecID);
    // The sessions and the buttons follow the client now chosen.
    pClients->setCurrentItem(item);
}

void CImportAsciiDlg::OnNewSession()
{
    const int client = ChosenClient();
    const int protocol = ChosenProtocol();
    if (client == 0 || protocol == 0 || !theApp.Database)
        return;
    CSessionRecord session;
    // The new session is dated now; the refill below reads it back from the database so that it
    // appears in the list, sorted by its date text.
    AddImportSession(*theApp.Database, client, protocol, &session, COleDateTime::GetCurrentTime());
    FillSessionList();
}

void CImportAsciiDlg::OnSignalKind()
{
    pSampleRate->setEnabled(true);
}

void CImportAsciiDlg::OnIntervalKind()
{
    pSampleRate->setEnabled(false);
}

void CImportAsciiDlg::OnImport()
{
    UpdateData();
    if (strFileName.empty() || ChosenClient() == 0 || ChosenProtocol() == 0 || ChosenTrial() == 0
        || ChosenSession() == 0) {
        Prompt::Show(kParameterErrorText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    const CWaitCursor wait;
    if (nDataKind == 0)
        ImportIntervals();
}

void CImportAsciiDlg::ImportIntervals()
{
    IEcgRecheck* recheck = Services.recheck ? Services.recheck() : nullptr;
    if (!recheck || !theApp.Database)
        return;
    AsciiImportTarget target;
    target.ClientRecID = ChosenClient();
    target.ProtocolRecID = ChosenProtocol();
    target.SessionRecID = ChosenSession();
    // Back from item data to a zero-based index: data 3 is trial index 2.
    target.nTrial = ChosenTrial() - 1;
    // The import loads the session into the session in hand again.
    AsciiImportSession inHand;
    // Lent, not given: theApp.SessionData keeps ownership and must outlive the import.
    inHand.model = theApp.SessionData.get();
    inHand.load = RowLoadOfScreen(theApp.GetViewMode());
    inHand.bRewriteTime = theApp.bRewriteTime;
    inHand.rows = theApp.GetRowState();
    CAsciiImport import(*theApp.Database, *recheck, inHand);
    const BOOL imported = import.ImportIntervals(strFileName, target);
    // Goes back to theApp before the result is looked at, so the row state the import left is kept
    // after a failure as well.
    theApp.SetRowState(inHand.rows);
    if (!imported)
        Prompt::Show(import.Error(), "", Prompt::Ok, Prompt::Stop);
}
