/*
 * Edits one client record through a working copy, Entry, that stands between the controls and the
 * caller's record. Opening the dialog fills Entry from an existing record and then the controls
 * from Entry; OK takes the way back, checks the date and the alias, has the store write the result
 * and only then changes the caller's record. The text fields are driven by one table, whose order
 * the vector of edits and the index enum share, so the three must change together.
 */
#include "app/dialogs/ClientInfoDlg.h"

#include "app/dialogs/JobScope.h"
#include "app/dialogs/RecordRules.h"
#include "platform/Prompt.h"
#include "platform/gui/DatePicker.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr const char* kAliasMissingText = "A unique alias name must be specified!";
constexpr const char* kAliasTakenText = "Duplicated alias name! Enter unique name";
constexpr const char* kBirthdayIncompleteText = "The date of birth is not complete.";
constexpr const char* kBirthdayNoSuchDayText = "The date of birth is not a valid date.";
constexpr const char* kNotSavedText = "The client record could not be saved.";

// The Text(20) columns keep 20 characters, Street 19; the memo columns any number.
constexpr int kTextWidth = 20;
constexpr int kStreetWidth = 19;
// This is also QLineEdit's own default maximum, so the dialog does not narrow the memo texts any
// further.
constexpr int kMemoWidth = 32767;

// One row of the text table. The pointer to member lets the same loop read or write the field in
// any record, so loading, saving and copying need no code per field.
struct TextControl {
    std::string CClientRecord::*field;
    int id;
    const char* name;
    const char* label;
    int width;
};

// The thirteen texts, in the record's order.
const TextControl kTexts[] = {
    { &CClientRecord::City, IDC_CITY, "city", "&City:", kTextWidth },
    { &CClientRecord::ClientId, IDC_ALIAS, "alias", "&Alias name:", kTextWidth },
    { &CClientRecord::FirstName, IDC_FIRST_NAME, "firstName", "&First name:", kTextWidth },
    { &CClientRecord::HomePhone, IDC_HOME_PHONE, "homePhone", "&Home phone:", kTextWidth },
    { &CClientRecord::LastName, IDC_LAST_NAME, "lastName", "&Last name:", kTextWidth },
    { &CClientRecord::NoCnildren, IDC_CHILDREN, "children", "N&umber of children:", kTextWidth },
    { &CClientRecord::ParentsName, IDC_PARENTS, "parentsName", "&Parent's name:", kMemoWidth },
    { &CClientRecord::ReferredBy, IDC_REFERRED_BY, "referredBy", "&Referred by:", kMemoWidth },
    { &CClientRecord::SpouseName, IDC_SPOUSE, "spouseName", "Sp&ouse's name:", kMemoWidth },
    { &CClientRecord::State, IDC_STATE, "state", "S&tate/Province:", kTextWidth },
    { &CClientRecord::Street, IDC_STREET, "street", "&Street:", kStreetWidth },
    { &CClientRecord::WorkPhone, IDC_WORK_PHONE, "workPhone", "&Work phone:", kTextWidth },
    { &CClientRecord::Zip, IDC_ZIP, "zip", "&Zip code:", kTextWidth },
};
constexpr size_t kTextCount = std::size(kTexts);
// Positions in kTexts, and so in the vector of edits: City is 0 and Zip is 12. A row added to or
// moved in the table needs the same change here, or edits[Alias] and the labels would pick another
// field.
enum TextIndex {
    City,
    Alias,
    FirstName,
    HomePhone,
    LastName,
    Children,
    Parents,
    ReferredBy,
    Spouse,
    State,
    Street,
    WorkPhone,
    Zip
};

// The button ids in the group are the positions in `radios`, counted from 0, and these numbers are
// what the record keeps: Male 0, Female 1; Single 0 to Widowed 3. Reordering the buttons would
// change the meaning of stored records. `names` must have an entry for each radio, as it is
// stepped through without a check.
QButtonGroup* RadioGroup(QWidget* dialog, QGroupBox* box, std::initializer_list<std::pair<const char*, int>> radios,
    std::initializer_list<const char*> names)
{
    auto* group = new QButtonGroup(dialog);
    auto* layout = new QVBoxLayout(box);
    int index = 0;
    auto name = names.begin();
    for (const auto& [text, id] : radios) {
        auto* radio = Named(new QRadioButton(text, box), *name++, id);
        group->addButton(radio, index++);
        layout->addWidget(radio);
    }
    return group;
}

// An invalid date becomes a null QDate, which the caller tests with isValid().
QDate ToQDate(const COleDateTime& date)
{
    return date.IsValid() ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()) : QDate();
}

} // namespace

