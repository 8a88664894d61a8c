#pragma once
// What the Put, Get and Move dialogs share: the services they need of the windows above
// them, the file picker of Change File, and what a transfer to or from another database
// tells.
#include <functional>
#include <initializer_list>
#include <string>

class CECGDatabase;
class CExportMDB;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QLayout;
class QString;
class QWidget;

struct ExchangeServices {
    // The program's ECG database (the heart-rate edit screen's); null without one.
    std::function<CECGDatabase*()> ecgDatabase;
    CECGDatabase* EcgDatabase() const { return ecgDatabase ? ecgDatabase() : nullptr; }
    // The list pane shows the clients and protocols a dialog added.
    std::function<void()> refreshListPane;
};

// What Change File picks: export files or database files, to write (a save picker) or to
// read (an open picker).
struct ExchangeFileKind {
    bool database = false;
    bool save = false;
    // A save picker asks before it answers with a file that exists: an export file would
    // be replaced; a database is only added to.
    bool askOverwrite = false;
};
// The picker, starting at `current`; the chosen path goes through the exchange dialogs'
// path rule. Empty when cancelled, or when the rule changed the chosen name into one of
// a file that exists and the user did not want it replaced.
std::string ChooseExchangeFile(const std::string& current, const ExchangeFileKind& kind);

// Opens the other database of a transfer (CExportMDB::OpenTarget); false when it does
// not open, and the user has been told why.
bool OpenOtherDatabase(CExportMDB& transfer, bool create);
// Tells the user of `sessions` sessions left out because the receiving database has
// them, one message each.
void SayDuplicates(int sessions);
// Tells the user that a transfer of `chosen` sessions was cancelled after `done` of them
// ("added", "copied"), each of those whole.
void SayCancelled(int done, int chosen, const std::string& verb);

// The group of a path edit with its Change File button beside it.
QGroupBox* FileGroup(QWidget* parent, const QString& title, QLineEdit* path, QPushButton* changeFile);
// The group of a client and a protocol drop-down list over a session list, with their
// labels (client, protocol, sessions); `clientNote`, when given, under the client's list.
QGroupBox* SessionGroup(QWidget* parent, const QString& title, const char* const (&labels)[3], QComboBox* client,
    QComboBox* protocol, QListWidget* sessions, QWidget* clientNote = nullptr);

// The path edit, the client and protocol drop-down lists and the multiple-selection
// session list of the Put and Get dialogs, named with their control ids.
struct ExchangeControls {
    QLineEdit* path;
    QComboBox* client;
    QComboBox* protocol;
    QListWidget* sessions;
};
ExchangeControls MakeExchangeControls(QWidget* dialog);
// The dialog's layout: `content` on the left, the buttons in a column on its right.
void LayOutWithButtons(QWidget* dialog, QLayout* content, std::initializer_list<QPushButton*> buttons);
