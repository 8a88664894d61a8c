// The desktop session ends (a real SIGTERM, as a logout sends it) while a long job runs:
// the job's Cancel is pressed, the job ends as its Cancel ends it, and then the program
// does. An export of many sessions, while its records are built and while the export
// library writes the workbook: the older workbook stays as it was and no temporary is
// left. A Get from File while its sessions are added: those added are whole, the others
// are not there, and the database is sound.
// (The watcher's signal handler stays for the rest of this test program.)
#include "RunFixture.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "app/AppServices.h"
#include "app/EndOfSession.h"
#include "app/MainFrame.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "exchange/ExportFile.h"
#include "platform/WorkNames.h"
#include "res/ResourceIds.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr const char* kOldWorkbook = "the workbook of an earlier export";

std::string Integrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &result, nullptr);
    sqlite3_close(db);
    return result;
}

// The names of the working folder that the program makes for its work: temporaries and
// the export's exchange file.
std::set<std::string> WorkFiles(const std::string& folder)
{
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (WorkNames::IsWorkName(name) || name.rfind("tmp.", 0) == 0 || name == "exp.$$$")
            found.insert(name);
    }
    return found;
}

// The names of the windows shown so far.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    bool Seen(const std::string& name) const { return names.count(name) > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            names.insert(watched->objectName().toStdString());
        return false;
    }

private:
    std::set<std::string> names;
};

// The program started in a folder of its own with `clients` clients of two sessions
// under the protocol "Rest" (two trials of `intervals` intervals each), and the watcher of
// the desktop's end, as the program's main sets it up.
class DesktopEndFixture {
public:
    DesktopEndFixture(int clients, int intervals)
        : app([&](CFFDbase& db) {
            rest = Stored::Protocol(db, "Rest", 2);
            for (int c = 0; c < clients; ++c) {
                const int client = Stored::Client(db, "Client" + std::to_string(c), "Pat");
                for (int s = 0; s < 2; ++s) {
                    const int session = Stored::Session(db, client, rest, COleDateTime(2024, 3, 1 + s, 9, c % 60, 0));
                    for (int t = 0; t < 2; ++t)
                        Stored::Trial(db, client, rest, session, t, intervals, 800.0f + 10.0f * t);
                }
            }
        })
    {
        QCoreApplication::processEvents(); // the login of start-up
        watcher.SetLoopRunning();
    }

    // The SIGTERM, sent to the process as the desktop sends it.
    void EndTheSession()
    {
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
        sinceEnd.start();
    }
    // The program's own loop goes on until its window has gone (10 s at most).
    void WaitForTheExit()
    {
        ASSERT_TRUE(sinceEnd.isValid()) << "the session was not ended";
        while (app.Frame().isVisible() && sinceEnd.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(app.Frame().isVisible()) << "the program has ended";
        EXPECT_EQ(theApp.bExiting, 1);
    }

    int rest = 0; // before the program, whose records fill it
    StartedApp app;
    CEndOfSessionWatcher watcher;
    QElapsedTimer sinceEnd;
};

struct ExportEndCase {
    const char* name;
    const char* window; // the job's window during which the session ends
    bool picker;        // the export's file picker came up
};

class DesktopEndOfAnExport : public ::testing::TestWithParam<ExportEndCase> {
protected:
    DesktopEndOfAnExport()
        : f(40, 2000)
    {
        AppServices::SetLibraryFolder(BinPath(""));
        EXPECT_TRUE(AppState::ReadProtocol(f.rest, theApp.curProtocol));
        theApp.nProtocolRecID = f.rest;
    }
    ~DesktopEndOfAnExport() override { AppServices::SetLibraryFolder({}); }

    DesktopEndFixture f;
};

} // namespace

