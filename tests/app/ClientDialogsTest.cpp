// The client dialog (184) and the Find Client dialog (190) on a real database.
#include "DialogFixture.h"
#include "app/AppDialogs.h"
#include "app/dialogs/ClientInfoDlg.h"
#include "app/dialogs/FindClientDlg.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

class ClientDialogs : public RecordsFixture {
protected:
    // Client > New with `typing` done in the dialog, then OK: the date of birth as stored,
    // in ISO form.
    std::string BirthdayStored(const std::function<void(QDialog*)>& typing)
    {
        CClientRecord record;
        prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
            QDialog* d = AsDialog(p);
            typing(d);
            Click(d, "ok");
            return ResultOf(d);
        });
        EXPECT_EQ(RunClientDialog(record), Prompt::IdOk);
        EXPECT_TRUE(prompt.Done());
        const QDate stored(record.Birthday.GetYear(), record.Birthday.GetMonth(), record.Birthday.GetDay());
        return stored.toString(Qt::ISODate).toStdString();
    }
};

void Type(QDialog* d, const char* name, const QString& text)
{
    Control<QLineEdit>(d, name)->setText(text);
}

// The dialog on the screen, as the user has it, so that keys and clicks reach it, with an
// alias typed; the date of birth's text field.
QLineEdit* ShownForTyping(QDialog* d)
{
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    Type(d, "alias", "B1");
    return Control<QDateEdit>(d, "birthday")->findChild<QLineEdit*>();
}

// Tab from the last name into the date of birth.
void TabIntoTheBirthday(QDialog* d)
{
    auto* last = Control<QLineEdit>(d, "lastName");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
}

// Real keys to the widget with the focus: Tab for '>', Shift+Tab for '<', else the
// character.
void PressKeys(const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        QWidget* w = QApplication::focusWidget();
        if (!w) {
            ADD_FAILURE() << "no field has the focus for " << k;
            return;
        }
        if (*k == '>')
            QTest::keyClick(w, Qt::Key_Tab);
        else if (*k == '<')
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(w, *k);
    }
}

} // namespace

TEST_F(ClientDialogs, ANewClientIsEnteredAndItsAliasIsRequired)
{
    const struct {
        const char* name;
        int id;
    } controls[] = { { "alias", 1064 }, { "firstName", 1067 }, { "lastName", 1159 }, { "birthday", 1293 },
        { "male", 1139 }, { "female", 1108 }, { "single", 1073 }, { "married", 1144 }, { "divorced", 1145 },
        { "widowed", 1146 }, { "spouseName", 1132 }, { "parentsName", 1151 }, { "street", 1125 }, { "city", 1134 },
        { "state", 1135 }, { "zip", 1075 }, { "homePhone", 1128 }, { "workPhone", 1130 }, { "children", 1147 },
        { "referredBy", 1149 }, { "ok", Prompt::IdOk }, { "cancel", Prompt::IdCancel }, { "help", 57670 } };
    CClientRecord record;
    prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(d->windowTitle(), "Client's Personal Information");
        for (const auto& c : controls) {
            QWidget* w = Control<QWidget>(d, c.name);
            if (w) {
                EXPECT_EQ(w->property("controlId").toInt(), c.id) << c.name;
            }
        }
        EXPECT_TRUE(Control<QRadioButton>(d, "male")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(d, "single")->isChecked());
        EXPECT_EQ(Control<QDateEdit>(d, "birthday")->date(), QDate::currentDate());
        EXPECT_EQ(Control<QLineEdit>(d, "alias")->maxLength(), 20) << "as wide as its column";
        EXPECT_EQ(Control<QLineEdit>(d, "street")->maxLength(), 19);

        Type(d, "lastName", "Adams");
        prompt.Expect("A unique alias name must be specified!", Prompt::IdOk, Prompt::NoIcon);
        Click(d, "ok");
        EXPECT_EQ(ResultOf(d), 0) << "stays open";

        Type(d, "alias", "AA");
        Type(d, "firstName", "Ann");
        Type(d, "city", "Tartu");
        Type(d, "children", "2");
        Type(d, "referredBy", std::string(300, 'r').c_str());
        Control<QRadioButton>(d, "female")->setChecked(true);
        Control<QRadioButton>(d, "widowed")->setChecked(true);
        Control<QDateEdit>(d, "birthday")->setDate(QDate(1970, 4, 12));
        Click(d, "ok");
        return ResultOf(d);
    });
    EXPECT_EQ(RunClientDialog(record), Prompt::IdOk);
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(record.ClientId, "AA");
    EXPECT_EQ(record.LastName, "Adams");
    EXPECT_EQ(record.FirstName, "Ann");
    EXPECT_EQ(record.City, "Tartu");
    EXPECT_EQ(record.NoCnildren, "2");
    EXPECT_EQ(record.ReferredBy.size(), 300u) << "a memo column takes any length";
    EXPECT_EQ(record.Sex, 1);
    EXPECT_EQ(record.Marital, 3);
    EXPECT_EQ(record.Birthday.GetYear(), 1970);
    EXPECT_EQ(record.Birthday.GetMonth(), 4);
    EXPECT_EQ(record.Birthday.GetDay(), 12);
    EXPECT_EQ(record.ClientRecID, 0) << "the caller stores it";
}

