// Every modal dialog of the records, the options and the run as the program shows it:
// its picture (saved to the screenshots folder), sized to its content and not resizable,
// no empty strip below its buttons, every button and choice wide enough for its text; and
// the longest text each edit of the records and Options dialogs takes.
#include "DialogFixture.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/ClientInfoDlg.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "app/dialogs/EditHRDataDlg.h"
#include "app/dialogs/ElectrodeOffDlg.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/FindClientDlg.h"
#include "app/dialogs/GetDataDlg.h"
#include "app/dialogs/ImportAsciiDlg.h"
#include "app/dialogs/MoveSessionDlg.h"
#include "app/dialogs/OptionsDlg.h"
#include "app/dialogs/ProtocolDlg.h"
#include "app/dialogs/ProtocolTrialDlg.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveEditedDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "app/dialogs/SelectProtocolDlg.h"
#include "app/dialogs/SignalSettingsDlg.h"
#include "app/dialogs/TrialPropDlg.h"
#include "app/dialogs/ViewSessionDlg.h"
#include "database/TrialDefinition.h"
#include "res/ResourceIds.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <functional>
#include <memory>

namespace {

class DialogLayout : public RecordsFixture {
protected:
    DialogLayout()
    {
        const int client = AddClient("Adams", "Ann", "AA");
        const int protocol = AddProtocol("Rest", { 300, 300 });
        AddSession(client, protocol, COleDateTime(2026, 12, 18, 14, 23, 8));
        Select(client, protocol);
    }
};

std::vector<int> NoAliases(const std::string&)
{
    return {};
}

QString Shown(QString text)
{
    return text.remove(QRegularExpression("&(?!&)"));
}

// The lowest edge of the dialog's visible controls, in its own coordinates.
int ContentBottom(const QDialog& d)
{
    int bottom = 0;
    for (const QWidget* w : d.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&d) || w->isWindow())
            continue;
        bottom = std::max(bottom, w->mapTo(&d, QPoint(0, w->height())).y());
    }
    return bottom;
}

// Shows the dialog, keeps its picture and checks its size and its texts.
void CheckShown(QDialog* d, const std::string& name)
{
    d->show();
    QApplication::processEvents();
    const std::string folder = BinPath("../screenshots");
    QDir().mkpath(QString::fromStdString(folder));
    EXPECT_TRUE(d->grab().save(QString::fromStdString(folder + "/dialog_" + name + ".png"))) << name;

    EXPECT_EQ(d->minimumSize(), d->maximumSize()) << name << ": a dialog the window manager cannot resize";
    EXPECT_EQ(d->size(), d->minimumSize()) << name;
    ASSERT_NE(d->layout(), nullptr) << name;
    const int below = d->height() - ContentBottom(*d);
    EXPECT_LE(below, d->layout()->contentsMargins().bottom()) << name << ": empty space below the buttons";

    for (const QPushButton* b : d->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(d))
            continue;
        const QFontMetrics fm(b->font());
        EXPECT_LE(fm.horizontalAdvance(Shown(b->text())) + 2 * fm.averageCharWidth(), b->width())
            << name << ": button \"" << b->text().toStdString() << "\"";
    }
    for (const QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
        if (b->isVisibleTo(d) && !qobject_cast<const QPushButton*>(b)) {
            EXPECT_LE(b->sizeHint().width(), b->width()) << name << ": \"" << b->text().toStdString() << "\"";
        }
    }
    for (const QLabel* l : d->findChildren<QLabel*>()) {
        if (l->isVisibleTo(d) && !l->wordWrap()) {
            EXPECT_LE(l->sizeHint().width(), l->width()) << name << ": label \"" << l->text().toStdString() << "\"";
        }
    }
    d->hide();
}

// Runs the dialog as the program does, checking it while it is up.
void RunChecked(ScriptedPrompt& prompt, CModalDialog& dlg, const std::string& name)
{
    prompt.ExpectDialog(static_cast<int>(dlg.GetDialogId()), [name](void* p) {
        CheckShown(AsDialog(p), name);
        AsDialog(p)->reject();
        return ResultOf(AsDialog(p));
    });
    dlg.DoModal();
    EXPECT_TRUE(prompt.Done()) << name;
}

} // namespace

