/*
 * Edits a protocol's name, trials, shared trial duration and questionnaire flag in memory, and
 * stores them when OK succeeds. UpdateData moves values between controls and members. When trials
 * are added, deleted or edited, the list is rebuilt from Protocol.Trials, which also works out the
 * duration choice again. trialOrigins runs parallel to the trials and must change with them: from
 * it OnOK learns whether the opened trials kept their indexes, which helps decide between updating
 * the record and adding a new one.
 */
#include "app/dialogs/ProtocolDlg.h"

#include "app/dialogs/JobScope.h"
#include "app/dialogs/RecordRules.h"
#include "app/dialogs/TrialPropDlg.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"
#include "display/MyListCtrl.h"
#include "platform/Prompt.h"
#include "platform/gui/DialogUnits.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

constexpr const char* kDeleteTrialText = "Are you sure to delete selected trial?";
constexpr const char* kRenameText = "You need to change Protocol Name.";
constexpr const char* kNotSavedText = "The protocol could not be saved.";

using namespace RecordRules;

// Another protocol than `protocolId` (0: any) has that name, regardless of case.
bool NameTaken(const std::string& name, int protocolId)
{
    // Without a database no name counts as taken.
    CProtocolRecord same;
    return theApp.Database && theApp.Database->FindProtocolByName(name, &same) && same.ProtocolRecID != protocolId;
}

bool HasSessions(int protocolId)
{
    // Id 0 or a missing database counts as having no sessions, and no query is made.
    if (protocolId == 0 || !theApp.Database)
        return false;
    std::vector<int> clients, sessions;
    theApp.Database->GetProtocolSessions(protocolId, clients, sessions);
    return !sessions.empty();
}

} // namespace

CProtocolDlg::CProtocolDlg(QWidget* parent, int mode, int protocolId)
    : CModalDialog(IDD, parent)
    , nMode(mode)
    , nProtocolId(protocolId)
{
    setObjectName("ProtocolDlg");
    setWindowTitle("Protocol Properties");

    pName = Named(new QLineEdit(this), "name", IDC_NAME);
    pName->setMaxLength(kNameChars);
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(pName);

    auto* durationBox = new QGroupBox("Trial D&uration", this);
    auto* durationGrid = new QGridLayout(durationBox);
    pDuration = new QButtonGroup(this);
    // The array index becomes the button id and thus the value of nDuration, so this order must
    // agree with the duration choices such as DurationOther.
    const struct {
        const char* text;
        const char* name;
        int id;
    } radios[] = { { "5 minutes", "minutes5", IDC_5_MINUTES }, { "10 minutes", "minutes10", IDC_10_MINUTES },
        { "Other", "other", IDC_OTHER } };
    for (int i = 0; i < 3; ++i) {
        auto* radio = Named(new QRadioButton(radios[i].text, durationBox), radios[i].name, radios[i].id);
        pDuration->addButton(radio, i);
        durationGrid->addWidget(radio, i, 0);
    }
    // The minutes field with its spin buttons.
    pMinutes = Named(new QSpinBox(durationBox), "minutes", IDC_MINUTES);
    pMinutes->setProperty("spinId", static_cast<int>(IDC_MINUTES_SPIN));
    // Without tracking, typing 12 does not first report 1 and give that duration to the trials.
    pMinutes->setKeyboardTracking(false);
    // Set before the connections below: a new range can move the value, and OnMinutesChanged would
    // then read pQuestionnaire, which is not made yet.
    pMinutes->setRange(static_cast<int>(kMinMinutes), static_cast<int>(kMaxMinutes));
    durationGrid->addWidget(pMinutes, 2, 1);
    // idClicked comes from the user's clicks only, so the setChecked call in ShowDuration does not
    // reach OnDurationClicked.
    connect(pDuration, &QButtonGroup::idClicked, this, &CProtocolDlg::OnDurationClicked);
    connect(pMinutes, &QSpinBox::valueChanged, this, &CProtocolDlg::OnMinutesChanged);
    // editingFinished also comes when the value is unchanged, so leaving the field applies the
    // minutes shown once more.
    connect(pMinutes, &QSpinBox::editingFinished, this, &CProtocolDlg::OnMinutesChanged);

    pTrials = Named(new CMyListCtrl(this), "trials", IDC_TRIALS);
    pTrials->setColumnCount(2);
    pTrials->setHeaderLabels({ "Trial Name", "Description" });
    pTrials->setSelectionMode(QAbstractItemView::SingleSelection);
    pQuestionnaire = Named(new QCheckBox("Automatically run questionnaire before and after each session", this),
        "questionnaire", IDC_QUESTIONNAIRE);

    auto* trialButtons = new QVBoxLayout;
    trialButtons->addWidget(Button("&Add", "add", IDC_ADD, &CProtocolDlg::OnAdd));
    pInsert = Button("&Insert", "insert", IDC_INSERT, &CProtocolDlg::OnInsert);
    trialButtons->addWidget(pInsert);
    pDelete = Button("&Delete", "delete", IDC_DELETE, &CProtocolDlg::OnDelete);
    trialButtons->addWidget(pDelete);
    pProperties = Button("&Properties", "properties", IDC_PROPERTIES, &CProtocolDlg::OnProperties);
    trialButtons->addWidget(pProperties);
    // Connected after the three buttons exist, because the slot enables and disables them.
    connect(pTrials, &QTreeWidget::itemSelectionChanged, this, &CProtocolDlg::UpdateTrialButtons);
    trialButtons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(pName, 0, 1);
    grid->addWidget(durationBox, 1, 0, 1, 2);
    grid->addWidget(pTrials, 2, 0, 1, 2);
    grid->addLayout(trialButtons, 2, 2);
    grid->addWidget(pQuestionnaire, 3, 0, 1, 2);
    grid->addLayout(StandardButtons(true), 0, 2, 2, 1);
    // The trial list is the room that the dialog is sized around.
    pTrials->setMinimumSize(DialogUnitsToPixels(*this, 210, 100));
}