// Client > New: the date of birth is typed as a user types a date, in the locale's order
// with the year in four digits: the whole date after Tab, or a click on one part and its
// new value.
TEST_F(ClientDialogs, TheDateOfBirthIsTypedInTheLocalesOrder)
{
    const QLocale before;
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* locale;
        const char* format; // as the field shows the date
        const char* typed;  // after Tab; empty: a click on the year, then "1980"
        QDate date;
    };
    const Case cases[] = {
        { "C", "d MM yyyy", "17 05 1980", QDate(1980, 5, 17) },
        { "en_US", "M/d/yyyy", "5/17/1980", QDate(1980, 5, 17) },
        { "en_US", "M/d/yyyy", "1/5/1925", QDate(1925, 1, 5) },
        { "de_DE", "dd.MM.yyyy", "17.5.1980", QDate(1980, 5, 17) },
        { "sv_SE", "yyyy-MM-dd", "19800517", QDate(1980, 5, 17) },
        { "en_US", "M/d/yyyy", "", QDate(1980, QDate::currentDate().month(), QDate::currentDate().day()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        QLocale::setDefault(QLocale(c.locale));
        const std::string stored = BirthdayStored([&](QDialog* d) {
            QLineEdit* shown = ShownForTyping(d);
            EXPECT_EQ(Control<QDateEdit>(d, "birthday")->displayFormat().toStdString(), c.format);
            EXPECT_TRUE(shown->text().contains(QString::number(thisYear))) << shown->text().toStdString();
            if (*c.typed) {
                TabIntoTheBirthday(d);
                QTest::keyClicks(QApplication::focusWidget(), c.typed);
            } else {
                // The press on the year's second digit, as a user clicks it.
                const int at = shown->text().indexOf(QString::number(thisYear)) + 1;
                int x = 0;
                while (x < shown->width() && shown->cursorPositionAt(QPoint(x, shown->height() / 2)) < at)
                    ++x;
                QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(x + 1, shown->height() / 2));
                QTest::keyClicks(QApplication::focusWidget(), "1980");
            }
        });
        EXPECT_EQ(stored, c.date.toString(Qt::ISODate).toStdString());
    }
    QLocale::setDefault(before);
}