TEST_P(DesktopEndOfAnExport, CancelsItAndTheOlderWorkbookStays)
{
    const ExportEndCase& c = GetParam();
    const std::string book = f.app.dir.File("book.xlsx");
    WriteText(book, kOldWorkbook);
    ShownWindows shown;
    WhenShown(c.window, [&](QWidget*) { f.EndTheSession(); });
    WhenShown("ExportChoiceDlg", [&](QWidget* w) {
        auto* tree = w->findChild<QTreeWidget*>("sessions");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 40);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
        if (c.picker)
            WhenShown("ExportFileDlg", [&](QWidget* p) {
                auto* picker = qobject_cast<QFileDialog*>(p);
                ASSERT_NE(picker, nullptr);
                WhenShown("ExportDataMessage", [](QWidget* m) {
                    auto* box = qobject_cast<QMessageBox*>(m);
                    ASSERT_NE(box, nullptr);
                    ASSERT_NE(box->text().toStdString().find("already exists"), std::string::npos);
                    box->button(QMessageBox::Yes)->click();
                });
                TypeFileName(*picker, book);
                static_cast<QDialog*>(picker)->accept();
            });
        w->findChild<QPushButton*>("ok")->click();
    });
    f.app.Frame().SendCommand(ID_SESSION_EXPORT_DATA);
    f.WaitForTheExit();
    EXPECT_EQ(shown.Seen("ExportFileDlg"), c.picker) << "the export goes no further than its Cancel";
    EXPECT_EQ(ReadText(book), kOldWorkbook);
    EXPECT_EQ(WorkFiles(f.app.dir.Path()), std::set<std::string> {});
    EXPECT_EQ(Integrity(f.app.dir.File("zel.mdb")), "ok");
    EXPECT_TRUE(f.app.prompt.Done());
}

INSTANTIATE_TEST_SUITE_P(DesktopEnd, DesktopEndOfAnExport,
    ::testing::Values(ExportEndCase { "while the records are built", "ProgressDlg", false },
        ExportEndCase { "while the workbook is written", "ExportProgressDlg", true }),
    [](const ::testing::TestParamInfo<ExportEndCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

namespace {

// The sessions on the disk, read through a connection of the test's own: the program's
// is the Get's while it runs.
int StoredSessions()
{
    CSqlDatabase own;
    if (!own.Open(theApp.Database->GetPath(), false))
        return 0;
    CSqlStatement count = own.Prepare("SELECT count(*) FROM \"Session\"");
    return count && count.Step() == CSqlStatement::Row ? static_cast<int>(count.Int(0)) : 0;
}

} // namespace

// Get from File of 120 sessions, the session ended once four of them are in the database
// (several go in one transaction; a Cancel commits those before the one in hand).
TEST(DesktopEnd, ADesktopEndDuringAGetFromFileKeepsTheSessionsAddedWholeAndNoOthers)
{
    constexpr int kSessions = 120;
    DesktopEndFixture f(1, 10);
    const std::string file = Stored::ForeignExport(f.app.dir.File("far"), kSessions);
    int added = 0;
    const int before = StoredSessions();
    f.app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
        EXPECT_TRUE(Click(d, "retrieve"));
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), kSessions);
        for (int row = 0; row < sessions->count(); ++row)
            sessions->item(row)->setSelected(true);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "ProgressDlg" && w->isVisible() && !f.sinceEnd.isValid()
                    && StoredSessions() >= before + 4)
                    f.EndTheSession();
        });
        watch.start(2);
        f.app.prompt.Expect("Cancelled: ", Prompt::IdOk, Prompt::Information);
        EXPECT_TRUE(Click(d, "add"));
        const std::string said = f.app.prompt.Shown().empty() ? "" : f.app.prompt.Shown().back();
        added = std::atoi(said.c_str() + std::strlen("Cancelled: "));
        return ResultOf(d);
    });
    f.app.Frame().SendCommand(ID_SESSION_GET_FILE);
    f.WaitForTheExit();
    EXPECT_TRUE(f.app.prompt.Done());
    CProtocolRecord rest;
    ASSERT_TRUE(theApp.Database->FindProtocolByName("Rest", &rest));
    std::vector<IdTextItem> clients;
    theApp.Database->GetClientList(clients, false);
    int adams = 0;
    for (const IdTextItem& c : clients)
        if (c.text.find("Adams") != std::string::npos)
            adams = c.id;
    ASSERT_NE(adams, 0);
    std::vector<CSessionRecord> list;
    theApp.Database->GetSessionList(adams, rest.ProtocolRecID, list);
    EXPECT_GE(added, 3);
    EXPECT_LT(added, kSessions) << "the sessions after the Cancel are not added";
    EXPECT_EQ(static_cast<int>(list.size()), added);
    EXPECT_EQ(theApp.Database->GetTrialCount(adams, 0), 2 * added) << "each session whole";
    EXPECT_EQ(Integrity(f.app.dir.File("zel.mdb")), "ok");
}
