#pragma once
// What the Put, Get and Move dialogs share: the services they need of the windows above
// them, the file picker of Change File, what a transfer to or from another database
// tells, and the set-up of the Put and Get dialogs (CExchangeDlg).
#include "app/dialogs/JobScope.h"
#include "context/Records.h"
#include "platform/Prompt.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <functional>
#include <string>
#include <vector>

class CECGDatabase;
class CExportMDB;
class IProgress;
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
// Tells the user why the other database of a transfer did not open.
void SayNotOpened(const CExportMDB& transfer);
// Tells the user of a session left out because the receiving database has it.
void SayDuplicate();
// Tells the user that a transfer of `chosen` sessions was cancelled after `done` of them
// ("added", "copied"), each of those whole.
void SayCancelled(int done, int chosen, const std::string& verb);
// Tells the user that a Get or a Put of `chosen` sessions stored `done` of them ("added",
// "copied"; `place`, " from" or " to" a file, follows the verb) but could not store those
// `left` (a line each: the first ten, and how many more up to the last), and why the
// first of them could not.
void SayNotStored(int done, int chosen, const std::string& verb, const std::string& place,
    const std::vector<std::string>& left, const std::string& why);
// The same of the sessions chosen in `list` (`chosen` of them) that were not stored: those
// `unread` before the job and those the transfer did not store (NotStored), each by its
// date in the list, in list order, with the reason of the first (`unreadWhy` for one
// unread before the job); false, and nothing told, when there were none.
bool SayNotCopied(const CExportMDB& transfer, const QListWidget& list, int chosen, const std::vector<int32_t>& unread,
    const std::string& unreadWhy, const std::string& verb, const std::string& place);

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
void LayOutWithButtons(QWidget* dialog, QLayout* content, const std::vector<QPushButton*>& buttons);

// The base of the Put and Get dialogs: their path edit, client and protocol lists and
// session list (ExchangeControls), the Change File, Close and Help buttons, the lists and
// Change File wired to the dialog's handlers, and the layout.
class CExchangeDlg : public CModalDialog {
public:
    ~CExchangeDlg() override;
    Q_DISABLE_COPY(CExchangeDlg)

protected:
    // The dialog named and titled, with its controls (the first in the focus chain).
    CExchangeDlg(UINT idd, QWidget* parent, ExchangeServices services, const char* name, const char* title);

    struct Form {
        const char* fileGroup;    // the title of the path's group
        const char* sessionGroup; // the title of the lists' group
        QWidget* clientNote;      // under the client's list, or null
        QWidget* below;           // under the groups, or null
    };
    using ButtonsMaker = std::function<std::vector<QPushButton*>()>;
    // The rest, from the constructor of the dialog D once its own controls before Change
    // File are made: Change File, the dialog's own buttons (`ownButtons` makes them),
    // Close and Help, in that order; the lists to D's OnSelChangeClient,
    // OnSelChangeProtocol and OnSelChangeSessions; then the groups over `below`, left of
    // the buttons.
    template <typename D> void SetUpExchange(const Form& form, const ButtonsMaker& ownButtons)
    {
        D* self = static_cast<D*>(this);
        pChangeFile = Button("Change &File", "changeFile", IDC_CHANGE_FILE, &D::OnChangeFile);
        std::vector<QPushButton*> buttons = ownButtons();
        buttons.push_back(Button("Close", "close", Prompt::IdCancel, &D::OnCancel));
        buttons.push_back(Button("Help", "help", static_cast<int>(ID_HELP), &D::OnHelp));
        WireAndLayOut(form, buttons,
            { [self] { self->OnSelChangeClient(); }, [self] { self->OnSelChangeProtocol(); },
                [self] { self->OnSelChangeSessions(); } });
    }

    // The scope of the dialog's job named `name` (CJobScope: the program's database kept for
    // it), with the window of a long job titled as the dialog, with its Cancel.
    CJobScope Scope(const char* name);
    // `job` in the scope of the job `name` (its progress, and the database job its library
    // calls take), ended and gone before this returns. FALSE when it did not succeed;
    // `cancelled` then says whether it stopped at the user's Cancel (`endedAtCancel`, asked
    // once it has ended) and not at a failure, which is told as a failure also when the
    // user pressed Cancel meanwhile. A job refused as another is in hand did nothing, as if
    // it had been cancelled at once.
    BOOL RunJob(const char* name, const std::function<BOOL(CJobScope&)>& job,
        const std::function<bool()>& endedAtCancel, bool& cancelled);
    // `copy`, a transfer between the databases within the scope's database job, so run
    // with the transfer reporting to the window. The rows read set the application's update
    // intervals and row format, as a load does (KeepRowsRead), and the sessions left out as
    // the receiving database has them are told.
    BOOL RunTransfer(const char* name, CExportMDB& transfer, const std::function<BOOL(const CDatabaseJob&)>& copy,
        bool& cancelled);
    // The update intervals and row format of the rows a job read become the application's,
    // as a load makes them, except while a run is in hand: its trials are shown and stored
    // with those they were recorded under.
    static void KeepRowsRead(const TrialRowState& rows);

    QLineEdit* pPath = nullptr;
    QPushButton* pChangeFile = nullptr;
    QComboBox* pClient = nullptr;
    QComboBox* pProtocol = nullptr;
    QListWidget* pSessions = nullptr;
    ExchangeServices Services;

private:
    // What a change of the client, the protocol and the chosen sessions runs.
    struct ListHandlers {
        std::function<void()> client;
        std::function<void()> protocol;
        std::function<void()> sessions;
    };
    void WireAndLayOut(const Form& form, const std::vector<QPushButton*>& buttons, const ListHandlers& lists);
};