// Client > New: the date of birth typed with real keys, Tab ('>') and Shift+Tab ('<')
// between the parts or in one go, in each locale's order: a part that filled itself and
// moved on does not make the next Tab skip a part, and each part lands where it was typed,
// a day beyond its month in the year the field shows (29 February typed before its leap
// year, 31 April) too. A part left incomplete stays as typed, and OK says that the date is
// not complete until it is; parts that name no day stay as typed, and OK says that the
// date is not valid, the day selected for its correction.
TEST_F(ClientDialogs, EachPartOfTheDateOfBirthLandsWhereItWasTyped)
{
    const QLocale before;
    enum class Said { Nothing, Incomplete, NoSuchDay };
    struct Case {
        const char* locale;
        const char* keys;  // after Tab from the last name
        const char* shown; // the field's text after them (empty: not looked at)
        Said said;         // by OK first, the dialog kept open
        const char* mend;  // typed after it
        QDate date;
    };
    const Case cases[] = {
        { "C", "7>8>1975", "", Said::Nothing, "", QDate(1975, 8, 7) },
        { "C", "17>12>1975", "", Said::Nothing, "", QDate(1975, 12, 17) },
        { "C", "1>8>1975", "", Said::Nothing, "", QDate(1975, 8, 1) },
        { "C", "7 8 1975", "", Said::Nothing, "", QDate(1975, 8, 7) },
        { "C", "1/2/1975", "", Said::Nothing, "", QDate(1975, 2, 1) }, // a separator other than the locale's
        { "C", ">>1975<8<7", "", Said::Nothing, "", QDate(1975, 8, 7) },
        { "en_US", "7>8>1975", "", Said::Nothing, "", QDate(1975, 7, 8) },
        { "en_US", "12>31>1975", "", Said::Nothing, "", QDate(1975, 12, 31) },
        { "en_US", ">>1975<8<7", "", Said::Nothing, "", QDate(1975, 7, 8) },
        { "de_DE", "7>8>1975", "", Said::Nothing, "", QDate(1975, 8, 7) },
        { "de_DE", "7.8.1975", "", Said::Nothing, "", QDate(1975, 8, 7) },
        { "de_DE", ">>1975<8<7", "", Said::Nothing, "", QDate(1975, 8, 7) },
        // The year left at "19": by Tab out of the field, by Shift+Tab to another part, or
        // at OK.
        { "C", "7>8>19>", "", Said::Incomplete, "1975", QDate(1975, 8, 7) },
        { "en_US", "7>>19<8", "", Said::Incomplete, "1975", QDate(1975, 7, 8) },
        { "de_DE", "7>8>19", "", Said::Incomplete, "1975", QDate(1975, 8, 7) },
        // 29 February while the year shown is a common one.
        { "C", "29>2>1976", "29 02 1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "C", "29021976", "29 02 1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "C", "29 2 1976", "29 02 1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "en_US", "2>29>1976", "2/29/1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "en_US", "02291976", "02/29/1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "de_DE", "29>2>1976", "29.02.1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "de_DE", "29021976", "29.02.1976", Said::Nothing, "", QDate(1976, 2, 29) },
        { "de_DE", "29.2.1976", "29.02.1976", Said::Nothing, "", QDate(1976, 2, 29) },
        // No such day.
        { "C", "31>4>1980", "31 04 1980", Said::NoSuchDay, "30", QDate(1980, 4, 30) },
        { "C", "31>2>1975", "31 02 1975", Said::NoSuchDay, "28", QDate(1975, 2, 28) },
        { "C", "29>2>1975", "29 02 1975", Said::NoSuchDay, "1", QDate(1975, 2, 1) },
        { "en_US", "4>31>1980", "4/31/1980", Said::NoSuchDay, "30", QDate(1980, 4, 30) },
        { "de_DE", "31.4.1980", "31.04.1980", Said::NoSuchDay, "30", QDate(1980, 4, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.keys);
        QLocale::setDefault(QLocale(c.locale));
        const std::string stored = BirthdayStored([&](QDialog* d) {
            QLineEdit* shown = ShownForTyping(d);
            TabIntoTheBirthday(d);
            PressKeys(c.keys);
            if (*c.shown) {
                EXPECT_EQ(shown->text().toStdString(), c.shown);
            }
            if (c.said == Said::Nothing)
                return;
            const QString typed = shown->text();
            if (c.said == Said::Incomplete) {
                EXPECT_TRUE(typed.contains("19") && !typed.contains("2026") && !typed.contains("1975"))
                    << typed.toStdString();
                prompt.Expect("The date of birth is not complete.", Prompt::IdOk, Prompt::Stop);
            } else {
                prompt.Expect("The date of birth is not a valid date.", Prompt::IdOk, Prompt::Stop);
            }
            Click(d, "ok");
            EXPECT_EQ(ResultOf(d), 0) << "stays open";
            EXPECT_EQ(shown->text(), typed) << "what was typed is still there";
            EXPECT_EQ(QApplication::focusWidget(), Control<QDateEdit>(d, "birthday"));
            if (c.said == Said::Incomplete)
                EXPECT_EQ(shown->selectedText(), "19") << "the part to complete";
            else
                EXPECT_EQ(Control<QDateEdit>(d, "birthday")->currentSection(), QDateTimeEdit::DaySection);
            PressKeys(c.mend);
        });
        EXPECT_EQ(stored, c.date.toString(Qt::ISODate).toStdString());
    }
    QLocale::setDefault(before);
}

// The calendar dropped down over a date with a part incomplete: closed with Escape it
// leaves what was typed; a day chosen in it (even the field's last whole date) is taken.
TEST_F(ClientDialogs, TheCalendarTakesOnlyADayChosenInIt)
{
    const int year = QDate::currentDate().year();
    const std::string stored = BirthdayStored([&](QDialog* d) {
        QLineEdit* shown = ShownForTyping(d);
        TabIntoTheBirthday(d);
        QTest::keyClicks(QApplication::focusWidget(), "7 8 19");
        auto* birthday = Control<QDateEdit>(d, "birthday");
        const auto dropDown = [&](Qt::Key key) {
            QTest::mouseClick(birthday, Qt::LeftButton, {}, QPoint(birthday->width() - 5, birthday->height() / 2));
            EXPECT_TRUE(Becomes([] { return QApplication::activePopupWidget() != nullptr; }, true));
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_TRUE(Becomes([] { return QApplication::activePopupWidget() == nullptr; }, true));
        };
        const auto text = [shown] { return shown->text(); };
        dropDown(Qt::Key_Escape);
        EXPECT_TRUE(Becomes(text, QString("7 08 19")));
        dropDown(Qt::Key_Return);
        EXPECT_TRUE(Becomes(text, QString("7 08 %1").arg(year)));
    });
    EXPECT_EQ(stored, QDate(year, 8, 7).toString(Qt::ISODate).toStdString());
}

TEST_F(ClientDialogs, AnExistingClientOpensWithItsValuesAndCancelKeepsThem)
{
    CClientRecord stored;
    stored.LastName = "Baker";
    stored.FirstName = "Bob";
    stored.ClientId = "BB";
    stored.Street = "Main 1";
    stored.Sex = 1;
    stored.Marital = 2;
    stored.Birthday = COleDateTime(1980, 1, 2, 0, 0, 0);
    const int id = Db().AddClient(0, &stored);
    CClientRecord record;
    ASSERT_TRUE(Db().GetClient(id, &record));
    const CClientRecord before = record;

    prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(Control<QLineEdit>(d, "lastName")->text(), "Baker");
        EXPECT_EQ(Control<QLineEdit>(d, "street")->text(), "Main 1");
        EXPECT_TRUE(Control<QRadioButton>(d, "female")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(d, "divorced")->isChecked());
        EXPECT_EQ(Control<QDateEdit>(d, "birthday")->date(), QDate(1980, 1, 2));
        Type(d, "lastName", "Changed");
        Type(d, "alias", "");
        Click(d, "cancel");
        return ResultOf(d);
    });
    EXPECT_EQ(RunClientDialog(record), Prompt::IdCancel);
    EXPECT_EQ(record.LastName, before.LastName);
    EXPECT_EQ(record.ClientId, before.ClientId);
    CClientRecord again;
    ASSERT_TRUE(Db().GetClient(id, &again));
    EXPECT_EQ(again.LastName, "Baker") << "Cancel never writes";
}

