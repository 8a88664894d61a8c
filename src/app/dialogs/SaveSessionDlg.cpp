/*
 * Picks the client record a session is to be saved to. OnInitDialog fills the list and preselects
 * an entry from the id given to the constructor. The user's choice, the preselection and a newly
 * made client all pass through OnSelEndOk, which copies the entry's id and text into nClientRecID
 * and strClient, so the two stay in step. The result code tells the caller whether to use them.
 */
#include "app/dialogs/SaveSessionDlg.h"

#include "context/ZelApp.h"
#include "database/DbTypes.h"
#include "database/FFDbase.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

namespace {
constexpr const char* kChooseClientText
    = "Select the client record to save the session data to, or create one with New client.";
}

CSaveSessionDlg::CSaveSessionDlg(int clientRecId, QWidget* parent, std::function<void()> newClient)
    : CModalDialog(IDD, parent)
    , nClientRecID(clientRecId)
    , NewClient(std::move(newClient))
{
    setObjectName("SaveSessionDlg");
    setWindowTitle("Save Session Data");
    ctlClients = Named(new QComboBox(this), "client", IDC_SAVE_CLIENT);
    QPushButton* yes = Button("&Yes", "yes", Prompt::IdYes, &CSaveSessionDlg::OnYes);
    yes->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(yes);
    buttons->addWidget(Button("&No", "no", Prompt::IdNo, &CSaveSessionDlg::OnNo));
    buttons->addWidget(Button("Cancel", "cancel", Prompt::IdCancel, &CSaveSessionDlg::OnCancel));
    buttons->addWidget(Button("Help", "help", static_cast<int>(ID_HELP), &CSaveSessionDlg::OnHelp));
    buttons->addStretch();
    auto* body = new QVBoxLayout;
    body->addWidget(new QLabel("Save session data to current client record.", this));
    body->addWidget(new QLabel("Select another client record or create new one if necessary.", this));
    auto* row = new QHBoxLayout;
    row->addWidget(ctlClients, 1);
    row->addWidget(Button("&New client", "newClient", IDC_NEW_CLIENT, &CSaveSessionDlg::OnNewClient));
    body->addLayout(row);
    body->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    connect(ctlClients, QOverload<int>::of(&QComboBox::activated), this, &CSaveSessionDlg::OnSelEndOk);
}

CSaveSessionDlg::~CSaveSessionDlg() = default;

void CSaveSessionDlg::OnInitDialog()
{
    ctlClients->clear();
    std::vector<IdTextItem> clients;
    if (theApp.Database)
        theApp.Database->GetClientList(clients, theApp.nListClientsBy == 1);
    for (const IdTextItem& c : clients)
        ctlClients->addItem(QString::fromStdString(c.text), c.id);
    // An id of 0 takes the first entry, and kNoClient skips the search. With ids 12, 7, 9 in the
    // list and nClientRecID 7, the loop stops with at = 1; an id that is not listed leaves -1,
    // which shows no entry.
    int at = -1;
    if (nClientRecID == 0 && !clients.empty())
        at = 0;
    for (size_t i = 0; at < 0 && nClientRecID != kNoClient && i < clients.size(); ++i)
        if (clients[i].id == nClientRecID)
            at = static_cast<int>(i);
    // Setting the index in code does not emit activated, so OnSelEndOk has to be called by hand.
    ctlClients->setCurrentIndex(at);
    if (at >= 0)
        OnSelEndOk(at);
}

void CSaveSessionDlg::OnSelEndOk(int index)
{
    if (index < 0 || index >= ctlClients->count())
        return;
    nClientRecID = ctlClients->itemData(index).toInt();
    strClient = ctlClients->itemText(index).toStdString();
}

void CSaveSessionDlg::SelectClient(int clientRecId, const std::string& text)
{
    int at = ctlClients->findData(clientRecId);
    if (at < 0) {
        ctlClients->addItem(QString::fromStdString(text), clientRecId);
        at = ctlClients->count() - 1;
    }
    ctlClients->setCurrentIndex(at);
    OnSelEndOk(at);
}

void CSaveSessionDlg::OnNewClient()
{
    if (!NewClient)
        return;
    NewClient();
    // Whichever client is current after the command becomes the choice, even if it was current
    // before; an id of 0 leaves the choice as it is.
    if (theApp.curClient.ClientRecID != 0)
        SelectClient(theApp.curClient.ClientRecID, theApp.ClientDisplayName(theApp.curClient));
}

void CSaveSessionDlg::OnYes()
{
    // Saving needs a client of the list: a key of 0 would name any client.
    if (ctlClients->currentIndex() < 0 || nClientRecID == 0) {
        // The index is tested besides the id because a client missing from the list leaves its id
        // in nClientRecID with no entry selected. The dialog stays open for another try.
        Prompt::Show(kChooseClientText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    EndDialog(Prompt::IdYes);
}

void CSaveSessionDlg::OnNo()
{
    EndDialog(Prompt::IdNo);
}

void CSaveSessionDlg::OnCancel()
{
    EndDialog(Prompt::IdCancel);
}
