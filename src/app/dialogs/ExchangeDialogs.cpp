/*
 * Holds what the dialogs that exchange sessions with a file have in common: messages, the file
 * picker, the controls and the frame around a long job. The CExchangeDlg constructor makes the
 * controls; a derived dialog then supplies its buttons and calls WireAndLayOut. RunTransfer
 * prepares a CExportMDB and runs the copy through RunJob, which holds a CJobScope for just that
 * time. Afterwards SayCancelled or SayNotCopied can tell the user what was left out.
 */
#include "app/dialogs/ExchangeDialogs.h"

#include "app/dialogs/RecordPickers.h"
#include "context/ZelApp.h"
#include "exchange/ExportFile.h"
#include "exchange/ExportMDB.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// On failure the user has already been told why when this returns false, so the caller can simply
// stop.
bool OpenOtherDatabase(CExportMDB& transfer, bool create)
{
    if (transfer.OpenTarget(create ? TRUE : FALSE))
        return true;
    SayNotOpened(transfer);
    return false;
}

void SayNotOpened(const CExportMDB& transfer)
{
    Prompt::Show(transfer.OpenFailureText(), "", Prompt::Ok);
}

void SayDuplicate()
{
    Prompt::Show(CExportMDB::kDuplicateText);
}

// With 2 of 5 and the verb "copied" it says that 2 of the 5 sessions chosen were copied, each
// whole; with 0 it says that none was.
void SayCancelled(int done, int chosen, const std::string& verb)
{
    const std::string of = " of the " + std::to_string(chosen) + " sessions chosen";
    Prompt::Show(done == 0 ? "Cancelled: none" + of + " was " + verb + "."
                           : "Cancelled: " + std::to_string(done) + of + (done == 1 ? " was " : " were ") + verb
                + ", each whole; the others were not.",
        "", Prompt::Ok, Prompt::Information);
}

// The verb and the place are joined without a space, so a place that is not empty must bring its
// own leading space.
void SayNotStored(int done, int chosen, const std::string& verb, const std::string& place,
    const std::vector<std::string>& left, const std::string& why)
{
    constexpr size_t kListed = 10;
    std::string text;
    // A single session needs no counts, so it gets the short sentence.
    if (chosen == 1 && left.size() == 1) {
        text = "The session chosen could not be " + verb + place + ":";
    } else {
        // With 3 done of 5 and 2 left the text gives "3 of the 5 sessions chosen were", then
        // "These 2 sessions could not be", each followed by the verb.
        text = (done == 0 ? std::string("None") : std::to_string(done)) + " of the " + std::to_string(chosen)
            + " sessions chosen " + (done == 1 || done == 0 ? "was " : "were ") + verb + ". "
            + (left.size() == 1 ? std::string("This session") : "These " + std::to_string(left.size()) + " sessions")
            + " could not be " + verb + place + ":";
    }
    for (size_t i = 0; i < left.size() && i < kListed; ++i)
        text += "\n" + left[i];
    // With 14 entries left, 10 are listed and the last line says "and 4 more, up to" the final
    // entry, so the reader still sees where the list ends.
    if (left.size() > kListed)
        text += "\nand " + std::to_string(left.size() - kListed) + " more, up to " + left.back();
    if (!why.empty())
        text += "\n\n" + why;
    Prompt::Show(text, "", Prompt::Ok, Prompt::Stop);
}

// Joins the sessions that could not be read with those the transfer could not store, and reports
// them in one message. False means that there were none and nothing was shown.
bool SayNotCopied(const CExportMDB& transfer, const QListWidget& list, int chosen, const std::vector<int32_t>& unread,
    const std::string& unreadWhy, const std::string& verb, const std::string& place)
{
    std::vector<int32_t> ids = unread;
    ids.insert(ids.end(), transfer.NotStored().begin(), transfer.NotStored().end());
    if (ids.empty())
        return false;
    // The reason of the first in list order.
    bool firstUnread = false;
    // The message has room for one reason, so it is that of the failed session that stands highest
    // in the list: unreadWhy if it was never read, otherwise the transfer's error.
    for (int row = 0; row < list.count(); ++row) {
        const int32_t id = RecordIdOf(list.item(row));
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            firstUnread = std::find(unread.begin(), unread.end(), id) != unread.end();
            break;
        }
    }
    SayNotStored(transfer.Copied(), chosen, verb, place, SessionDatesOf(list, ids),
        firstUnread ? unreadWhy : transfer.Error());
    return true;
}