TEST_F(ClientDialogs, TheAliasIsUniqueRegardlessOfCase)
{
    const int ann = AddClient("Adams", "Ann", "Ace");
    AddClient("Twin", "One", "Dup");
    const int twin2 = AddClient("Twin", "Two", "Dup"); // stored before the rule held

    struct Case {
        const char* what;
        int client;        // 0: new
        const char* typed; // nullptr: alias untouched
        bool accepted;
    };
    const Case cases[] = {
        { "new client, alias taken in other case", 0, "ACE", false },
        { "new client, alias taken", 0, "Ace", false },
        { "new client, free alias", 0, "Bee", true },
        { "existing, alias untouched while another has it", twin2, nullptr, true },
        { "existing, typed and changed back to its own", twin2, "Dup", true },
        { "existing, own alias in other case", ann, "ace", true },
        { "existing, another's alias", ann, "dup", false },
    };
    for (const Case& c : cases) {
        CClientRecord record;
        if (c.client) {
            ASSERT_TRUE(Db().GetClient(c.client, &record));
        }
        prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
            QDialog* d = AsDialog(p);
            if (!c.client)
                Type(d, "lastName", "New");
            if (c.typed) {
                Type(d, "alias", "something else");
                Type(d, "alias", c.typed);
            }
            if (!c.accepted)
                prompt.Expect("Duplicated alias name! Enter unique name", Prompt::IdOk, Prompt::NoIcon);
            Click(d, "ok");
            return ResultOf(d);
        });
        EXPECT_EQ(RunClientDialog(record), c.accepted ? Prompt::IdOk : Prompt::IdCancel) << c.what;
        EXPECT_TRUE(prompt.Done()) << c.what;
    }
}

