// The batch import's dialog (218): the folder picker and the enabling of Import, the
// progress bar, the results hook; then both imports walked through the program's menus
// as a new user does.
#include "DialogFixture.h"
#include "FrameDriver.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "analysis/SessionData.h"
#include "app/ClientTreeWnd.h"
#include "app/MyListView.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "database/SqlDatabase.h"
#include "display/ECGCheck.h"
#include "platform/Progress.h"
#include "res/ResourceIds.h"
#include "support/Xlsx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <tuple>

namespace {

// The shortest record the batch import takes: a heading line that names the horse, then the
// [HRData] section with two values. Each file the fixture writes holds this same text, so the
// clients that come of them differ only by file name.
const char* const kRecord = "File for Horse 1\n[HRData]\n800\n810\n";

class ComplexImport : public RecordsFixture {
protected:
    // Sets up a database with one protocol, "Base", and a folder whose entries are near misses of
    // a batch file name. Of its six entries the tests expect just a.txt and c.txt to be imported,
    // so adding a name here changes the counts of 2 further down.
    ComplexImport()
    {
        base = AddProtocol("Base", { 300 });
        Select(0, base);
        folder = dir.File("batch");
        // Makes the batch folder and, inside it, a directory called x.txt: an entry whose name
        // fits but which is no file must not be listed.
        std::filesystem::create_directories(folder + "/x.txt");
        // The match is on the exact ending: b.TXT differs in case, notes.txt2 and c.txt.bak go on
        // after ".txt", and none of the three is imported.
        for (const char* name : { "a.txt", "b.TXT", "notes.txt2", "c.txt", "c.txt.bak" })
            WriteText(folder + "/" + name, kRecord);
        // Lies one level above the batch folder. If the import read that level too, a client with
        // the alias "parent1" would appear.
        WriteText(dir.File("parent.txt"), kRecord);
    }
    // Counts the sessions of the whole database. Zero for client and for protocol sets no
    // restriction, so sessions of different clients are counted together.
    int64_t Sessions()
    {
        std::vector<CSessionRecord> list;
        Db().GetSessionList(0, 0, list);
        return static_cast<int64_t>(list.size());
    }

    int base = 0;
    std::string folder;
};

} // namespace