CProtocolDlg::~CProtocolDlg() = default;

float CProtocolDlg::ChosenDuration() const
{
    return DurationOfChoice(nDuration, nMinutes);
}

void CProtocolDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (bSaveAndValidate) {
        strName = pName->text().toStdString();
        bQuestionnaire = pQuestionnaire->isChecked() ? TRUE : FALSE;
        // checkedId is -1 while no radio button is checked; that is taken as "Other".
        nDuration = pDuration->checkedId() < 0 ? DurationOther : pDuration->checkedId();
        // A negative value would wrap to a huge number in the cast, so it is raised to 0 first.
        nMinutes = static_cast<unsigned>(std::max(pMinutes->value(), 0));
        return;
    }
    pName->setText(QString::fromStdString(strName));
    pQuestionnaire->setChecked(bQuestionnaire != FALSE);
    ShowDuration();
}

void CProtocolDlg::ShowDuration()
{
    // An nDuration without a button gives null here, and the radio buttons stay as they are.
    if (QAbstractButton* radio = pDuration->button(nDuration))
        radio->setChecked(true);
    // Unblocked, the calls below could trigger OnMinutesChanged, which reads the controls back and
    // may overwrite the trials' durations merely because they were shown.
    const QSignalBlocker quiet(pMinutes);
    // A stored duration outside the spin's range still shows as it is.
    const int minutes = static_cast<int>(std::min(nMinutes, 100000u));
    // The range goes before the value, because setValue limits to the range in force. Minutes are
    // capped at 100000, so 250000 shows as 100000. A later call with ordinary minutes brings the
    // usual bounds back.
    pMinutes->setRange(
        std::min(minutes, static_cast<int>(kMinMinutes)), std::max(minutes, static_cast<int>(kMaxMinutes)));
    pMinutes->setValue(minutes);
}

void CProtocolDlg::OnInitDialog()
{
    if (nMode == ModeEdit && theApp.Database)
        theApp.Database->GetProtocol(nProtocolId, &Protocol);
    strName = Protocol.Name;
    bQuestionnaire = Protocol.Questionary ? TRUE : FALSE;
    // Each opened trial is marked with its own index, so three trials give 0, 1, 2; trials added
    // later get -1.
    trialOrigins.clear();
    for (size_t i = 0; i < Protocol.Trials.size(); ++i)
        trialOrigins.push_back(static_cast<int>(i));
    // Needed besides the origins: after deleting the last of three trials they read 0, 1, which
    // alone looks like an untouched list of two.
    nOpenedCount = Protocol.Trials.size();
    pMinutes->setEnabled(false);
    // Works out nDuration from the trials, which UpdateData(FALSE) then shows along with the name
    // and the flag.
    RefreshTrialList();
    UpdateData(FALSE);
    // Kept as it was on opening, for OnOK to compare after the trials may have been changed; 0
    // stands for no trials.
    nOpenedFirstSeconds = Protocol.Trials.empty() ? 0 : WholeSeconds(Protocol.Trials.front().DurationSec);
    pTrials->SelectItem(0);
    pName->setFocus();
}

