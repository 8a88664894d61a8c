/*
 * Lists the trials of the application object's current protocol and lets the user choose how the
 * run goes on. The buttons that move the run do not start a trial themselves: they leave the
 * choice in nCurTrial, bSessionFinished or bSummaryRequested and close the dialog with accept(). A
 * change of selection leads to OnClickRow, which sets Insert, Delete and the note field for that
 * row. Typed notes wait in the field, with their trial in nNoteRow, until the focus leaves it or
 * the dialog ends. Adding, editing or deleting changes the protocol at once and then rebuilds the
 * list; trials, stored data and notes share one index and must stay in step.
 */
#include "app/dialogs/RunProtocolDlg.h"

#include "analysis/SessionData.h"
#include "app/dialogs/RecordRules.h"
#include "app/dialogs/TrialPropDlg.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "display/MyListCtrl.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr const char* kNoSelectedTrialText = "No selected trial.";
constexpr const char* kIncompleteTrialsText = "There are incomplete trials in this session! Proceed?";
constexpr const char* kDeleteTrialText = "Are you sure to delete selected trial?";
// Serves both as the shortest duration IsNonStandard accepts and as RunTrialDuration's last
// resort.
constexpr float kStandardTrialSec = 300.0f;

QIcon Icon(UINT id)
{
    InitResources();
    return QIcon(QString::fromStdString(IconPath(id)));
}

CProtocolRecord& Protocol()
{
    return theApp.curProtocol;
}

// Without session data every trial counts as not stored. Changeable also hands this function to
// LastStoredTrial as its callback.
bool Stored(int trial)
{
    return theApp.SessionData && theApp.SessionData->HasTrial(trial);
}

int WholeMinutes(int trial)
{
    const float minutes = theApp.SessionData ? theApp.SessionData->GetTrialMinutes(trial) : 0.0f;
    // Part minutes are dropped: 4.8 gives 4 and 0.7 gives 0, which the callers take as too little
    // data.
    return std::isfinite(minutes) && minutes > 0.0f ? static_cast<int>(minutes) : 0;
}

// The notes of the run's own session, loaded once per run: a continued session's stored
// notes, none for a new session (whatever session was selected before the run). A note
// written earlier in this run is never replaced by the stored ones.
void LoadNotes()
{
    CTrialNotes* notes = theApp.TrialNotes.get();
    if (!notes)
        return;
    const int client = theApp.curClient.ClientRecID;
    const int protocol = Protocol().ProtocolRecID;
    const int session = theApp.bContinueSession ? theApp.curSession.SessionRecID : 0;
    if (notes->ClientRecID != client || notes->ProtocolRecID != protocol || notes->SessionRecID != session)
        notes->Load(client, protocol, session);
}

} // namespace

CRunProtocolDlg::CRunProtocolDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("RunProtocolDlg");
    setWindowTitle("Run Protocol");
    ctlTrials = Named(new CMyListCtrl(this), "trials", IDC_TRIALS);
    ctlTrials->setSelectionMode(QAbstractItemView::SingleSelection);
    ctlNote = Named(new QLineEdit(this), "note", IDC_NOTE);
    // eventFilter sees the field lose the focus through this, which is when a typed note is
    // written.
    ctlNote->installEventFilter(this);

    using D = CRunProtocolDlg;
    ctlSummary = Button("Summary", "summary", IDC_SUMMARY, &D::OnSummary);
    ctlProperties = Button("Properties", "properties", IDC_PROPERTIES, &D::OnProperties);
    ctlInsert = Button("Insert", "insert", IDC_INSERT, &D::OnInsert);
    ctlDelete = Button("Delete", "delete", IDC_DELETE, &D::OnDelete);
    ctlStopSession = Button("Stop session", "stopSession", IDC_STOP_SESSION, &D::OnStopSession);
    ctlStart = Button("Start", "start", IDC_START, &D::OnStartTrial);
    ctlStartTrial = Button("Start trial", "startTrial", IDC_START_TRIAL, &D::OnStartTrial);
    ctlPrevious = Button("Previous", "previous", IDC_PREVIOUS, &D::OnPrevious);
    ctlNext = Button("Next", "next", IDC_NEXT, &D::OnNext);
    ctlAdd = Button("&Add", "add", IDC_ADD, &D::OnAdd);
    QPushButton* cancel = Button("Cancel", "cancel", Prompt::IdCancel, &D::OnCancel);
    QPushButton* help = Button("Help", "help", static_cast<int>(ID_HELP), &D::OnHelp);

    auto* list = new QVBoxLayout;
    auto* trialsLabel = new QLabel("Select &trial:", this);
    trialsLabel->setBuddy(ctlTrials);
    list->addWidget(trialsLabel);
    list->addWidget(ctlTrials, 1);
    auto* noteLabel = new QLabel("&Enter trial note here:", this);
    noteLabel->setBuddy(ctlNote);
    list->addWidget(noteLabel);
    list->addWidget(ctlNote);
    auto* edit = new QHBoxLayout;
    for (QPushButton* b : { ctlAdd, ctlInsert, ctlDelete, ctlProperties })
        edit->addWidget(b);
    list->addLayout(edit);
    auto* run = new QVBoxLayout;
    for (QPushButton* b : { ctlStart, ctlStartTrial, ctlPrevious, ctlNext, ctlSummary, ctlStopSession, cancel, help })
        run->addWidget(b);
    run->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(run);
    // The trial list is the room that the dialog is sized around.
    ctlTrials->setMinimumSize(DialogUnitsToPixels(*this, 210, 100));

    connect(ctlTrials, &QTreeWidget::itemSelectionChanged, this, [this] { OnClickRow(ctlTrials->GetSelectedIndex()); });
    // textEdited reports the user's typing but not setText, so showing another trial's note in
    // OnClickRow does not mark it as changed.
    connect(ctlNote, &QLineEdit::textEdited, this, &CRunProtocolDlg::OnNoteChanged);
}