TEST_F(ComplexImport, ImportWaitsForAFolderAndTakesOnlyItsBatchFiles)
{
    std::vector<std::vector<ImportRecordItem>> results;
    ComplexImportServices services;
    // The hook runs once for each file stored, with that file's items, and not once for the whole
    // import. The two flags are read from the dialog's members, so they show that the check boxes
    // were carried over before the hook was called: Excel export is switched off below, just
    // before Import.
    services.results = [&](CComplexImportDlg& dlg, const std::vector<ImportRecordItem>& stored) {
        EXPECT_EQ(dlg.bPrintResults, 1);
        EXPECT_EQ(dlg.bExcelExport, 0);
        results.push_back(stored);
    };
    // The handler is queued here and runs inside DoModal further down, where it plays the user.
    // What it returns becomes DoModal's result, so ResultOf after Exit gives the IdCancel checked
    // there.
    prompt.ExpectDialog(IDD_IMPORT_COMPLEX, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(d->windowTitle(), "Dialog");
        const std::pair<const char*, int> controls[] = { { "directory", 1310 }, { "browse", 1309 },
            { "protocol", 1053 }, { "status", 1313 }, { "progress", 1087 }, { "printResults", 1321 },
            { "excelExport", 1322 }, { "status2", 1314 }, { "import", 1312 }, { "exit", 2 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        EXPECT_TRUE(Control<QLineEdit>(d, "directory")->isReadOnly());
        EXPECT_TRUE(Control<QCheckBox>(d, "printResults")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(d, "excelExport")->isChecked());
        EXPECT_EQ(Control<QComboBox>(d, "protocol")->currentText(), "Base");
        EXPECT_FALSE(Control<QPushButton>(d, "import")->isEnabled());

        // A cancelled pick chooses nothing: Import stays disabled, nothing is imported.
        prompt.ExpectFile("");
        // The empty path queued above stands for a cancelled picker. Each answer has to be queued
        // before the click that opens the picker.
        EXPECT_TRUE(Click(d, "browse"));
        EXPECT_TRUE(prompt.FileRequests().back().pickFolder);
        // Click answers false for a disabled button, so this shows that the button cannot be used,
        // beyond how it looks.
        EXPECT_FALSE(Click(d, "import"));
        EXPECT_EQ(Control<QLineEdit>(d, "directory")->text(), "");

        prompt.ExpectFile(folder);
        EXPECT_TRUE(Click(d, "browse"));
        EXPECT_EQ(Control<QLineEdit>(d, "directory")->text().toStdString(), folder);
        // A later cancelled pick keeps that folder.
        prompt.ExpectFile("");
        EXPECT_TRUE(Click(d, "browse"));
        EXPECT_EQ(Control<QLineEdit>(d, "directory")->text().toStdString(), folder);
        Control<QCheckBox>(d, "excelExport")->setChecked(false);
        EXPECT_TRUE(Click(d, "import"));
        EXPECT_FALSE(Control<QPushButton>(d, "import")->isEnabled()) << "until the next folder choice";
        const QProgressBar* bar = Control<QProgressBar>(d, "progress");
        // The bar counts the files listed for import, a.txt and c.txt, and not the six entries of
        // the folder.
        EXPECT_EQ(bar->maximum(), 2);
        EXPECT_EQ(bar->value(), 2);
        EXPECT_TRUE(Click(d, "exit"));
        return ResultOf(d);
    });
    CComplexImportDlg dlg(nullptr, services);
    EXPECT_EQ(dlg.DoModal(), Prompt::IdCancel);
    EXPECT_TRUE(prompt.Done());
    // An assertion rather than an expectation, because the lines after it index into the vector.
    ASSERT_EQ(dlg.arrRecords.size(), 2u);
    EXPECT_EQ(dlg.arrRecords[0].strStem, "a");
    EXPECT_EQ(dlg.arrRecords[1].strStem, "c");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[1].front().strStem, "c");
    EXPECT_EQ(Sessions(), 2);
    std::vector<IdTextItem> parent;
    // An imported client's alias is the file's stem followed by the horse's number, so parent.txt
    // with "Horse 1" would have given "parent1".
    Db().FindClientsByAlias(parent, "parent1");
    EXPECT_TRUE(parent.empty()) << "the folder above was not read";
}

TEST_F(ComplexImport, AFileThatCannotBeStoredIsSaidOnce)
{
    // Makes SQLite refuse each new session with a text the test can recognise. A TEMP trigger
    // belongs to this connection and is not written to the database file, so it has to be created
    // on the connection the import uses.
    ASSERT_TRUE(Db().dbDVX->Exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Session "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    prompt.ExpectDialog(IDD_IMPORT_COMPLEX, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        prompt.ExpectFile(folder);
        EXPECT_TRUE(Click(d, "browse"));
        // Both a.txt and c.txt would run into the trigger, yet one message is queued, and the
        // check below finds a.txt in the last one shown.
        prompt.Expect("refused by test");
        EXPECT_TRUE(Click(d, "import"));
        EXPECT_NE(prompt.Shown().back().find("a.txt"), std::string::npos) << prompt.Shown().back();
        return 0;
    });
    CComplexImportDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(Sessions(), 0);
}