TEST_F(DialogLayout, EveryDialogIsSizedToItsContentAndShowsItsTextsWhole)
{
    theApp.nAccessLevel = 2; // every control of the Options dialog enabled
    CProtocolDlg protocol(nullptr, 2, theApp.curProtocol.ProtocolRecID);
    CTrialDefinition trial;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CModalDialog>()> make;
    };
    const Case cases[] = {
        { "client_info", [] { return std::make_unique<CClientInfoDlg>(NoAliases); } },
        { "find_client", [] { return std::make_unique<CFindClientDlg>(); } },
        { "protocol", [] { return std::make_unique<CProtocolDlg>(nullptr, 1, 0); } },
        { "trial_properties", [&] { return std::make_unique<CTrialPropDlg>(&trial, 1, &protocol); } },
        { "view_session", [] { return std::make_unique<CViewSessionDlg>(); } },
        { "session_to_continue",
            [] {
                auto d = std::make_unique<CViewSessionDlg>();
                d->bContinueMode = TRUE;
                return d;
            } },
        { "options", [] { return std::make_unique<COptionsDlg>(); } },
        { "signal_settings", [] { return std::make_unique<CSignalSettingsDlg>(); } },
        { "select_protocol", [] { return std::make_unique<CSelectProtocolDlg>(); } },
        { "protocol_trial", [] { return std::make_unique<CProtocolTrialDlg>(); } },
        { "run_protocol", [] { return std::make_unique<CRunProtocolDlg>(); } },
        { "save_session", [] { return std::make_unique<CSaveSessionDlg>(theApp.curClient.ClientRecID); } },
        { "end_session", [] { return std::make_unique<CEndSessionDlg>(); } },
        { "save_edited", [] { return std::make_unique<CSaveEditedDlg>(); } },
        { "electrode_off", [] { return std::make_unique<CElectrodeOffDlg>(); } },
        { "import_ascii", [] { return std::make_unique<CImportAsciiDlg>(); } },
        { "import_complex", [] { return std::make_unique<CComplexImportDlg>(); } },
        { "put_data", [] { return std::make_unique<CPutDataDlg>(); } },
        { "get_data", [] { return std::make_unique<CGetDataDlg>(); } },
        { "move_session", [] { return std::make_unique<CMoveSessionDlg>(); } },
    };
    for (const Case& c : cases) {
        std::unique_ptr<CModalDialog> dlg = c.make();
        RunChecked(prompt, *dlg, c.name);
    }
    CAboutDlg about;
    CheckShown(&about, "about");
}

// The dialogs that list clients and protocols in drop-down lists keep their width whatever
// the length of a name: a protocol name of 100 characters (the longest the field takes)
// and a client's of 41 leave each as wide as names of 40 characters left it, the name cut
// in its box and shown in the box's open list as far as the screen goes. (The Move dialog
// of a protocol of 72 characters was 1,728 pixels wide, its buttons off a 1,600-pixel
// screen.)
TEST_F(DialogLayout, LongNamesLeaveTheDialogsThatListThemAsWideAsNamesOfFortyCharacters)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CModalDialog>()> make;
    };
    const Case cases[] = {
        { "move_session", [] { return std::make_unique<CMoveSessionDlg>(); } },
        { "put_data", [] { return std::make_unique<CPutDataDlg>(); } },
        { "edit_hr_data", [] { return std::make_unique<CEditHRDataDlg>(); } },
        { "import_ascii", [] { return std::make_unique<CImportAsciiDlg>(); } },
        { "import_complex", [] { return std::make_unique<CComplexImportDlg>(); } },
    };
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // Each dialog's width with the names of the database, the ones given current.
    const auto widths = [&](const std::string& protocol, const std::string& last, const std::string& first) {
        const int p = AddProtocol(protocol, { 300, 300 });
        const int c = AddClient(last, first);
        AddSession(c, p, COleDateTime(2026, 12, 18, 14, 23, 8));
        Select(c, p);
        std::vector<int> out;
        for (const Case& k : cases) {
            std::unique_ptr<CModalDialog> dlg = k.make();
            prompt.ExpectDialog(static_cast<int>(dlg->GetDialogId()), [&](void* d) {
                QDialog* shown = AsDialog(d);
                shown->show();
                QApplication::processEvents();
                out.push_back(shown->width());
                for (QComboBox* box : shown->findChildren<QComboBox*>()) {
                    const QString text = box->currentText();
                    if (text != QString::fromStdString(protocol))
                        continue;
                    box->showPopup();
                    QApplication::processEvents();
                    EXPECT_GE(box->view()->window()->width(),
                        std::min(box->fontMetrics().horizontalAdvance(text), screen))
                        << k.name << ": the open list shows the name, as far as the screen goes";
                    box->hidePopup();
                }
                shown->reject();
                return ResultOf(shown);
            });
            dlg->DoModal();
            EXPECT_TRUE(prompt.Done()) << k.name;
        }
        return out;
    };
    const std::vector<int> forty = widths(std::string(40, 'P'), std::string(18, 'L'), std::string(20, 'F'));
    const std::vector<int> longest = widths(std::string(96, 'Q') + " end", std::string(20, 'M'), std::string(20, 'G'));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_LE(longest[i], forty[i]) << cases[i].name << " of " << forty[i] << " pixels";
}