CRunProtocolDlg::~CRunProtocolDlg() = default;

int CRunProtocolDlg::TrialCount() const
{
    return static_cast<int>(Protocol().Trials.size());
}

void CRunProtocolDlg::OnInitDialog()
{
    // The images: not stored, stored, stored with no result.
    nNoteRow = -1;
    imagesSmall = { Icon(IDI_TRIAL_PENDING), Icon(IDI_TRIAL_STORED), Icon(IDI_TRIAL_EMPTY) };
    imagesLarge = { Icon(IDI_TRIAL_PENDING_LARGE), Icon(IDI_TRIAL_STORED_LARGE), Icon(IDI_TRIAL_EMPTY_LARGE) };
    ctlTrials->SetImageList(imagesSmall);
    // The trials with their notes; the selected row's note and buttons.
    FillList();
    LoadNotes();
    // FillList has already made this call, but before the notes were loaded; without the repeat
    // the field could miss the selected trial's note.
    OnClickRow(ctlTrials->GetSelectedIndex());
    // Without trials nothing can be started, edited or stepped through.
    const int count = TrialCount();
    if (count == 0)
        for (QPushButton* b : { ctlDelete, ctlProperties, ctlStart, ctlStartTrial, ctlNext, ctlPrevious })
            b->setEnabled(false);
    // The focus: the start of the run, the next trial, or the end.
    const int current = Protocol().nCurTrial;
    // With 3 trials: current 0 and nothing stored for it leads to Start, current 0 once stored or
    // current 1 to Next, and current 2 to Stop session.
    if (current == 0 && !Stored(0)) {
        ctlPrevious->setEnabled(false);
        ctlNext->setEnabled(false);
        ctlStart->setFocus();
        // An empty protocol also comes here, with Start disabled above, so Start must not become
        // the default button then.
        ctlStart->setDefault(count > 0);
    } else if (current < count - 1) {
        ctlNext->setFocus();
        ctlNext->setDefault(true);
    } else {
        ctlNext->setEnabled(false);
        ctlStopSession->setFocus();
        ctlStopSession->setDefault(true);
    }
    // A summary needs a whole minute of the current trial.
    if (WholeMinutes(current) == 0)
        ctlSummary->setEnabled(false);
}

int CRunProtocolDlg::TrialImage(int trial)
{
    if (!Stored(trial))
        return kImagePending;
    // Stored() has already established that SessionData exists.
    return theApp.SessionData->IsTrialEmpty(trial) ? kImageEmpty : kImageStored;
}