// Files it does not recognise are named with their reasons in one message after the
// import, the first ten of them; only the files with records stored have results.
TEST_F(ComplexImport, FilesItCannotReadAreNamedInOneMessageAndHaveNoResults)
{
    WriteText(folder + "/b.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Eleven files, note10 to note20. Starting at 10 keeps the numbers at two digits, so order by
    // name is also order by number. With b.txt that makes 12 refused files: the message lists
    // b.txt and note10 to note18, which is ten, and counts note19 and note20 as "2 more".
    for (int i = 0; i < 11; ++i)
        WriteText(folder + "/note" + std::to_string(i + 10) + ".txt", "Buy milk.\n");
    std::vector<std::string> stems;
    ComplexImportServices services;
    services.results = [&](CComplexImportDlg&, const std::vector<ImportRecordItem>& stored) {
        stems.push_back(stored.front().strStem);
    };
    prompt.ExpectDialog(IDD_IMPORT_COMPLEX, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        prompt.ExpectFile(folder);
        EXPECT_TRUE(Click(d, "browse"));
        // Only the beginning of the message is given, enough to fix the order of the first two
        // files and the blank line between them. The checks after the click look at its end.
        prompt.Expect("The file " + folder + "/b.txt is not a text file: its line 3 holds characters no text holds. "
                "Nothing of it was imported.\n\nThe file " + folder + "/note10.txt holds no record",
            Prompt::IdOk, Prompt::Exclamation);
        EXPECT_TRUE(Click(d, "import"));
        const std::string& said = prompt.Shown().back();
        EXPECT_NE(said.find("note18.txt holds no record"), std::string::npos) << said;
        EXPECT_EQ(said.find("note19.txt"), std::string::npos) << said;
        EXPECT_NE(said.find("\n\n... and 2 more such files."), std::string::npos) << said;
        return 0;
    });
    CComplexImportDlg dlg(nullptr, services);
    dlg.DoModal();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(stems, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(Sessions(), 2);
}

TEST_F(ComplexImport, TheEditScreensRecordsOfAnotherSessionAreNotStoredWithTheImport)
{
    // The screen holds the raw record of trial 0 of a run, and the session data the trial.
    CECGCheck& screen = HoldRunRecordOnEditScreen();
    ASSERT_TRUE(screen.HasSessionRecords());

    // Uses the importer directly, without the dialog: ListFiles fills the list for the folder and
    // protocol, and ImportFiles then stores what is on it.
    CBatchImport batch(Db());
    std::vector<ImportRecordItem> files;
    CNoProgress progress;
    ASSERT_TRUE(batch.ListFiles(folder, base, files));
    ASSERT_TRUE(batch.ImportFiles(folder, files, progress)) << batch.Error();
    EXPECT_EQ(Sessions(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("zelecg.mdb"))) << "no raw record was written";
    // The import must neither store the record held by the screen nor empty it, so all 500 samples
    // have to be there still.
    EXPECT_EQ(screen.GetRecord(0)->samples.size(), 500u) << "the screen keeps the run's record";
}

namespace {

// The menu item of that path, its menu brought up to date as when it opens.
QAction* MenuEntry(CMainFrame& frame, const std::vector<QString>& path)
{
    // Stays null until the first step down, and UpdateMenu is given it at the last step, so a path
    // needs at least two texts: the menu and the entry. An empty path answers null.
    QMenu* menu = nullptr;
    QList<QAction*> actions = frame.menuBar()->actions();
    for (size_t i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        // Texts are compared exactly, with the "&" that marks the shortcut letter. If two entries
        // have the same text, the last one wins.
        for (QAction* a : actions)
            if (a->text() == path[i])
                found = a;
        if (!found)
            return nullptr;
        if (i + 1 == path.size()) {
            // Without this the entry could still have the enabled state of an earlier moment, and
            // the callers' isEnabled checks would mean nothing.
            frame.UpdateMenu(menu);
            return found;
        }
        menu = found->menu();
        if (!menu)
            return nullptr;
        actions = menu->actions();
    }
    return nullptr;
}

// The list pane shows the records of that mode; a click on the item makes it current.
void ChooseInPane(CMainFrame& frame, const QString& mode, const QString& item)
{
    QAction* action = MenuEntry(frame, { "&Mode", mode });
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(action, nullptr);
    action->trigger();
    QApplication::processEvents();
    CMyListView& list = theApp.pClientTree->List();
    const QList<QListWidgetItem*> found = list.findItems(item, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << item.toStdString();
    // A real click on the viewport, since a click is what makes an item the current record; moving
    // the selection by keyboard does not.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(found.front()).center());
}

void WithClientAndProtocol(CFFDbase& db)
{
    CClientRecord c;
    c.LastName = "Adams";
    c.FirstName = "Ann";
    c.ClientId = "AA";
    c.Birthday = COleDateTime(1980, 1, 2, 0, 0, 0);
    db.AddClient(0, &c);
    Stored::Protocol(db, "Rest", { "Sitting", "Standing" });
}

} // namespace

TEST(Imports, ANewUserImportsAnIntervalFileAndABatchFolderThroughTheMenus)
{
    StartedApp app(WithClientAndProtocol);
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    std::string text;
    // 300 lines that run through 790, 795, 800, 805 and 810 again and again, 60 times each.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(790 + (i % 5) * 5) + "\n";
    WriteText(app.dir.File("rest.txt"), text);

    // Session > Import data from... > ASCII File.
    app.prompt.ExpectDialog(IDD_IMPORT_ASCII, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        app.prompt.ExpectFile(app.dir.File("rest.txt"));
        EXPECT_TRUE(Click(d, "browse"));
        auto* protocol = Control<QComboBox>(d, "protocol");
        protocol->setCurrentIndex(protocol->findText("Rest"));
        // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
        // sends it itself. The same goes for the trial below.
        emit protocol->activated(protocol->currentIndex());
        auto* trial = Control<QComboBox>(d, "trial");
        trial->setCurrentIndex(1);
        emit trial->activated(1);
        auto* clients = Control<QListWidget>(d, "clients");
        // value(0) gives null when no client matches, where indexing an empty list would be an
        // error.
        clients->setCurrentItem(clients->findItems("Adams, Ann", Qt::MatchExactly).value(0));
        EXPECT_TRUE(Click(d, "newSession"));
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), 1);
        sessions->setCurrentRow(0);
        EXPECT_TRUE(Click(d, "import"));
        EXPECT_TRUE(Click(d, "exit"));
        return ResultOf(d);
    });
    QAction* ascii = MenuEntry(frame, { "S&ession", "&Import data from...", "&ASCII File" });
    ASSERT_NE(ascii, nullptr);
    ASSERT_TRUE(ascii->isEnabled());
    // The dialog opens and its handler runs within this call, so the expectation must be queued by
    // now and can be checked right after.
    ascii->trigger();
    EXPECT_TRUE(app.prompt.Done());

    // The client and the protocol chosen in the list pane, then Mode > Session Summary:
    // the imported trial is there.
    frame.showNormal();
    frame.resize(1280, 800);
    ChooseInPane(frame, "&Client Mode", "Adams, Ann");
    ChooseInPane(frame, "Pro&tocol Mode", "Rest");
    app.prompt.ExpectDialog(IDD_VIEW_SESSION, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), 1);
        sessions->setCurrentRow(0);
        EXPECT_TRUE(Click(d, "ok"));
        return ResultOf(d);
    });
    QAction* summary = MenuEntry(frame, { "&Mode", "&Session Summary" });
    ASSERT_NE(summary, nullptr);
    summary->trigger();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 3);
    // Index 1 is the trial picked in the import dialog. Trial 0 got no data, which shows that the
    // import kept to the chosen trial.
    EXPECT_TRUE(theApp.SessionData->HasTrial(1));
    EXPECT_FALSE(theApp.SessionData->HasTrial(0));
    theApp.ReturnToMain();

    // Session > Import data from... > Complex, on a folder of two batch files.
    const std::string folder = app.dir.File("farm");
    std::filesystem::create_directories(folder);
    // The two files differ in layout on purpose of coverage: here the heading follows a [Params]
    // line, in the second file it comes first. Both must give a client and a date.
    WriteText(folder + "/Stable1.txt", "[Params]\nFile for Horse 3\nDate=20040201\n[HRData]\n800\n810\n");
    WriteText(folder + "/Stable2.txt", "File for Horse 4\nDate=20040202\n[HRData]\n900\n910\n");
    app.prompt.ExpectDialog(IDD_IMPORT_COMPLEX, [&](void* p) -> int {
        QDialog* d = AsDialog(p);
        app.prompt.ExpectFile(folder);
        EXPECT_TRUE(Click(d, "browse"));
        auto* protocol = Control<QComboBox>(d, "protocol");
        protocol->setCurrentIndex(protocol->findText("Rest"));
        EXPECT_TRUE(Click(d, "import"));
        EXPECT_TRUE(Click(d, "exit"));
        return ResultOf(d);
    });
    // Both boxes stay on: each file prints into a file of its own.
    const std::string pdf1 = app.dir.File("stable1.pdf"), pdf2 = app.dir.File("stable2.pdf");
    // Queued in the order in which the files are imported, so that stable1.pdf receives the record
    // of Stable1.txt.
    for (const std::string& pdf : { pdf1, pdf2 })
        ExpectPrintToPdf(app.prompt, pdf);
    QAction* complex = MenuEntry(frame, { "S&ession", "&Import data from...", "Complex" });
    ASSERT_NE(complex, nullptr);
    ASSERT_TRUE(complex->isEnabled());
    complex->trigger();
    EXPECT_TRUE(app.prompt.Done());
    // A page per record, each "ZEL Profile Test" of its client.
    EXPECT_EQ(PdfPages(pdf1), 1);
    EXPECT_EQ(PdfPages(pdf2), 1);
    EXPECT_NE(Shell("pdftotext '" + pdf1 + "' -").find("ZEL Profile Test"), std::string::npos);
    // And a workbook each, in the working folder, with the client's column.
    const std::string book1 = app.dir.File("RuvizArozezur.xlsx"), book2 = app.dir.File("RuvizArozezur-2.xlsx");
    for (const auto& [book, name, date] :
        { std::tuple { book1, "3 Stable1", "02/01/2004" }, std::tuple { book2, "4 Stable2", "02/02/2004" } }) {
        EXPECT_EQ(XlsxSheetNames(book), (std::vector<std::string> { "Client 1" })) << book;
        // Not const, because operator[] adds an empty text for a missing cell; the comparison then
        // fails with a message instead of throwing.
        std::map<std::string, std::string> cells = XlsxCells(book, 1);
        EXPECT_EQ(cells["A1"], "Name");
        EXPECT_EQ(cells["B1"], name);
        EXPECT_EQ(cells["A14"], "HFNORM");
        // The file's Date=20040201 is shown as month, day and year: 02/01/2004.
        EXPECT_EQ(cells["B3"], date);
    }

    // The new clients are in the list pane, each with its session.
    QAction* clientMode = MenuEntry(frame, { "&Mode", "&Client Mode" });
    ASSERT_NE(clientMode, nullptr);
    clientMode->trigger();
    const CMyListView& list = theApp.pClientTree->List();
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    EXPECT_TRUE(texts.contains("Stable1, 3")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Stable2, 4")) << texts.join("|").toStdString();
    // Stem and horse number again: "Stable1" with 3 and "Stable2" with 4.
    for (const char* alias : { "Stable13", "Stable24" }) {
        std::vector<IdTextItem> found;
        ASSERT_TRUE(theApp.Database->FindClientsByAlias(found, alias)) << alias;
        std::vector<CSessionRecord> sessions;
        theApp.Database->GetSessionList(found.front().id, 0, sessions);
        EXPECT_EQ(sessions.size(), 1u) << alias;
    }
}
