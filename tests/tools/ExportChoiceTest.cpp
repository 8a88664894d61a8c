// The choice dialog of the export library "ExportData.dll", loaded as the program loads
// it: the sessions offered in "exp.$$$", ticked by client and by session, with OK and the
// chosen lines following each tick, and the choice handed back in the file.
#include "exchange/ExportLines.h"
#include "interfaces/ExportDataExports.h"
#include "platform/DynamicLibrary.h"
#include "support/DialogDriver.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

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