void CProtocolDlg::FitColumns()
{
    // Before the dialog is shown the list has not been laid out yet: it will have at
    // least its minimum width.
    const int frame = 2 * pTrials->frameWidth();
    // The widest of the three counts, and never less than 200. A result of 300 gives each column
    // 150, or more where its header needs it.
    const int width = std::max({ pTrials->viewport()->width(), pTrials->minimumWidth() - frame, 200 });
    QHeaderView* header = pTrials->header();
    for (int column = 0; column < 2; ++column)
        pTrials->setColumnWidth(column, std::max(width / 2, header->sectionSizeHint(column)));
}

void CProtocolDlg::showEvent(QShowEvent* event)
{
    // The base class goes first; the columns are then fitted again, now that the list is being
    // shown.
    CModalDialog::showEvent(event);
    FitColumns();
}

void CProtocolDlg::RefreshTrialList()
{
    // Clearing also drops the selection, so a caller that wants a row selected afterwards has to
    // select it again, as OnProperties does.
    pTrials->clear();
    FitColumns();
    for (size_t i = 0; i < Protocol.Trials.size(); ++i) {
        const CTrialDefinition& t = Protocol.Trials[i];
        const int row = pTrials->SetItemText(
            static_cast<int>(i), 0, QString::fromStdString(GetTrialName(t)), static_cast<DWORD>(i));
        pTrials->SetItemText(row, 1, QString::fromStdString(GetTrialDescription(t)));
    }
    nDuration = DurationChoiceOf(Protocol.Trials, nMinutes);
    ShowDuration();
    // The minutes can be edited only while the choice is "Other"; otherwise the field just shows a
    // value.
    pMinutes->setEnabled(nDuration == DurationOther);
    UpdateTrialButtons();
}

// Asked when the buttons are updated and again when Insert or Delete runs, so both places follow
// one rule.
bool CProtocolDlg::PlaceChangeable(int row) const
{
    return TrialPlaceChangeable(row, static_cast<int>(Protocol.Trials.size()), nLastStoredTrial);
}

void CProtocolDlg::UpdateTrialButtons()
{
    const bool rows = !Protocol.Trials.empty();
    const int row = SelectedTrial();
    // Insert stays enabled without a selection, since OnInsert then appends.
    pInsert->setEnabled(row < 0 || PlaceChangeable(row));
    pDelete->setEnabled(rows && (row < 0 || PlaceChangeable(row)));
    pProperties->setEnabled(rows);
}

void CProtocolDlg::ApplyDuration()
{
    // There is one duration for the whole protocol: the choice goes to all trials, including those
    // that had another.
    SetEveryDuration(Protocol.Trials, ChosenDuration());
    pMinutes->setEnabled(nDuration == DurationOther);
}

void CProtocolDlg::OnDurationClicked(int)
{
    // The choice a new trial takes is always the one shown.
    UpdateData(TRUE);
    ApplyDuration();
}

void CProtocolDlg::OnMinutesChanged()
{
    UpdateData(TRUE);
    // With a fixed choice the minutes are read but the trials stay as they are.
    if (nDuration == DurationOther)
        ApplyDuration();
}

int CProtocolDlg::SelectedTrial() const
{
    const int row = pTrials->GetSelectedIndex();
    // Gives -1 for no selection and for a row beyond the trials, so a result of 0 or more is a
    // valid index into Protocol.Trials.
    return row >= 0 && static_cast<size_t>(row) < Protocol.Trials.size() ? row : -1;
}

bool CProtocolDlg::AddTrial(size_t at)
{
    CTrialDefinition trial;
    CTrialPropDlg dlg(&trial, CTrialPropDlg::ModeNew, this, this);
    // The trial is still a local object, so cancelling leaves the protocol untouched.
    if (dlg.DoModal() != Prompt::IdOk)
        return false;
    // A place past the end becomes an append.
    at = std::min(at, Protocol.Trials.size());
    Protocol.Trials.insert(Protocol.Trials.begin() + static_cast<std::ptrdiff_t>(at), trial);
    // Keeps the origins parallel to the trials. Inserting at 1 into 0, 1, 2 gives 0, -1, 1, 2,
    // which shows that two opened trials have moved.
    trialOrigins.insert(trialOrigins.begin() + static_cast<std::ptrdiff_t>(at), -1);
    RefreshTrialList();
    return true;
}

