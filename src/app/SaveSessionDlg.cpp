/*
 * Asks which client a session is saved to and returns IdYes, IdNo or IdCancel, with the choice in
 * nClientRecID and strClient. Each combo box entry carries its record key as item data. The
 * opening selection, a pick by the user and a newly created client all end in OnSelEndOk, which
 * copies key and name together so that they match. OnYes is the one exit that checks the choice.
 */
#include "app/SaveSessionDlg.h"

#include "app/DialogParts.h"
#include "app/ZelApp.h"
#include "database/DbTypes.h"
#include "database/FFDbase.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

namespace {
constexpr const char* kChooseClientText = "Select the client record to save the session data to.";
}

CSaveSessionDlg::CSaveSessionDlg(int clientRecId, QWidget* parent)
    : QDialog(parent)
    , nClientRecID(clientRecId)
{
    setObjectName("SaveSessionDlg");
    setWindowTitle("Save Session Data");
    ctlClients = new QComboBox(this);
    ctlClients->setObjectName("client");
    ctlClients->setProperty("controlId", IDC_CLIENT);
    ctlYes = DialogButton(this, "&Yes", "yes", Prompt::IdYes);
    ctlYes->setDefault(true);
    QPushButton* no = DialogButton(this, "&No", "no", Prompt::IdNo);
    QPushButton* cancel = DialogButton(this, "Cancel", "cancel", Prompt::IdCancel);
    QPushButton* newClient = DialogButton(this, "&New client", "newClient", IDC_NEW_CLIENT);
    QPushButton* help = HelpButton(this, IDD);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { ctlYes, no, cancel, help })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* body = new QVBoxLayout;
    body->addWidget(DialogText(this, "Save session data to current client record."));
    body->addWidget(DialogText(this, "Select another client record or create new one if necessary."));
    auto* row = new QHBoxLayout;
    row->addWidget(ctlClients, 1);
    row->addWidget(newClient);
    body->addLayout(row);
    body->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so code
    // that selects an entry has to call OnSelEndOk itself.
    connect(ctlClients, QOverload<int>::of(&QComboBox::activated), this, &CSaveSessionDlg::OnSelEndOk);
    connect(newClient, &QPushButton::clicked, this, &CSaveSessionDlg::OnNewClient);
    connect(ctlYes, &QPushButton::clicked, this, &CSaveSessionDlg::OnYes);
    connect(no, &QPushButton::clicked, this, &CSaveSessionDlg::OnNo);
    connect(cancel, &QPushButton::clicked, this, &CSaveSessionDlg::reject);
    OnInitDialog();
}

CSaveSessionDlg::~CSaveSessionDlg() = default;

void CSaveSessionDlg::OnInitDialog()
{
    ctlClients->clear();
    std::vector<IdTextItem> clients;
    if (theApp.Database)
        theApp.Database->GetClientList(clients);
    for (const IdTextItem& c : clients)
        ctlClients->addItem(QString::fromStdString(c.text), c.id);
    // With clients 12 and 7 listed, key 0 takes index 0 and so becomes 12, and key 7 is found at
    // index 1. Key 9 finds nothing and leaves -1, as does an empty list.
    int at = -1;
    if (nClientRecID == 0 && !clients.empty())
        at = 0;
    for (size_t i = 0; at < 0 && i < clients.size(); ++i)
        if (clients[i].id == nClientRecID)
            at = static_cast<int>(i);
    // Setting -1 matters too: the combo box selects its first entry by itself when it is filled,
    // which would show a client that nClientRecID does not name.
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
    // A client already listed keeps its entry and its text. Otherwise it is appended, so in a list
    // of two it gets index 2.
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
    theApp.NewClient();
    // The outcome is read from the application's current client; with key 0 the list and the
    // selection stay as they are.
    if (theApp.curClient.ClientRecID != 0)
        SelectClient(theApp.curClient.ClientRecID, theApp.ClientDisplayName(theApp.curClient));
}

void CSaveSessionDlg::OnYes()
{
    // Saving needs a client that is in the list: a key of 0 would name any client.
    if (ctlClients->currentIndex() < 0 || nClientRecID == 0) {
        // Returning without done() keeps the dialog open for another choice. The index test also
        // stops a key other than 0 that was not found in the list.
        Prompt::Show(kChooseClientText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    done(Prompt::IdYes);
}

void CSaveSessionDlg::OnNo()
{
    done(Prompt::IdNo);
}

void CSaveSessionDlg::reject()
{
    done(Prompt::IdCancel);
}