// Returns the path with the extension rule applied, or an empty string when the user cancelled or
// declined to replace a file.
std::string ChooseExchangeFile(const std::string& current, const ExchangeFileKind& kind)
{
    Prompt::FileRequest request;
    request.save = kind.save;
    request.confirmOverwrite = kind.askOverwrite;
    request.caption = kind.save ? "Save As" : "Open";
    request.filter = kind.database ? "Database Files (*.mdb)" : "Export Files (*.exp)";
    request.defaultSuffix = kind.database ? "mdb" : "exp";
    // Without a current path the picker starts in the working folder with a pattern as the name;
    // otherwise it starts at the current file.
    if (current.empty()) {
        request.folder = Files::WorkingFolder();
        request.fileName = kind.database ? "*.mdb" : "*.exp";
    } else {
        request.folder = Files::FolderOf(current);
        request.fileName = Files::FileNameOf(current);
    }
    const std::string chosen = Prompt::File(request);
    if (chosen.empty())
        return {};
    const std::string path = CExportFile::AddExtension(chosen);
    // The picker asked about the name it showed; a name the rule cut back is asked again.
    if (kind.askOverwrite && path != chosen && Files::Size(path) >= 0
        && Prompt::Show(path + " already exists.\nDo you want to replace it?", "", Prompt::YesNo, Prompt::Exclamation)
            != Prompt::IdYes)
        return {};
    return path;
}

// Putting the widgets into the box's layout makes the box their Qt parent, whatever parent they
// were created with.
QGroupBox* FileGroup(QWidget* parent, const QString& title, QLineEdit* path, QPushButton* changeFile)
{
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    row->addWidget(path, 1);
    row->addWidget(changeFile);
    return box;
}

QGroupBox* SessionGroup(QWidget* parent, const QString& title, const char* const (&labels)[3], QComboBox* client,
    QComboBox* protocol, QListWidget* sessions, QWidget* clientNote)
{
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    QWidget* const buddies[3] = { client, protocol, sessions };
    // The row counter makes room for the optional note. Without it the client, protocol, list
    // label and list take rows 0 to 3; with it the note takes row 1 and the later ones move to 2,
    // 3 and 4.
    int row = 0;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(labels[i], box);
        label->setBuddy(buddies[i]);
        if (i < 2) {
            grid->addWidget(label, row, 0);
            grid->addWidget(buddies[i], row++, 1);
        } else {
            grid->addWidget(label, row++, 0, 1, 2);
            grid->addWidget(sessions, row++, 0, 1, 2);
        }
        if (i == 0 && clientNote)
            grid->addWidget(clientNote, row++, 1);
    }
    return box;
}

ExchangeControls MakeExchangeControls(QWidget* dialog)
{
    ExchangeControls c {};
    c.path = Named(new QLineEdit(dialog), "path", IDC_EXCHANGE_PATH);
    c.path->setMinimumWidth(dialog->fontMetrics().averageCharWidth() * 48);
    c.client = Named(new QComboBox(dialog), "client", IDC_EXCHANGE_CLIENT);
    c.protocol = Named(new QComboBox(dialog), "protocol", IDC_EXCHANGE_PROTOCOL);
    // The file's client and protocol are listed as they come, after the dialog is up.
    KeepToNameWidth(*c.client);
    KeepToNameWidth(*c.protocol);
    c.sessions = Named(new QListWidget(dialog), "sessions", IDC_EXCHANGE_SESSIONS);
    // In this mode a click toggles one session and leaves the others as they are, with no modifier
    // key.
    c.sessions->setSelectionMode(QAbstractItemView::MultiSelection);
    return c;
}

// The buttons stand from top to bottom in the order of the vector, and the content takes the spare
// width.
void LayOutWithButtons(QWidget* dialog, QLayout* content, const std::vector<QPushButton*>& buttons)
{
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons)
        column->addWidget(b);
    column->addStretch();
    auto* layout = new QHBoxLayout(dialog);
    layout->addLayout(content, 1);
    layout->addLayout(column);
}