void CRunProtocolDlg::FillList()
{
    ctlTrials->clear();
    // The columns are set up on the first fill; clear() removes the rows but keeps the header.
    if (bColumnsPending) {
        bColumnsPending = 0;
        ctlTrials->setColumnCount(2);
        ctlTrials->setHeaderLabels({ "Name", "Duration" });
        ctlTrials->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
        // Measured in the list's own font, so the duration column fits a three-digit number of
        // minutes.
        const int duration = QFontMetrics(ctlTrials->font()).horizontalAdvance("100 min : ") + 55;
        ctlTrials->header()->setStretchLastSection(false);
        ctlTrials->setColumnWidth(1, duration);
        ctlTrials->setColumnWidth(0, std::max(ctlTrials->viewport()->width() - duration, duration));
        ctlTrials->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const std::vector<CTrialDefinition>& trials = Protocol().Trials;
    for (size_t i = 0; i < trials.size(); ++i) {
        const int row = static_cast<int>(i);
        ctlTrials->SetItemText(
            row, 0, QString::fromStdString(GetTrialName(trials[i])), static_cast<DWORD>(row), TrialImage(row));
        // Part minutes are dropped here too: 450 s shows as "7 min :". A duration that is not
        // finite shows as 0.
        const int minutes
            = static_cast<int>(std::isfinite(trials[i].DurationSec) ? trials[i].DurationSec / 60.0f : 0.0f);
        ctlTrials->SetItemText(row, 1, QString::asprintf("%d min :", minutes));
        if (QTreeWidgetItem* item = ctlTrials->topLevelItem(row))
            item->setTextAlignment(1, Qt::AlignHCenter);
    }
    ctlTrials->SelectItem(Protocol().nCurTrial + 1);
    // Called directly so that the buttons and the note match the rebuilt rows whether or not the
    // selection reported a change.
    OnClickRow(ctlTrials->GetSelectedIndex());
}

int CRunProtocolDlg::NoteTrial(int row) const
{
    if (row >= 0 && row < TrialCount())
        return row;
    const int current = Protocol().nCurTrial;
    // With 4 trials, no selection and current 3, the note goes to trial 3. After OnStopSession
    // current is 4, which gives -1 and disables the field.
    return current >= 0 && current < TrialCount() ? current : -1;
}

bool CRunProtocolDlg::Changeable(int row) const
{
    // Trials already run cannot be changed, and neither can the places of the stored trials.
    return row > Protocol().nCurTrial
        && RecordRules::TrialPlaceChangeable(row, TrialCount(), RecordRules::LastStoredTrial(TrialCount(), Stored));
}

void CRunProtocolDlg::OnClickRow(int row)
{
    const bool changeable = Changeable(row);
    ctlInsert->setEnabled(changeable);
    ctlDelete->setEnabled(changeable);
    // The note field writes to the selected trial, without a selection to the trial just run.
    const int trial = NoteTrial(row);
    ctlNote->setEnabled(trial >= 0);
    ctlNote->setText(
        trial >= 0 && theApp.TrialNotes ? QString::fromStdString(theApp.TrialNotes->GetNote(trial)) : QString());
}

void CRunProtocolDlg::OnNoteChanged()
{
    // The trial is noted at typing time and doubles as the mark of unwritten text: while it is -1,
    // OnNoteKillFocus writes nothing, so just passing through the field leaves the note alone.
    nNoteRow = NoteTrial(ctlTrials->GetSelectedIndex());
}

void CRunProtocolDlg::OnNoteKillFocus()
{
    if (nNoteRow < 0)
        return;
    // An emptied text removes the trial's note.
    if (theApp.TrialNotes)
        theApp.TrialNotes->SetNote(nNoteRow, ctlNote->text().toStdString());
    // Keeps done() from writing the same text again after the focus has left.
    nNoteRow = -1;
}

bool CRunProtocolDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ctlNote && event->type() == QEvent::FocusOut)
        OnNoteKillFocus();
    // The event is passed on, not consumed, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end in done(), so a note is written even when a key closes the dialog
// while the field still has the focus.
void CRunProtocolDlg::done(int result)
{
    // A note being written when the dialog ends is kept.
    OnNoteKillFocus();
    QDialog::done(result);
}