// The View Session dialog's session button takes both of its texts whole.
TEST_F(DialogLayout, TheSessionButtonFitsBothOfItsTexts)
{
    CViewSessionDlg dlg;
    prompt.ExpectDialog(IDD_VIEW_SESSION, [](void* p) {
        QDialog* d = AsDialog(p);
        auto* button = Control<QPushButton>(d, "editable");
        for (const char* text : { "Make session editable", "Close as completed" }) {
            button->setText(text);
            CheckShown(d, "view_session_button");
        }
        d->reject();
        return ResultOf(d);
    });
    dlg.DoModal();
    EXPECT_TRUE(prompt.Done());
}

// The longest text each edit takes: the width of its column or field, or what its
// dialog's rule gives.
TEST_F(DialogLayout, EachEditTakesTheLongestTextItsFieldHolds)
{
    theApp.nAccessLevel = 2;
    CProtocolDlg protocol(nullptr, 1, 0);
    CTrialDefinition trial;
    struct Case {
        std::function<std::unique_ptr<CModalDialog>()> make;
        const char* edit;
        int limit;
    };
    const auto client = [] { return std::make_unique<CClientInfoDlg>(NoAliases); };
    const Case cases[] = {
        // The client's Text(20) columns, Street at 19, the memo columns unlimited.
        { client, "alias", 20 },
        { client, "firstName", 20 },
        { client, "lastName", 20 },
        { client, "city", 20 },
        { client, "state", 20 },
        { client, "zip", 20 },
        { client, "homePhone", 20 },
        { client, "workPhone", 20 },
        { client, "children", 20 },
        { client, "street", 19 },
        { client, "spouseName", 32767 },
        { client, "parentsName", 32767 },
        { client, "referredBy", 32767 },
        { [] { return std::make_unique<CFindClientDlg>(); }, "firstName", 32767 },
        { [] { return std::make_unique<CFindClientDlg>(); }, "lastName", 32767 },
        { [] { return std::make_unique<CProtocolDlg>(nullptr, 1, 0); }, "name", 100 },
        { [&] { return std::make_unique<CTrialPropDlg>(&trial, 1, &protocol); }, "name", 80 },
        { [&] { return std::make_unique<CTrialPropDlg>(&trial, 1, &protocol); }, "description", 240 },
        // ZEL.CFG's file name fields: 260 bytes with the terminating zero.
        { [] { return std::make_unique<COptionsDlg>(); }, "hrSimFile", 259 },
        { [] { return std::make_unique<COptionsDlg>(); }, "ppgSimFile", 259 },
    };
    for (const Case& c : cases) {
        std::unique_ptr<CModalDialog> dlg = c.make();
        dlg->OnInitDialog();
        QWidget* w = dlg->findChild<QWidget*>(c.edit);
        ASSERT_NE(w, nullptr) << c.edit;
        const QString longer(c.limit + 5, QChar('x'));
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(line->maxLength(), c.limit) << c.edit;
            line->setText(longer);
            EXPECT_EQ(line->text().size(), c.limit) << c.edit;
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            text->setPlainText(longer);
            EXPECT_EQ(text->toPlainText().size(), c.limit) << c.edit;
        } else {
            ADD_FAILURE() << c.edit << " is no edit";
        }
    }
}