TEST_F(ClientDialogs, FindListsTheClientsWhoseNamesContainTheParts)
{
    AddClient("Smith", "Zoe");
    AddClient("Smithers", "Adam");
    AddClient("Jones", "Adam");
    CFindClientDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Find Client Record");
    for (const auto& [name, id] : std::initializer_list<std::pair<const char*, int>> {
             { "firstName", 1096 }, { "lastName", 1097 }, { "found", 1033 }, { "search", 1089 }, { "help", 57670 } })
        EXPECT_EQ(Control<QWidget>(&dlg, name)->property("controlId").toInt(), id) << name;
    auto* found = Control<QListWidget>(&dlg, "found");

    Type(&dlg, "lastName", "smith");
    Click(&dlg, "search");
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->item(0)->text(), "Smith, Zoe") << "sorted";
    EXPECT_EQ(found->item(1)->text(), "Smithers, Adam");
    EXPECT_TRUE(found->item(0)->isSelected());

    Type(&dlg, "lastName", "");
    Type(&dlg, "firstName", "adam");
    Click(&dlg, "search");
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->item(0)->text(), "Jones, Adam");

    Type(&dlg, "firstName", "%");
    Click(&dlg, "search");
    EXPECT_EQ(found->count(), 2) << "a search that finds nothing leaves the list";
    EXPECT_EQ(found->item(0)->text(), "Jones, Adam");

    Click(&dlg, "cancel");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(ClientDialogs, TabFollowsTheFieldsAsTheyAreLaidOut)
{
    CClientRecord record;
    prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
        QDialog* d = AsDialog(p);
        // The next widget Tab reaches, inner parts of a compound control skipped.
        auto next = [](QWidget* w) {
            QWidget* n = w->nextInFocusChain();
            while (n != w && (!(n->focusPolicy() & Qt::TabFocus) || n->isAncestorOf(w) || w->isAncestorOf(n)
                                 || (n->parentWidget() && n->parentWidget()->inherits("QAbstractSpinBox"))))
                n = n->nextInFocusChain();
            return n;
        };
        const char* order[] = { "alias", "firstName", "lastName", "birthday" };
        for (size_t i = 0; i + 1 < std::size(order); ++i)
            EXPECT_EQ(next(Control<QWidget>(d, order[i]))->objectName(), order[i + 1]) << order[i];
        const char* address[] = { "spouseName", "parentsName", "street", "city", "state", "zip", "homePhone" };
        for (size_t i = 0; i + 1 < std::size(address); ++i)
            EXPECT_EQ(next(Control<QWidget>(d, address[i]))->objectName(), address[i + 1]) << address[i];
        return 0;
    });
    RunClientDialog(record);
}