CClientInfoDlg::CClientInfoDlg(RecordRules::AliasLookup aliasOwners, RecordRules::ClientStore store, QWidget* parent)
    : CModalDialog(IDD, parent)
    , AliasOwners(std::move(aliasOwners))
    , Store(std::move(store))
{
    setObjectName("ClientInfoDlg");
    setWindowTitle("Client's Personal Information");
    // The starting date for a new client; OnInitDialog replaces it when an existing record is
    // edited.
    Entry.Birthday = COleDateTime::GetCurrentTime();

    for (const TextControl& t : kTexts) {
        auto* edit = Named(new QLineEdit(this), t.name, t.id);
        edit->setMaxLength(t.width);
        edits.push_back(edit);
    }
    // textChanged also fires when the program sets the text, not only when the user types, so
    // OnInitDialog clears the flag after filling the controls.
    connect(edits[Alias], &QLineEdit::textChanged, this, [this] { bAliasEdited = TRUE; });
    auto label = [this](TextIndex i) {
        auto* l = new QLabel(kTexts[i].label, this);
        l->setBuddy(edits[i]);
        return l;
    };

    pBirthday = Named(new CDatePicker(this), "birthday", IDC_BIRTHDAY);
    auto* birthdayLabel = new QLabel("Date of &birth:", this);
    birthdayLabel->setBuddy(pBirthday);

    auto* sexBox = new QGroupBox("Se&x", this);
    pSex = RadioGroup(this, sexBox, { { "Male", IDC_MALE }, { "Female", IDC_FEMALE } }, { "male", "female" });
    auto* maritalBox = new QGroupBox("&Marital Status", this);
    pMarital = RadioGroup(this, maritalBox,
        { { "Single", IDC_SINGLE }, { "Married", IDC_MARRIED }, { "Divorced", IDC_DIVORCED },
            { "Widowed", IDC_WIDOWED } },
        { "single", "married", "divorced", "widowed" });

    auto* addressBox = new QGroupBox("Home Address", this);
    auto* address = new QGridLayout(addressBox);
    int row = 0;
    for (TextIndex i : { Street, City, State, Zip }) {
        address->addWidget(label(i), row, 0);
        address->addWidget(edits[i], row++, 1);
    }

    auto* grid = new QGridLayout(this);
    row = 0;
    for (TextIndex i : { Alias, FirstName, LastName }) {
        grid->addWidget(label(i), row, 0);
        grid->addWidget(edits[i], row++, 1);
    }
    grid->addWidget(birthdayLabel, row, 0);
    grid->addWidget(pBirthday, row++, 1);
    grid->addWidget(sexBox, row, 0);
    grid->addWidget(maritalBox, row++, 1);
    for (TextIndex i : { Spouse, Parents }) {
        grid->addWidget(label(i), row, 0);
        grid->addWidget(edits[i], row++, 1);
    }
    // The address box covers rows 0 to 4 of the two right columns, so the fields below it start at
    // row 5.
    grid->addWidget(addressBox, 0, 2, 5, 2);
    int right = 5;
    for (TextIndex i : { HomePhone, WorkPhone, Children, ReferredBy }) {
        grid->addWidget(label(i), right, 2);
        grid->addWidget(edits[i], right++, 3);
    }
    // The buttons go below the longer column: the left one ends with row at 7, the right one with
    // right at 9, so they take row 9 across all four columns.
    grid->addLayout(StandardButtons(false), std::max(row, right), 0, 1, 4);

    // Tab moves through the fields as they are laid out: the left column, then the
    // address and the right column.
    std::vector<QWidget*> order;
    for (TextIndex i : { Alias, FirstName, LastName })
        order.push_back(edits[i]);
    order.push_back(pBirthday);
    order.push_back(pSex->buttons().front());
    order.push_back(pMarital->buttons().front());
    for (TextIndex i : { Spouse, Parents, Street, City, State, Zip, HomePhone, WorkPhone, Children, ReferredBy })
        order.push_back(edits[i]);
    // Each call links just two widgets, so the chain is built pair by pair from the front.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

CClientInfoDlg::~CClientInfoDlg() = default;

// Serves both directions: from the record into Entry when the dialog opens, and from Entry into a
// copy of the record at OK. ClientRecID is left alone, so the target keeps its identity.
void CClientInfoDlg::CopyPersonalData(const CClientRecord& from, CClientRecord& to)
{
    to.Birthday = from.Birthday;
    for (const TextControl& t : kTexts)
        to.*t.field = from.*t.field;
    to.Marital = from.Marital;
    to.Sex = from.Sex;
}

void CClientInfoDlg::UpdateData(BOOL bSaveAndValidate)
{
    if (bSaveAndValidate) {
        for (size_t i = 0; i < kTextCount; ++i)
            Entry.*kTexts[i].field = edits[i]->text().toStdString();
        // A date with a part left incomplete is not read (OK refuses it).
        const QDate d = pBirthday->TypedDate();
        // The picker gives only a day, so the time of day is carried over from the old value: 12
        // May 1970 08:30 changed to the 13th becomes 13 May 1970 08:30. An invalid old value gives
        // midnight.
        const COleDateTime kept = Entry.Birthday;
        if (d.isValid())
            Entry.Birthday = COleDateTime(d.year(), d.month(), d.day(), kept.IsValid() ? kept.GetHour() : 0,
                kept.IsValid() ? kept.GetMinute() : 0, kept.IsValid() ? kept.GetSecond() : 0);
        // checkedId() is -1 when no button of the group is checked, and that value then goes into
        // the entry.
        Entry.Sex = pSex->checkedId();
        Entry.Marital = pMarital->checkedId();
        return;
    }
    for (size_t i = 0; i < kTextCount; ++i)
        edits[i]->setText(QString::fromStdString(Entry.*kTexts[i].field));
    const QDate d = ToQDate(Entry.Birthday);
    // An entry without a valid birthday shows today's date.
    pBirthday->setDate(d.isValid() ? d : QDate::currentDate());
    // button() returns null for a number that is no position in the group, such as 4 for the
    // marital status; the radios then stay as they are.
    if (QAbstractButton* b = pSex->button(Entry.Sex))
        b->setChecked(true);
    if (QAbstractButton* b = pMarital->button(Entry.Marital))
        b->setChecked(true);
}

// Without a record, or with key 0, the controls show Entry as it stands and nothing is taken from
// the record.
void CClientInfoDlg::OnInitDialog()
{
    if (pRecord && pRecord->ClientRecID != 0)
        CopyPersonalData(*pRecord, Entry);
    UpdateData(FALSE);
    // Filling the controls has just set the flag through textChanged; it must be cleared here so
    // that it reports only later changes of the alias.
    bAliasEdited = FALSE;
    edits[Alias]->setFocus();
}

// Each check that fails shows its message and returns with the dialog still open. Entry has by
// then taken the controls' values, but the caller's record is untouched until the end.
void CClientInfoDlg::OnOK()
{
    UpdateData(TRUE);
    // A day its month has not (31 April) is said and left as typed, for the user to mend.
    if (pBirthday->TypedNoSuchDay()) {
        Prompt::Show(kBirthdayNoSuchDayText, "", Prompt::Ok, Prompt::Stop);
        pBirthday->setFocus(Qt::OtherFocusReason);
        pBirthday->setSelectedSection(QDateTimeEdit::DaySection);
        return;
    }
    if (!pBirthday->TypedDate().isValid()) {
        Prompt::Show(kBirthdayIncompleteText, "", Prompt::Ok, Prompt::Stop);
        pBirthday->setFocus(Qt::OtherFocusReason);
        pBirthday->SelectIncompletePart();
        return;
    }
    // While a job is in hand nothing is read or written: the job is named.
    std::string refusal;
    if (CJobScope::RefusesWrite(&refusal)) {
        Prompt::Show(kNotSavedText + ("\n\n" + refusal), "", Prompt::Ok, Prompt::Stop);
        return;
    }
    // The alias and key the client already has go into the check along with the entered alias; for
    // a new client without a record they are empty and 0.
    const std::string stored = pRecord ? pRecord->ClientId : std::string();
    const int id = pRecord ? pRecord->ClientRecID : 0;
    // Stands in when the caller gave no lookup, since calling an empty std::function throws. It
    // finds no owner for any alias.
    const RecordRules::AliasLookup none = [](const std::string&) { return std::vector<int>(); };
    switch (RecordRules::CheckAlias(Entry.ClientId, bAliasEdited != FALSE, stored, id, AliasOwners ? AliasOwners : none)) {
    case RecordRules::AliasVerdict::Missing:
        Prompt::Show(kAliasMissingText, "", Prompt::Ok);
        return;
    case RecordRules::AliasVerdict::Duplicate:
        Prompt::Show(kAliasTakenText, "", Prompt::Ok);
        return;
    case RecordRules::AliasVerdict::Accept:
        break;
    }
    // Starts from the whole record, so the key and whatever the dialog does not show reach the
    // store unchanged.
    CClientRecord entered = pRecord ? *pRecord : CClientRecord {};
    CopyPersonalData(Entry, entered);
    if (Store && !Store(entered, &refusal)) {
        // The engine has said why, or the client is gone; what was entered stays for another
        // try or Cancel.
        Prompt::Show(refusal.empty() ? std::string(kNotSavedText) : kNotSavedText + ("\n\n" + refusal), "",
            Prompt::Ok, Prompt::Stop);
        return;
    }
    // Done only after the store has succeeded or when there is none, so Cancel after a failed
    // write leaves the caller's record as it was.
    if (pRecord)
        *pRecord = entered;
    accept();
}
