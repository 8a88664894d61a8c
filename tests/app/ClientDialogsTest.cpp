// The client dialog (184) and the Find Client dialog (190) on a real database.
#include "DialogFixture.h"
#include "app/AppDialogs.h"
#include "app/dialogs/ClientInfoDlg.h"
#include "app/dialogs/FindClientDlg.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

class ClientDialogs : public RecordsFixture { };

void Type(QDialog* d, const char* name, const QString& text)
{
    Control<QLineEdit>(d, name)->setText(text);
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
        CClientRecord record;
        prompt.ExpectDialog(IDD_CLIENT_INFO, [&](void* p) {
            QDialog* d = AsDialog(p);
            // On the screen, as the user has it, so that keys and clicks reach it.
            d->show();
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            auto* birthday = Control<QDateEdit>(d, "birthday");
            auto* shown = birthday->findChild<QLineEdit*>();
            EXPECT_EQ(birthday->displayFormat().toStdString(), c.format);
            EXPECT_TRUE(shown->text().contains(QString::number(thisYear))) << shown->text().toStdString();
            Type(d, "alias", "B1");
            if (*c.typed) {
                auto* last = Control<QLineEdit>(d, "lastName");
                last->setFocus();
                QTest::keyClick(last, Qt::Key_Tab);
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
            Click(d, "ok");
            return ResultOf(d);
        });
        EXPECT_EQ(RunClientDialog(record), Prompt::IdOk);
        EXPECT_TRUE(prompt.Done());
        const QDate stored(record.Birthday.GetYear(), record.Birthday.GetMonth(), record.Birthday.GetDay());
        EXPECT_EQ(stored.toString(Qt::ISODate).toStdString(), c.date.toString(Qt::ISODate).toStdString());
    }
    QLocale::setDefault(before);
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