// Both Start and Start trial come here. The selected row becomes the current trial, even when it
// lies before the present one or is already stored.
void CRunProtocolDlg::OnStartTrial()
{
    const int row = ctlTrials->GetSelectedIndex();
    if (row < 0) {
        Prompt::Show(kNoSelectedTrialText, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    Protocol().nCurTrial = row;
    accept();
}

void CRunProtocolDlg::OnNext()
{
    // Moves on from the current trial, whatever row is selected.
    ++Protocol().nCurTrial;
    accept();
}

void CRunProtocolDlg::OnPrevious()
{
    // Before the first trial there is nothing to step to, so the dialog stays open.
    if (Protocol().nCurTrial <= 0)
        return;
    --Protocol().nCurTrial;
    accept();
}

void CRunProtocolDlg::OnStopSession()
{
    const int count = TrialCount();
    bool incomplete = false;
    // One trial that is not stored settles the matter, so the search ends there.
    for (int t = 0; t < count && !incomplete; ++t)
        incomplete = !Stored(t);
    // The user is asked either way; missing trials just change the wording.
    const std::string question = incomplete ? kIncompleteTrialsText : std::string(LoadString(IDS_TERMINATE_SESSION));
    if (Prompt::Show(question, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    theApp.bSessionFinished = 1;
    // One past the last index: NoteTrial and RunTrialDuration then find no current trial.
    Protocol().nCurTrial = count;
    accept();
}

void CRunProtocolDlg::OnSummary()
{
    // nCurTrial is left as it is, so the run keeps its place while the summary is asked for.
    bSummaryRequested = 1;
    accept();
}

float CRunProtocolDlg::RunTrialDuration()
{
    // If the current trial holds 7.6 minutes of data, the result is 420 s. With half a minute it
    // is the trial's defined duration, and without a current trial 300 s.
    const int minutes = WholeMinutes(Protocol().nCurTrial);
    if (minutes > 0)
        return static_cast<float>(minutes * 60);
    const int current = Protocol().nCurTrial;
    const std::vector<CTrialDefinition>& trials = Protocol().Trials;
    return current >= 0 && current < static_cast<int>(trials.size()) ? trials[static_cast<size_t>(current)].DurationSec
                                                                     : kStandardTrialSec;
}

bool CRunProtocolDlg::IsNonStandard(const std::vector<CTrialDefinition>& trials)
{
    for (size_t i = 0; i < trials.size(); ++i) {
        if (trials[i].DurationSec < kStandardTrialSec)
            return true;
        // Comparing neighbours is enough: if no pair differs, all durations are equal. 600, 600
        // passes, while 300, 600 does not.
        if (i > 0 && trials[i].DurationSec != trials[i - 1].DurationSec)
            return true;
    }
    return false;
}

void CRunProtocolDlg::CheckDurations()
{
    // This just informs the user; the trials stay as they are.
    if (IsNonStandard(Protocol().Trials))
        Prompt::Show(std::string(LoadString(IDS_NON_STANDARD_TEST)), "", Prompt::Ok, Prompt::Exclamation);
}

void CRunProtocolDlg::AddTrial(int at)
{
    CTrialDefinition trial;
    // The trial dialog works on a local trial, so cancelling it leaves the protocol untouched.
    CTrialPropDlg properties(&trial, CTrialPropDlg::ModeNew, nullptr, this);
    if (properties.DoModal() != Prompt::IdOk)
        return;
    // Replaces any duration set in the trial dialog: trials changed during a run follow the
    // current one.
    trial.DurationSec = RunTrialDuration();
    std::vector<CTrialDefinition>& trials = Protocol().Trials;
    // -1 or an index past the end means appending: with 4 trials, -1 becomes 4.
    at = at < 0 || at > static_cast<int>(trials.size()) ? static_cast<int>(trials.size()) : at;
    // SessionData needs no shift, because Add appends and OnInsert admits just rows behind the
    // last stored trial.
    trials.insert(trials.begin() + at, trial);
    // The notes of the later trials move with them.
    if (theApp.TrialNotes)
        theApp.TrialNotes->InsertTrial(at);
    FillList();
    // As when the dialog opens, Next stays off until the first trial is stored. The other buttons
    // may have been disabled for an empty protocol, which now has a trial.
    ctlNext->setEnabled(Stored(0));
    ctlStart->setEnabled(true);
    ctlStartTrial->setEnabled(true);
    ctlProperties->setEnabled(true);
    theApp.bProtocolEdited = 1;
    CheckDurations();
}

void CRunProtocolDlg::OnAdd()
{
    AddTrial(-1);
}

void CRunProtocolDlg::OnInsert()
{
    const int row = ctlTrials->GetSelectedIndex();
    // Without a selection this works as Add, since AddTrial takes -1 as the end.
    if (row < 0 || Changeable(row))
        AddTrial(row);
}

void CRunProtocolDlg::OnProperties()
{
    const int row = ctlTrials->GetSelectedIndex();
    if (row < 0 || row >= TrialCount())
        return;
    // Edited as a copy and written back on OK, so that Cancel changes nothing.
    CTrialDefinition copy = Protocol().Trials[static_cast<size_t>(row)];
    CTrialPropDlg properties(&copy, CTrialPropDlg::ModeEdit, nullptr, this);
    if (properties.DoModal() == Prompt::IdOk) {
        copy.DurationSec = RunTrialDuration();
        Protocol().Trials[static_cast<size_t>(row)] = copy;
        FillList();
        theApp.bProtocolEdited = 1;
    }
    CheckDurations();
}

void CRunProtocolDlg::OnDelete()
{
    if (Prompt::Show(kDeleteTrialText, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    // The row is read and tested after the question is answered, so the test applies to the row
    // that is erased.
    const int row = ctlTrials->GetSelectedIndex();
    if (!Changeable(row))
        return;
    // The same index must leave the trials, the session data and the notes; otherwise later trials
    // would show another trial's data or note. All three are done before FillList, which reads
    // them by index.
    Protocol().Trials.erase(Protocol().Trials.begin() + row);
    if (theApp.SessionData)
        theApp.SessionData->RemoveTrial(row);
    if (theApp.TrialNotes)
        theApp.TrialNotes->RemoveTrial(row);
    FillList();
    theApp.bProtocolEdited = 1;
}
