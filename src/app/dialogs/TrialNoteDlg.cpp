/*
 * Edits the notes of a session's trials in theApp.TrialNotes, one trial at a time. Typing sets
 * nTypingTrial to the trial the text belongs to; TakeOverNote writes the text to that trial and
 * sets the marker back to -1. ShowNote changes the field's text under bShowing, so that this does
 * not count as typing. OnInitDialog copies the notes to notesBefore for OnCancel to put back, and
 * OnOK saves them unless the summary is of a run.
 */
#include "app/dialogs/TrialNoteDlg.h"

#include "analysis/SessionData.h"
#include "app/dialogs/BuddyLabel.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace {
constexpr const char* kNotSavedText = "The trial notes could not be saved.\n";
} // namespace

CTrialNoteDlg::CTrialNoteDlg(QWidget* parent)
    : CModalDialog(IDD, parent)
{
    setObjectName("TrialNoteDlg");
    setWindowTitle("Edit trial note");
    pTrials = Named(new QComboBox(this), "trial", IDC_NOTE_TRIAL);
    pNote = Named(new QPlainTextEdit(this), "note", IDC_NOTE);
    pNote->setTabChangesFocus(true);
    pNote->setMinimumSize(DialogUnitsToPixels(*this, 200, 70));
    pNote->installEventFilter(this);
    connect(pTrials, &QComboBox::currentIndexChanged, this, &CTrialNoteDlg::ShowNote);
    connect(pNote, &QPlainTextEdit::textChanged, this, [this] {
        // The trial is noted while typing because, when the choice changes, the box already shows
        // the new trial by the time ShowNote runs.
        if (!bShowing)
            nTypingTrial = ChosenTrial();
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(BuddyLabel(this, "&Select trial:", pTrials), 0, 0);
    grid->addWidget(pTrials, 1, 0);
    grid->addWidget(BuddyLabel(this, "&Enter trial note here:", pNote), 2, 0);
    grid->addWidget(pNote, 3, 0);
    grid->addLayout(StandardButtons(true), 0, 1, 4, 1);
}

CTrialNoteDlg::~CTrialNoteDlg()
{
    // The field is still alive here, as child widgets are deleted later in QWidget's destructor.
    // Without the filter, events raised during that teardown stay out of this dialog.
    pNote->removeEventFilter(this);
}

bool CTrialNoteDlg::RunSummary()
{
    return theApp.bSummaryFromRun != 0 || theApp.nSessionRecID == 0;
}

int CTrialNoteDlg::ChosenTrial() const
{
    return pTrials->currentIndex() < 0 ? -1 : pTrials->currentData().toInt();
}

void CTrialNoteDlg::OnInitDialog()
{
    if (CTrialNotes* notes = theApp.TrialNotes.get()) {
        const int client = static_cast<int>(theApp.nClientRecID);
        const int protocol = static_cast<int>(theApp.nProtocolRecID);
        const int session = static_cast<int>(theApp.nSessionRecID);
        // A run's notes are loaded once in the run and then kept: the ones written since
        // are not stored yet.
        if (!RunSummary() || notes->ClientRecID != client || notes->ProtocolRecID != protocol
            || notes->SessionRecID != session)
            notes->Load(client, protocol, session);
        // Copied after any Load, so Cancel goes back to the notes of this session as they were on
        // opening.
        notesBefore = notes->Notes;
    }
    // Filling the box would otherwise emit currentIndexChanged and run ShowNote on a half-filled
    // list, perhaps with a marker left from an earlier opening. ShowNote is called once at the end
    // instead.
    const QSignalBlocker quiet(pTrials);
    pTrials->clear();
    int chosen = -1;
    const int definitions = static_cast<int>(theApp.curProtocol.Trials.size());
    const int slotCount = theApp.SessionData ? theApp.SessionData->GetSize() : 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        int trial = slot;
        if (!theApp.SessionData->TrialIndexAt(trial) || trial >= definitions)
            continue;
        // The trial number travels as item data because skipped slots make rows and trials differ:
        // if trial 1 is left out, trial 2 stands in row 1.
        pTrials->addItem(
            QString::fromStdString(GetTrialName(theApp.curProtocol.Trials[static_cast<size_t>(trial)])), trial);
        if (trial == 0)
            chosen = pTrials->count() - 1;
    }
    // The first entry added becomes current by itself, so -1 has to be set to show no choice when
    // trial 0 is not listed.
    pTrials->setCurrentIndex(chosen);
    nTypingTrial = -1;
    bNotesChanged = FALSE;
    ShowNote();
}

void CTrialNoteDlg::ShowNote()
{
    // The typed text must be stored before the field is overwritten below.
    if (nTypingTrial >= 0)
        TakeOverNote();
    const int trial = ChosenTrial();
    strNote = trial >= 0 && theApp.TrialNotes ? theApp.TrialNotes->GetNote(trial) : std::string();
    bShowing = true;
    pNote->setPlainText(QString::fromStdString(strNote));
    bShowing = false;
}

void CTrialNoteDlg::TakeOverNote()
{
    strNote = pNote->toPlainText().toStdString();
    if (nTypingTrial >= 0 && theApp.TrialNotes) {
        theApp.TrialNotes->SetNote(nTypingTrial, strNote);
        bNotesChanged = TRUE;
    }
    nTypingTrial = -1;
}

void CTrialNoteDlg::OnOK()
{
    TakeOverNote();
    CTrialNotes* notes = theApp.TrialNotes.get();
    if (bNotesChanged && notes && !RunSummary()) {
        std::string reason;
        // A failed save leaves bNotesChanged set and the dialog open, so pressing OK again tries
        // once more.
        if (!notes->Save(static_cast<int>(theApp.nSessionRecID), &reason)) {
            // A refusal the notes' rows said themselves leaves no reason here.
            if (!reason.empty())
                Prompt::Error(kNotSavedText + reason);
            return;
        }
    }
    accept();
}

void CTrialNoteDlg::OnCancel()
{
    // Nothing typed is taken over when the field loses the focus as the dialog goes.
    nTypingTrial = -1;
    // This also undoes notes already taken over when the field lost the focus or another trial was
    // chosen.
    if (CTrialNotes* notes = theApp.TrialNotes.get())
        notes->Notes = notesBefore;
    CModalDialog::OnCancel();
}

bool CTrialNoteDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pNote) {
        if (event->type() == QEvent::FocusOut) {
            TakeOverNote();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
                    pNote->insertPlainText("\n");
                else
                    OnOK();
                // The key is consumed, so the field does not add a line break of its own after
                // either branch.
                return true;
            }
        }
    }
    return CModalDialog::eventFilter(watched, event);
}
