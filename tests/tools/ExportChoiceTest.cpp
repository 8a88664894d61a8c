// The export library "ExportData.dll", loaded as the program loads it: its choice dialog
// (the sessions offered in "exp.$$$", ticked by client and by session, with OK and the
// chosen lines following each tick, and the choice handed back in the file), and the
// write of the workbook apart from the window's thread, under a window whose Cancel
// leaves nothing.
#include "exchange/ExportLines.h"
#include "exchange/ExportRecords.h"
#include "interfaces/ExportDataExports.h"
#include "platform/DynamicLibrary.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

QTreeWidgetItem* ClientItem(QTreeWidget& tree, const char* name)
{
    for (int c = 0; c < tree.topLevelItemCount(); ++c)
        if (tree.topLevelItem(c)->text(0) == name)
            return tree.topLevelItem(c);
    return nullptr;
}

} // namespace

TEST(ExportChoice, OkAndTheChosenSessionsFollowEveryTickOfAClientOrASession)
{
    TempFolder dir;
    // Six sessions of three clients, the clients' lines interleaved as the file may have them.
    const std::vector<ExportLine> offered
        = { { 4, "Adams, Ann", 11, "1/5/24" }, { 7, "Baker, Bob", 12, "1/6/24" }, { 4, "Adams, Ann", 13, "1/7/24" },
              { 9, "Cole, Cy", 14, "1/8/24" }, { 4, "Adams, Ann", 15, "1/9/24" }, { 9, "Cole, Cy", 16, "1/10/24" } };
    CExchangeFile exchange;
    ASSERT_TRUE(exchange.RewriteFile(dir.File(ExportLines::kFileName), offered)) << exchange.Error();

    DynamicLibrary library;
    ASSERT_TRUE(library.Load("ExportData.dll", BinPath(""))) << library.Error();
    const auto init = library.Function<InitExportByFileFn>("InitExportByFile");
    ASSERT_NE(init, nullptr);

    const struct {
        const char* what;
        const char* client;
        int session; // of the client, from 0; -1: the client's own box
        Qt::CheckState to;
        const char* states;      // Ann, Bob and Cy as shown: x ticked, - partly, o not
        std::vector<int> chosen; // the offered lines, in the file's order
    } steps[] = {
        { "Ann ticked", "Adams, Ann", -1, Qt::Checked, "xoo", { 0, 2, 4 } },
        { "one of Ann's untick", "Adams, Ann", 1, Qt::Unchecked, "-oo", { 0, 4 } },
        { "one of Cy's ticked", "Cole, Cy", 0, Qt::Checked, "-o-", { 0, 3, 4 } },
        { "Ann, partly ticked, clicked", "Adams, Ann", -1, Qt::Checked, "xo-", { 0, 2, 3, 4 } },
        { "Ann unticked", "Adams, Ann", -1, Qt::Unchecked, "oo-", { 3 } },
        { "the last of Cy's unticked", "Cole, Cy", 0, Qt::Unchecked, "ooo", {} },
        { "Bob's one session ticked", "Baker, Bob", 0, Qt::Checked, "oxo", { 1 } },
        { "Cy's first ticked", "Cole, Cy", 0, Qt::Checked, "ox-", { 1, 3 } },
        { "Cy's second ticked", "Cole, Cy", 1, Qt::Checked, "oxx", { 1, 3, 5 } },
        { "Bob unticked and ticked", "Baker, Bob", -1, Qt::Unchecked, "oox", { 3, 5 } },
        { "Bob ticked again", "Baker, Bob", -1, Qt::Checked, "oxx", { 1, 3, 5 } },
    };
    std::vector<int> last;
    WhenShown("ExportChoiceDlg", [&](QWidget* dialog) {
        auto* tree = dialog->findChild<QTreeWidget*>("sessions");
        auto* ok = dialog->findChild<QPushButton*>("ok");
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(ok->isEnabled()) << "nothing chosen yet";
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            QTreeWidgetItem* client = ClientItem(*tree, step.client);
            ASSERT_NE(client, nullptr);
            QTreeWidgetItem* item = step.session < 0 ? client : client->child(step.session);
            item->setCheckState(0, step.to);
            std::string states;
            for (const char* name : { "Adams, Ann", "Baker, Bob", "Cole, Cy" }) {
                const Qt::CheckState s = ClientItem(*tree, name)->checkState(0);
                states += s == Qt::Checked ? 'x' : s == Qt::PartiallyChecked ? '-' : 'o';
            }
            EXPECT_EQ(states, step.states);
            std::vector<int> chosen;
            for (int c = 0; c < tree->topLevelItemCount(); ++c)
                for (int s = 0; s < tree->topLevelItem(c)->childCount(); ++s)
                    if (tree->topLevelItem(c)->child(s)->checkState(0) == Qt::Checked)
                        chosen.push_back(tree->topLevelItem(c)->child(s)->data(0, Qt::UserRole).toInt());
            std::sort(chosen.begin(), chosen.end());
            EXPECT_EQ(chosen, step.chosen);
            EXPECT_EQ(ok->isEnabled(), !step.chosen.empty());
            last = step.chosen;
        }
        ok->click();
    });
    ASSERT_EQ(init(nullptr, 0, 0), 1);

    // Handed back: the chosen lines in the order they were offered.
    std::string text;
    ASSERT_TRUE(exchange.ReadFile(dir.File(ExportLines::kFileName), text)) << exchange.Error();
    int rejected = 0;
    std::vector<ExportLine> expected;
    for (int i : last)
        expected.push_back(offered[static_cast<size_t>(i)]);
    EXPECT_EQ(ExportLines::ParseAll(text, rejected), expected);
    EXPECT_EQ(rejected, 0);
}