void CProtocolDlg::OnAdd()
{
    if (!AddTrial(Protocol.Trials.size()))
        return;
    // The rebuilt list has just set the duration controls. They are read back and applied to all
    // trials, so the added one gets the same duration as the others.
    UpdateData(TRUE);
    ApplyDuration();
}

void CProtocolDlg::OnInsert()
{
    const int row = SelectedTrial();
    // The new trial takes the selected row's place and pushes that row down; without a selection
    // it goes to the end.
    if (row < 0 || PlaceChangeable(row))
        AddTrial(row < 0 ? Protocol.Trials.size() : static_cast<size_t>(row));
}

void CProtocolDlg::OnProperties()
{
    const int row = SelectedTrial();
    if (row < 0)
        return;
    // The properties dialog works on a copy, so the trial changes only on OK. Its index does not
    // move, so the origins stay as they are.
    CTrialDefinition copy = Protocol.Trials[static_cast<size_t>(row)];
    CTrialPropDlg dlg(&copy, CTrialPropDlg::ModeEdit, this, this);
    if (dlg.DoModal() != Prompt::IdOk)
        return;
    Protocol.Trials[static_cast<size_t>(row)] = copy;
    RefreshTrialList();
    // The rebuild lost the selection; the edited row gets it back.
    pTrials->SelectItem(row);
}

void CProtocolDlg::OnDelete()
{
    if (Prompt::Show(kDeleteTrialText, "", Prompt::YesNo, Prompt::Question) != Prompt::IdYes)
        return;
    const int row = SelectedTrial();
    if (!PlaceChangeable(row))
        return;
    Protocol.Trials.erase(Protocol.Trials.begin() + row);
    // Must go with the trial. Deleting row 1 of 0, 1, 2 leaves 0, 2, which shows that the opened
    // trial 2 now sits at index 1.
    trialOrigins.erase(trialOrigins.begin() + row);
    RefreshTrialList();
}

void CProtocolDlg::OnOK()
{
    UpdateData(TRUE);
    // While a job is in hand nothing is read or written: the job is named.
    std::string refusal;
    if (CJobScope::RefusesWrite(&refusal)) {
        Prompt::Show(kNotSavedText + ("\n\n" + refusal), "", Prompt::Ok, Prompt::Stop);
        return;
    }
    const bool kept = TrialIndexesKept(trialOrigins, nOpenedCount);
    // Only a moved trial index needs to know whether sessions refer to the trials.
    const bool hasSessions = !kept && HasSessions(nProtocolId);
    if (MustSaveAsNew(nOpenedFirstSeconds, Protocol.Trials, hasSessions, kept)) {
        const int answer = Prompt::Show(
            std::string(LoadString(IDS_PROTOCOL_SAVED_AS_NEW)), "", Prompt::OkCancel, Prompt::Exclamation);
        // The name is looked up only after OK was answered. Id 0 makes this protocol's own name
        // count as taken too, because the opened record stays and the new one needs a different
        // name.
        const bool exists = answer == Prompt::IdOk && NameTaken(strName, 0);
        switch (SaveAsNewAnswer(answer, exists)) {
        case SaveAsNewStep::StayOpen:
            return;
        case SaveAsNewStep::RenameFirst:
            Prompt::Show(kRenameText, "", Prompt::Ok, Prompt::Stop);
            return;
        case SaveAsNewStep::StoreAsNew:
            // Makes the store below add a record and leave the opened one as it is.
            nMode = ModeNew;
            break;
        }
    }
    Protocol.Name = strName;
    Protocol.ProtocolRecID = nProtocolId;
    Protocol.Questionary = bQuestionnaire ? 1 : 0;
    // Stays FALSE without a database, so that case also ends in the message below with the dialog
    // still open.
    BOOL stored = FALSE;
    std::string gone;
    if (theApp.Database)
        stored = nMode == ModeNew ? theApp.Database->AddProtocol(&Protocol)
                                  : theApp.Database->UpdateProtocol(nProtocolId, &Protocol, &gone);
    if (!stored) {
        // The engine has said why, or the protocol is gone; nothing entered is lost.
        Prompt::Show(gone.empty() ? std::string(kNotSavedText) : kNotSavedText + ("\n\n" + gone), "", Prompt::Ok,
            Prompt::Stop);
        return;
    }
    // Reached only after a successful store; every earlier return keeps the dialog and its
    // entries.
    accept();
}
