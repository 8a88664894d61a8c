/*
 * Searches the program's database for clients by first and last name and hands the record id of
 * the picked one to a callback. The constructor builds the controls and keeps the callback,
 * OnSearch fills the result list, and OnOK reads the selection back from it. Each row carries its
 * client's record id, so the list itself links the search to the choice.
 */
#include "app/dialogs/FindClientDlg.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

CFindClientDlg::CFindClientDlg(QWidget* parent, std::function<void(int clientRecId)> onChosen)
    : CModalDialog(IDD, parent)
    , OnChosen(std::move(onChosen))
{
    setObjectName("FindClientDlg");
    setWindowTitle("Find Client Record");
    pFirstName = Named(new QLineEdit(this), "firstName", IDC_FIND_FIRST_NAME);
    pLastName = Named(new QLineEdit(this), "lastName", IDC_FIND_LAST_NAME);
    pFound = Named(new QListWidget(this), "found", IDC_FOUND);
    // Rows are ordered by their text, not as FindClients returned them, so a client must be told
    // by the id in its row and not by its position.
    pFound->setSortingEnabled(true);

    auto* info = new QGroupBox("Client information", this);
    auto* infoGrid = new QGridLayout(info);
    auto* first = new QLabel("&First name:", info);
    first->setBuddy(pFirstName);
    auto* last = new QLabel("&Last name:", info);
    last->setBuddy(pLastName);
    infoGrid->addWidget(first, 0, 0);
    infoGrid->addWidget(pFirstName, 0, 1);
    infoGrid->addWidget(last, 1, 0);
    infoGrid->addWidget(pLastName, 1, 1);

    auto* intro = new QLabel(
        "To find client records fill out either client information field and click 'Search' button.", this);
    intro->setWordWrap(true);
    auto* choose
        = new QLabel("If more than one record found, select an appropriate record from the list and click OK.", this);
    choose->setWordWrap(true);
    auto* foundLabel = new QLabel("Records found:", this);
    foundLabel->setBuddy(pFound);

    auto* buttons = StandardButtons(true);
    buttons->insertWidget(0, Button("Search", "search", IDC_SEARCH, &CFindClientDlg::OnSearch));

    auto* grid = new QGridLayout(this);
    grid->addWidget(intro, 0, 0);
    grid->addWidget(info, 1, 0);
    grid->addWidget(choose, 2, 0);
    grid->addWidget(foundLabel, 3, 0);
    grid->addWidget(pFound, 4, 0);
    grid->addLayout(buttons, 0, 1, 5, 1);
}

CFindClientDlg::~CFindClientDlg() = default;

// Without a database, or when the query reports false, this returns before the list is cleared,
// and the earlier results stay.
void CFindClientDlg::OnSearch()
{
    strFirstName = pFirstName->text().toStdString();
    strLastName = pLastName->text().toStdString();
    std::vector<IdTextItem> found;
    if (!theApp.Database || !theApp.Database->FindClients(found, strFirstName, strLastName))
        return;
    pFound->clear();
    for (const IdTextItem& client : found)
        AddRecordItem(*pFound, client.text, client.id);
    // The first row in sorted order is preselected, so OK straight after a search takes it.
    pFound->setCurrentRow(0);
}

// OK with nothing chosen still closes the dialog, but the callback is not run.
void CFindClientDlg::OnOK()
{
    const QListWidgetItem* chosen = ChosenItem(*pFound);
    if (pFound->count() > 0 && chosen && OnChosen)
        OnChosen(RecordIdOf(chosen));
    accept();
}