namespace {

// `clients` clients of `trials` trials with `intervals` intervals each.
std::vector<ExportRecordData> Clients(int clients, int trials, int intervals)
{
    std::vector<ExportRecordData> data(static_cast<size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        ExportRecordData& r = data[static_cast<size_t>(i)];
        r.captions = { "Name" };
        r.values = { "C" + std::to_string(i) };
        for (int j = 0; j < trials; ++j) {
            ExportTrialData t { { "Trial", "Mean HRT" }, { std::to_string(j), "61.500000" }, {} };
            for (int k = 0; k < intervals; ++k)
                t.rr.push_back(700 + (k * 7 + j) % 300);
            r.trials.push_back(t);
        }
    }
    return data;
}

// The library's SessionExport, the library loaded as the program loads it.
SessionExportFn LoadSessionExport(DynamicLibrary& library)
{
    EXPECT_TRUE(library.Load("ExportData.dll", BinPath(""))) << library.Error();
    return library.Function<SessionExportFn>("SessionExport");
}

} // namespace

// The workbook is written apart from the window's thread: the window's timers go on, a
// progress window shows the write, and its Cancel ends it with no workbook, no temporary
// and no message, the window shown and modal, its Cancel greyed, until the write has
// stopped; a write let run says where the workbook went.
TEST(ExportWrite, TheWorkbookIsWrittenApartUnderAWindowWhoseCancelLeavesNothing)
{
    TempFolder dir;
    DynamicLibrary library;
    const SessionExportFn sessionExport = LoadSessionExport(library);
    ASSERT_NE(sessionExport, nullptr);
    auto pickWorkbook = [&dir](const char* name) {
        WhenShown("ExportFileDlg", [&dir, name](QWidget* f) {
            f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(dir.File(name)));
            static_cast<QDialog*>(f)->accept();
        });
    };

    {
        const std::vector<ExportRecordData> data = Clients(60, 40, 600);
        const CExportRecordView view(data);
        int ticks = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&ticks] { ++ticks; });
        watch.start(2);
        bool shown = false, said = false;
        // Any message is answered, and noted.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&said] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "ExportDataMessage" && w->isVisible()) {
                    said = true;
                    static_cast<QDialog*>(w)->accept();
                }
        });
        answer.start(20);
        pickWorkbook("stopped");
        // From the Cancel until SessionExport returns, the window stays the modal one.
        QPointer<QWidget> window;
        bool cancelled = false, leftModal = false;
        QTimer modal;
        QObject::connect(&modal, &QTimer::timeout, [&] {
            if (cancelled && window && (!window->isVisible() || QApplication::activeModalWidget() != window))
                leftModal = true;
        });
        modal.start(1);
        WhenShown("ExportProgressDlg", [&](QWidget* w) {
            shown = true;
            window = w;
            EXPECT_GT(ticks, 0) << "the window's timers go on while the workbook is written";
            QPushButton* cancel = w->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            cancelled = true;
            EXPECT_TRUE(w->isVisible()) << "the Cancel keeps the window up";
            EXPECT_EQ(QApplication::activeModalWidget(), w);
            EXPECT_FALSE(cancel->isEnabled()) << "the Cancel greys itself";
        });
        sessionExport(nullptr, view.Records(), view.Count());
        modal.stop();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(leftModal) << "the window stays modal until the write has stopped";
        EXPECT_TRUE(window.isNull()) << "the window goes with the write";
        EXPECT_FALSE(said) << "a cancelled write says nothing";
        EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string> {}) << "no workbook and no temporary";
    }

    const std::vector<ExportRecordData> data = Clients(3, 2, 10);
    const CExportRecordView view(data);
    std::string outcome;
    pickWorkbook("book");
    WhenShown("ExportDataMessage", [&](QWidget* m) {
        outcome = static_cast<QMessageBox*>(m)->text().toStdString();
        static_cast<QDialog*>(m)->accept();
    });
    sessionExport(nullptr, view.Records(), view.Count());
    EXPECT_EQ(outcome, "3 clients were exported to " + dir.File("book.xlsx") + ".");
    EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string> { "book.xlsx" });
}

// A record that does not fit a worksheet (a trial more than the columns B to ZZ), found as
// the write begins apart: the reason is said, and there is no workbook and no temporary.
TEST(ExportWrite, ARecordThatDoesNotFitIsSaidAndNothingIsWritten)
{
    TempFolder dir;
    DynamicLibrary library;
    const SessionExportFn sessionExport = LoadSessionExport(library);
    ASSERT_NE(sessionExport, nullptr);
    std::vector<ExportRecordData> data = Clients(2, 1, 3);
    data[1] = Clients(1, 702, 1)[0];
    const CExportRecordView view(data);
    WhenShown("ExportFileDlg", [&dir](QWidget* f) {
        f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(dir.File("big")));
        static_cast<QDialog*>(f)->accept();
    });
    std::string outcome;
    WhenShown("ExportDataMessage", [&](QWidget* m) {
        outcome = static_cast<QMessageBox*>(m)->text().toStdString();
        static_cast<QDialog*>(m)->accept();
    });
    sessionExport(nullptr, view.Records(), view.Count());
    EXPECT_EQ(outcome.rfind("Client record 2: 702 trials", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("Nothing was written."), std::string::npos) << outcome;
    EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string> {});
}