// Makes the shared controls but places none of them. The derived dialog must set pChangeFile
// before it calls WireAndLayOut, which puts that button beside the path.
CExchangeDlg::CExchangeDlg(UINT idd, QWidget* parent, ExchangeServices services, const char* name, const char* title)
    : CModalDialog(idd, parent)
    , Services(std::move(services))
{
    setObjectName(name);
    setWindowTitle(title);
    const ExchangeControls controls = MakeExchangeControls(this);
    pPath = controls.path;
    pClient = controls.client;
    pProtocol = controls.protocol;
    pSessions = controls.sessions;
}

CExchangeDlg::~CExchangeDlg() = default;

void CExchangeDlg::WireAndLayOut(const Form& form, const std::vector<QPushButton*>& buttons, const ListHandlers& lists)
{
    // The combo handlers run for choices by the user only, so a dialog that fills a combo in code
    // must refresh what depends on it itself.
    connect(pClient, &QComboBox::activated, this, lists.client);
    connect(pProtocol, &QComboBox::activated, this, lists.protocol);
    connect(pSessions, &QListWidget::itemSelectionChanged, this, lists.sessions);

    const char* const labels[3] = { "&Client:", "&Protocol:", "&Select session:" };
    QGroupBox* file = FileGroup(this, form.fileGroup, pPath, pChangeFile);
    QGroupBox* sessions = SessionGroup(this, form.sessionGroup, labels, pClient, pProtocol, pSessions, form.clientNote);

    auto* left = new QVBoxLayout;
    left->addWidget(file);
    left->addWidget(sessions, 1);
    if (form.below)
        left->addWidget(form.below);
    LayOutWithButtons(this, left, buttons);
}

CJobScope CExchangeDlg::Scope(const char* name)
{
    return CJobScope({ name, theApp.Database.get() }, windowTitle().toStdString(), JobWindow(this));
}

// Runs the job inside a scope of its own and tells a failure from a cancel. The caller reads
// cancelled only beside the return value: FALSE with cancelled false is an error to report.
BOOL CExchangeDlg::RunJob(const char* name, const std::function<BOOL(CJobScope&)>& job,
    const std::function<bool()>& endedAtCancel, bool& cancelled)
{
    BOOL done = FALSE;
    {
        // The inner block ends the scope before endedAtCancel is asked and before the caller can
        // show a message.
        CJobScope scope = Scope(name);
        if (!scope) {
            // A scope that could not be entered counts as cancelled, and the job is not run at
            // all.
            cancelled = true;
            return FALSE;
        }
        done = job(scope);
        scope.End();
    }
    // A job that finished is never called cancelled, even if the user asked to stop at the last
    // moment.
    cancelled = !done && endedAtCancel();
    return done;
}

BOOL CExchangeDlg::RunTransfer(
    const char* name, CExportMDB& transfer, const std::function<BOOL(const CDatabaseJob&)>& copy, bool& cancelled)
{
    // The transfer starts from the application's row state, and KeepRowsRead takes the result back
    // after the run, whether the copy succeeded or not.
    transfer.RowState = theApp.GetRowState();
    transfer.SetDuplicateSink(SayDuplicate);
    const BOOL copied = RunJob(
        name,
        [&](CJobScope& scope) {
            // The transfer reports to the window only while it runs, however it ends.
            struct Reporting {
                CExportMDB& transfer;
                ~Reporting() { transfer.SetProgress(nullptr); }
            } reporting { transfer };
            // The scope is local to RunJob, while the transfer belongs to the caller and lives on.
            // The destructor of reporting clears the pointer on a return or an exception, before
            // the scope goes.
            transfer.SetProgress(&scope);
            return copy(scope.Database());
        },
        [&transfer] { return transfer.Cancelled(); }, cancelled);
    KeepRowsRead(transfer.RowState);
    transfer.SetDuplicateSink({});
    return copied;
}

void CExchangeDlg::KeepRowsRead(const TrialRowState& rows)
{
    // While a session is running the application's row state is left as it is, and what the
    // transfer read is dropped.
    if (!theApp.bSessionRunning)
        theApp.SetRowState(rows);
}
