/*
 * Gives a stored session of one client to another client. The ids nSourceClient, nSourceProtocol,
 * nDestClient and nDestProtocol are the state the handlers share: a handler first renews its id
 * from its combo, then the session lists are read again from those ids. A change on the source
 * side carries over to the destination, whose clients leave out the source client and whose
 * protocol follows the source protocol. OnMoveSession checks that the session is still there,
 * moves it and reads both lists again.
 */
#include "app/dialogs/MoveSessionDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/SessionSave.h"
#include "platform/Prompt.h"
#include "platform/gui/WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

namespace {
constexpr const char* kNotMovedText = "The session could not be moved.\n\n";
}

CMoveSessionDlg::CMoveSessionDlg(QWidget* parent, ExchangeServices services)
    : CModalDialog(IDD, parent)
    , Services(std::move(services))
{
    setObjectName("MoveSessionDlg");
    setWindowTitle("Move Session");
    pSourceClient = Named(new QComboBox(this), "sourceClient", IDC_EXCHANGE_CLIENT);
    pSourceProtocol = Named(new QComboBox(this), "sourceProtocol", IDC_EXCHANGE_PROTOCOL);
    pSourceSessions = Named(new QListWidget(this), "sourceSessions", IDC_EXCHANGE_SESSIONS);
    pDestClient = Named(new QComboBox(this), "destClient", IDC_DEST_CLIENT);
    pDestProtocol = Named(new QComboBox(this), "destProtocol", IDC_DEST_PROTOCOL);
    pDestSessions = Named(new QListWidget(this), "destSessions", IDC_DEST_SESSIONS);
    pDestProtocol->setEnabled(false);
    pMove = Button("&Move session", "move", IDC_EXCHANGE_RUN, &CMoveSessionDlg::OnMoveSession);
    QPushButton* close = Button("Close", "close", Prompt::IdCancel, &CMoveSessionDlg::OnCancel);
    QPushButton* help = Button("Help", "help", static_cast<int>(ID_HELP), &CMoveSessionDlg::OnHelp);

    connect(pSourceClient, &QComboBox::activated, this, &CMoveSessionDlg::OnSelChangeSourceClient);
    connect(pSourceProtocol, &QComboBox::activated, this, &CMoveSessionDlg::OnSelChangeSourceProtocol);
    connect(pDestClient, &QComboBox::activated, this, &CMoveSessionDlg::OnSelChangeDestClient);
    connect(pDestProtocol, &QComboBox::activated, this, &CMoveSessionDlg::OnSelChangeDestProtocol);

    // The six letters marked with & and the M of the Move button all differ, so an Alt key leads
    // to one control.
    const char* const sourceTexts[3] = { "&Client:", "&Protocol:", "&Sessions:" };
    const char* const destTexts[3] = { "C&lient:", "P&rotocol:", "S&essions:" };
    auto* groups = new QHBoxLayout;
    groups->addWidget(
        SessionGroup(this, "Source session", sourceTexts, pSourceClient, pSourceProtocol, pSourceSessions));
    groups->addWidget(SessionGroup(this, "Destination session", destTexts, pDestClient, pDestProtocol, pDestSessions));
    LayOutWithButtons(this, groups, { pMove, close, help });
}

CMoveSessionDlg::~CMoveSessionDlg() = default;

void CMoveSessionDlg::OnInitDialog()
{
    nSourceClient = theApp.curClient.ClientRecID;
    nSourceProtocol = nDestProtocol = theApp.curProtocol.ProtocolRecID;
    if (theApp.Database) {
        FillProtocolComboOf(*pSourceProtocol, *theApp.Database, nSourceProtocol);
        FillClientCombo(*pSourceClient, *theApp.Database, nSourceClient);
        FillProtocolComboOf(*pDestProtocol, *theApp.Database, nDestProtocol);
    }
    // With at most one entry there is nothing to pick, so the id comes from what SettleCombo
    // reports in place of theApp's current record.
    if (pSourceClient->count() < 2)
        nSourceClient = SettleCombo(*pSourceClient);
    if (pSourceProtocol->count() < 2)
        nSourceProtocol = nDestProtocol = SettleCombo(*pSourceProtocol);
    SettleCombo(*pDestProtocol);
    // The destination protocol follows the source protocol.
    pDestProtocol->setEnabled(false);
    // The order matters: FillDestClients leaves out nSourceClient and sets nDestClient, which
    // FillDestSessions then reads.
    FillSourceSessions();
    FillDestClients();
    FillDestSessions();
}

void CMoveSessionDlg::FillDestClients()
{
    // The last argument is the client to leave out: with clients 3, 5 and 8 and source 5, the
    // combo offers 3 and 8.
    if (theApp.Database)
        FillClientCombo(*pDestClient, *theApp.Database, 0, nSourceClient);
    pDestClient->setCurrentIndex(pDestClient->count() > 0 ? 0 : -1);
    nDestClient = SettleCombo(*pDestClient);
}

void CMoveSessionDlg::FillSourceSessions()
{
    if (theApp.Database)
        FillSessionLines(*pSourceSessions, *theApp.Database, nSourceClient, nSourceProtocol);
}

void CMoveSessionDlg::FillDestSessions()
{
    if (theApp.Database)
        FillSessionLines(*pDestSessions, *theApp.Database, nDestClient, nDestProtocol);
}

void CMoveSessionDlg::OnSelChangeSourceClient()
{
    nSourceClient = ComboIdOf(*pSourceClient);
    FillSourceSessions();
    // The destination clients are rebuilt, as the new source may be among them; the choice falls
    // back to the first, so its sessions must be read again.
    FillDestClients();
    FillDestSessions();
}

void CMoveSessionDlg::OnSelChangeSourceProtocol()
{
    nSourceProtocol = ComboIdOf(*pSourceProtocol);
    FillSourceSessions();
    {
        const QSignalBlocker quiet(pDestProtocol);
        // findData gives -1 for a protocol the destination combo lacks, which leaves it without a
        // choice. The handler called below then renews nDestProtocol and the destination list.
        pDestProtocol->setCurrentIndex(pDestProtocol->findData(nSourceProtocol));
    }
    OnSelChangeDestProtocol();
}

void CMoveSessionDlg::OnSelChangeDestClient()
{
    nDestClient = ComboIdOf(*pDestClient);
    FillDestSessions();
}

void CMoveSessionDlg::OnSelChangeDestProtocol()
{
    nDestProtocol = ComboIdOf(*pDestProtocol);
    FillDestSessions();
}

void CMoveSessionDlg::OnMoveSession()
{
    const int session = RecordIdOf(ChosenItem(*pSourceSessions));
    if (!theApp.Database || session == 0 || nDestClient == 0 || nDestProtocol == 0)
        return;
    CSessionRecord record;
    std::string why;
    BOOL moved = FALSE;
    // A session another window removed or moved meanwhile is said so; the lists follow.
    if (!theApp.Database->HasSession(nSourceClient, nSourceProtocol, session, &why)) {
        if (!why.empty())
            Prompt::Show(kNotMovedText + why, "", Prompt::Ok, Prompt::Stop);
        FillDestSessions();
        FillSourceSessions();
        return;
    }
    if (!theApp.Database->GetSession(nSourceClient, nSourceProtocol, session, &record, nullptr))
        return;
    {
        // The block ends the wait cursor before a failure is told.
        const CWaitCursor wait;
        CECGDatabase* ecg = Services.EcgDatabase();
        moved = MoveSessionRows(*theApp.Database, ecg, record, nDestClient, nDestProtocol, why);
    }
    if (!moved)
        Prompt::Show(kNotMovedText + why, "", Prompt::Ok, Prompt::Stop);
    // Read again after a failure too, so that the lists show what the database holds.
    FillDestSessions();
    FillSourceSessions();
}
