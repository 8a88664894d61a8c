// The Put (199), Get (200) and Move (192) dialogs run for real offscreen, every prompt
// answered by script: the attachments handed to the mail program, the path rule, the
// pickers of Change File, a Put that fails, a Get by alias, of a new client, of a
// duplicate, of only duplicates and of more than a hundred sessions, a Get refused
// half-way, sessions of a file that hold what no recording can, a Get from another
// database, a Move, the edit screen's records left out of every copy, and the Cancel of
// a read and of an add.
#include "DialogFixture.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/dialogs/GetDataDlg.h"
#include "app/dialogs/MoveSessionDlg.h"
#include "app/dialogs/PutDataDlg.h"
#include "app/dialogs/RecordPickers.h"
#include "database/ECGDatabase.h"
#include "database/PairMark.h"
#include "database/SqlDatabase.h"
#include "database/TrialDefinition.h"
#include "display/ECGCheck.h"
#include "exchange/ExportFile.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/MailRecorder.h"
#include "support/SqlFaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Texts the dialogs are expected to show. Prompt::Expect is satisfied by a part of a message, so a
// text here need not be the whole of it.
constexpr const char* kComplete = "Adding session complete.";
constexpr const char* kDuplicate = "Such session already exists in target database!";
constexpr const char* kCannotOpen = "Unable to open or create database!";
constexpr const char* kNothingAdded = "No session was added: the sessions chosen are already in the database.";

// A sawtooth of 37 values above base: 300 samples from base 5 run from 5 to 41 and start again.
// Recorded gives each trial another base, so the records of two trials differ.
EcgSampleArray Samples(int n, float base)
{
    EcgSampleArray s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)].value = base + static_cast<float>(i % 37);
    return s;
}

CECGDatabase& Ecg()
{
    return AppState::EcgCheck()->GetDatabase();
}

// A session of the client and protocol in `db` with `trials` trial rows and raw records of
// the first `raw` of them in `ecg`.
int Recorded(CFFDbase& db, CECGDatabase& ecg, int client, int protocol, const COleDateTime& when, int trials, int raw)
{
    // AddSession fills this record in, and its SessionRecID ties the trial rows and raw records
    // below to the session. The checks are EXPECT rather than ASSERT because the function returns
    // a value, which a failed ASSERT cannot do.
    CSessionRecord s;
    EXPECT_TRUE(db.AddSession(client, protocol, &s, when, FALSE, theApp.Questionnaire.get()));
    for (int t = 0; t < trials; ++t) {
        CTrialData trial;
        trial.nTrial = t;
        trial.fDuration = 120.0f;
        trial.Start = when;
        // The trial's number shows in its intervals: trial 0 gets 810 to 813, trial 1 gets 820 to
        // 823. A test can so tell whose row it has read back.
        for (int i = 0; i < 4; ++i)
            trial.Ibi.Add(810.0f + static_cast<float>(t * 10 + i));
        EXPECT_TRUE(db.AddPrimaryData(client, s.SessionRecID, protocol, &trial, FALSE, theApp.GetRowState()));
        // With raw at 0 nothing is asked of ecg, so no raw record is stored. Some tests rely on
        // this and check that the raw database's file was not even made.
        if (t < raw) {
            EXPECT_GT(ecg.SaveECG(client, s.SessionRecID, protocol, t, Samples(300, 5.0f * t)), 0);
        }
    }
    return s.SessionRecID;
}

COleDateTime Day(int n)
{
    // m_dt counts days, so n is added as whole days: Day(0) is 1 January 2025 at 08:00 and Day(31)
    // is 1 February at the same hour. Tests give a client's sessions different days because one of
    // the same date counts as already there.
    return COleDateTime(2025, 1, 1, 8, 0, 0).m_dt + n;
}

// Chooses the entry of a drop-down list as the user does.
void Choose(QComboBox* box, int index)
{
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, so it is sent by
    // hand for the dialog to react.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void SelectRows(QListWidget* list, int first, int count)
{
    // Rows past the end are passed over without a word, so the caller has to check the count where
    // it matters. Rows selected before stay selected in a list of multiple selection.
    for (int row = first; row < first + count && row < list->count(); ++row)
        list->item(row)->setSelected(true);
}

QStringList Texts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The base of the tests below: a program database with two clients and one protocol, Adams
// selected, and helpers that build a second installation's files and run the Get dialog by a
// script. Tests rely on this start: with two clients the client box can be chosen from, with one
// protocol the protocol box cannot.
class ExchangeDialogs : public RecordsFixture {
protected:
    ExchangeDialogs()
    {
        adams = AddClient("Adams", "Ann", "AA");
        baker = AddClient("Baker", "Bob", "BB");
        rest = AddProtocol("Rest", { 120, 120 });
        Select(adams, rest);
    }

    ExchangeServices Services()
    {
        // The dialogs reach the program through these two functions. The first looks the database
        // up at each call, and the second counts in nRefreshed how often the list pane was asked
        // to refill.
        ExchangeServices s;
        s.ecgDatabase = [] { return &Ecg(); };
        s.refreshListPane = [this] { ++nRefreshed; };
        return s;
    }

    // The database pair of another installation in `folder`, holding the client and the
    // protocol given (their ids set).
    struct Foreign {
        // Both databases belong to the object and go with it. A test that lets a dialog open the
        // same files ends the object first.
        CFFDbase db;
        CECGDatabase ecg;
        CClientRecord client;
        CProtocolRecord protocol;
        std::string folder;

        // The export file of these sessions in the folder.
        std::string Export(const std::vector<int32_t>& sessions)
        {
            CExportFile out(&db, &ecg);
            const std::string path = folder + "/visit.exp";
            EXPECT_TRUE(out.Write(client.ClientRecID, protocol.ProtocolRecID, sessions, path)) << out.Error();
            return path;
        }
    };
    std::unique_ptr<Foreign> ForeignPair(const std::string& folder, CClientRecord client, CProtocolRecord protocol)
    {
        auto f = std::make_unique<Foreign>();
        f->folder = dir.File(folder);
        // SQLite makes a missing file but not a missing folder, so the folder comes first.
        std::filesystem::create_directories(f->folder);
        f->db.SetPath(f->folder + "/zel.mdb");
        EXPECT_TRUE(f->db.Open());
        f->ecg.SetPath(f->folder + "/zelecg.mdb");
        f->client = std::move(client);
        f->protocol = std::move(protocol);
        // The ids are set in the object's own copies, and Export and the callers read them there.
        // Until both calls have run the ids mean nothing, so sessions are added afterwards.
        EXPECT_NE(f->db.AddClient(0, &f->client), 0);
        EXPECT_TRUE(f->db.AddProtocol(&f->protocol));
        return f;
    }

    // An export file written by another installation (a pair of its own in `folder`): a
    // client of that alias and names and a protocol of that name with `sessions` sessions
    // of two trials, the first `raw` trials of each with raw records.
    std::string ForeignExport(const std::string& folder, const std::string& alias, const std::string& last,
        const std::string& first, const std::string& protocolName, int sessions, int raw, int firstDay = 0)
    {
        CClientRecord c;
        c.LastName = last;
        c.FirstName = first;
        c.ClientId = alias;
        return ForeignExportOf(folder, c, protocolName, sessions, raw, firstDay);
    }
    std::string ForeignExportOf(const std::string& folder, const CClientRecord& c, const std::string& protocolName,
        int sessions, int raw, int firstDay = 0)
    {
        CProtocolRecord p;
        p.Name = protocolName;
        p.Trials.resize(2);
        const std::unique_ptr<Foreign> f = ForeignPair(folder, c, p);
        std::vector<int32_t> ids;
        // One session a day: three sessions from day 10 fall on days 10, 11 and 12, so a test can
        // store one of these dates beforehand to make just that session a duplicate.
        for (int i = 0; i < sessions; ++i)
            ids.push_back(
                Recorded(f->db, f->ecg, f->client.ClientRecID, f->protocol.ProtocolRecID, Day(firstDay + i), 2, raw));
        return f->Export(ids);
    }

    // The Get dialog in the mode, run by `script`.
    void RunGet(int mode, const std::function<void(QDialog*)>& script, int expectedResult)
    {
        // The script runs inside DoModal. An Add that closes the dialog makes it return IdOk; a
        // script that leaves the dialog open, or closes it with its own button, makes it return
        // IdCancel.
        prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            script(d);
            return ResultOf(d);
        });
        CGetDataDlg dlg(nullptr, Services());
        dlg.nMode = mode;
        EXPECT_EQ(dlg.DoModal(), expectedResult);
        EXPECT_TRUE(prompt.Done());
    }
    // The Get dialog on `path` (a file or another database), Retrieve pressed, then `then`.
    void GetFrom(int mode, const std::string& path, const std::function<void(QDialog*)>& then, int expectedResult)
    {
        // then starts with the Retrieve done, so a message of the Retrieve has to be expected
        // before GetFrom is called. Tests that act between typing the path and pressing the button
        // use RunGet instead.
        RunGet(
            mode,
            [&](QDialog* d) {
                Control<QLineEdit>(d, "path")->setText(QString::fromStdString(path));
                EXPECT_TRUE(Click(d, "retrieve"));
                then(d);
            },
            expectedResult);
    }
    void GetFromFile(const std::string& path, const std::function<void(QDialog*)>& then, int expectedResult)
    {
        GetFrom(CGetDataDlg::ModeFile, path, then, expectedResult);
    }

    int SessionsOf(int client, int protocol = 0)
    {
        std::vector<CSessionRecord> list;
        // GetSessionList takes client 0 for all clients, so an id of 0, a client not made yet, is
        // answered here with a count of 0 instead.
        if (client != 0)
            Db().GetSessionList(client, protocol, list);
        return static_cast<int>(list.size());
    }

    std::vector<IdTextItem> Clients()
    {
        std::vector<IdTextItem> all;
        Db().GetClientList(all, false);
        return all;
    }

    // The search ignores letter case, so one made as late is counted for LATE. A result of 1 shows
    // both that the client exists and that it was not made twice.
    int ClientsCalled(const std::string& alias)
    {
        std::vector<IdTextItem> found;
        Db().FindClientsByAlias(found, alias);
        return static_cast<int>(found.size());
    }

    int adams = 0;
    int baker = 0;
    int rest = 0;
    int nRefreshed = 0;
};

} // namespace

TEST_F(ExchangeDialogs, PutToFileWritesThePathAsTheRuleGivesItAndMailsOneOrTwoFiles)
{
    // Two sessions of which the later one has raw records: the first case writes the export file
    // alone, the second the companion with it, and the mail gets one attachment or two.
    Recorded(Db(), Ecg(), adams, rest, Day(0), 2, 0);
    Recorded(Db(), Ecg(), adams, rest, Day(1), 2, 2);
    MailProgram mail(dir.File("bin"), true, 0);
    // A typed name without a suffix gets .exp, and one with two loses the last: visit becomes
    // visit.exp, second.exp.bak becomes second.exp. row is the session to choose, which decides
    // whether a companion is written.
    const struct {
        const char* typed;
        int row;
        const char* written;
        bool companion;
    } cases[] = {
        { "visit", 0, "visit.exp", false },
        { "second.exp.bak", 1, "second.exp", true },
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The mail log of the case before is removed, so the arguments compared at the end are
        // those of this Put.
        std::remove(mail.log.c_str());
        prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            if (first) {
                EXPECT_EQ(d->windowTitle(), "Put Data To File");
                const std::pair<const char*, int> controls[] = { { "path", 1264 }, { "changeFile", 1263 },
                    { "client", 1052 }, { "protocol", 1053 }, { "sessions", 1033 }, { "sendEmail", 1299 },
                    { "put", 1100 }, { "close", 2 }, { "help", 57670 } };
                for (const auto& [name, id] : controls)
                    EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
                EXPECT_EQ(Control<QCheckBox>(d, "sendEmail")->text(), "Send E-mail");
                EXPECT_EQ(Control<QPushButton>(d, "put")->text(), "Put");
                EXPECT_EQ(Control<QPushButton>(d, "changeFile")->text(), "Change &File");
                QStringList groups;
                for (const QGroupBox* g : d->findChildren<QGroupBox*>())
                    groups << g->title();
                EXPECT_EQ(groups, QStringList({ "&Target File", "Source session" }));
                EXPECT_EQ(Control<QListWidget>(d, "sessions")->selectionMode(), QAbstractItemView::MultiSelection);
                // A box with a single entry is disabled, as there is nothing to choose: the
                // fixture has two clients and one protocol.
                EXPECT_TRUE(Control<QComboBox>(d, "client")->isEnabled()) << "two clients";
                EXPECT_FALSE(Control<QComboBox>(d, "protocol")->isEnabled()) << "one protocol";
                EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Adams, Ann");
                first = false;
            }
            auto* sessions = Control<QListWidget>(d, "sessions");
            EXPECT_EQ(sessions->count(), 2);
            EXPECT_TRUE(sessions->item(0)->text().endsWith(" [2]")) << sessions->item(0)->text().toStdString();
            // Put stays disabled until there is both a session and a path. That is why both are
            // given before the click, which would do nothing on a disabled button.
            EXPECT_FALSE(Control<QPushButton>(d, "put")->isEnabled()) << "no session chosen, no path";
            sessions->item(c.row)->setSelected(true);
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(dir.File(c.typed)));
            Control<QCheckBox>(d, "sendEmail")->setChecked(true);
            EXPECT_TRUE(Click(d, "put"));
            return ResultOf(d);
        });
        CPutDataDlg dlg(nullptr, Services());
        EXPECT_EQ(dlg.DoModal(), Prompt::IdOk) << "a Put that worked closes the dialog";
        EXPECT_TRUE(prompt.Done());
        const std::string written = dir.File(c.written);
        EXPECT_GT(Files::Size(written), 0);
        // Each file is announced by an --attach of its own, the export file first and its
        // companion after it. The path passed on is the one written, not the one typed.
        std::vector<std::string> arguments { "--attach", written };
        if (c.companion) {
            arguments.push_back("--attach");
            arguments.push_back(CExportFile::CompanionPath(written));
        }
        EXPECT_EQ(mail.Arguments(), arguments);
    }
    // Files::Size answers -1 for a file that does not exist, so this shows that nothing was
    // written under the name as typed.
    EXPECT_EQ(Files::Size(dir.File("second.exp.bak")), -1);
}

TEST_F(ExchangeDialogs, AFailedPutIsSaidNamingItsTargetAndTheDialogCloses)
{
    Recorded(Db(), Ecg(), adams, rest, Day(0), 2, 1);
    MailProgram mail(dir.File("bin"), true, 0);
    // A file that is there but is no database makes the Put to a database fail at its opening; for
    // the file mode a folder that does not exist does the same for writing.
    WriteText(dir.File("text.mdb"), "no database");
    for (const int mode : { CPutDataDlg::ModeFile, CPutDataDlg::ModeDatabase }) {
        SCOPED_TRACE(mode);
        const std::string bad = mode == CPutDataDlg::ModeFile ? dir.File("missing/visit.exp") : dir.File("text.mdb");
        const std::string good = mode == CPutDataDlg::ModeFile ? dir.File("visit.exp") : dir.File("clinic.mdb");
        prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(bad));
            if (mode == CPutDataDlg::ModeFile) {
                Control<QCheckBox>(d, "sendEmail")->setChecked(true);
                prompt.Expect(bad, Prompt::IdOk, Prompt::Stop);
            } else {
                EXPECT_FALSE(Control<QCheckBox>(d, "sendEmail")->isEnabled());
                // The check runs while the message is up: the job's progress window must be gone
                // by then, or two windows would be on the screen at once.
                prompt.Expect(kCannotOpen, Prompt::IdOk, Prompt::NoIcon, [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        EXPECT_FALSE(w->objectName() == "ProgressDlg" && w->isVisible()) << "said once the job has ended";
                });
            }
            EXPECT_TRUE(Click(d, "put"));
            EXPECT_TRUE(prompt.Done()) << "one message";
            return ResultOf(d);
        });
        {
            CPutDataDlg dlg(nullptr, Services());
            dlg.nMode = mode;
            EXPECT_EQ(dlg.DoModal(), Prompt::IdOk) << "closed after the Put, whatever its outcome";
        }
        EXPECT_TRUE(prompt.Done());
        if (mode == CPutDataDlg::ModeFile) {
            EXPECT_EQ(mail.Arguments(), std::vector<std::string> {}) << "nothing mailed";
        }
        // The same again with a target that works: the failure before has left nothing behind that
        // stops a later Put. In the file mode this is also the one run that mails.
        prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(good));
            if (mode == CPutDataDlg::ModeFile)
                Control<QCheckBox>(d, "sendEmail")->setChecked(true);
            EXPECT_TRUE(Click(d, "put"));
            return ResultOf(d);
        });
        CPutDataDlg dlg(nullptr, Services());
        dlg.nMode = mode;
        EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
        EXPECT_TRUE(prompt.Done());
        EXPECT_GT(Files::Size(good), 0);
    }
    EXPECT_EQ(ReadText(dir.File("text.mdb")), "no database");
    // One list of arguments for the whole test: the failed Put added none and the Put to a
    // database has no mail. The companion takes the export file's name with ecg after it and the
    // suffix ex_.
    EXPECT_EQ(mail.Arguments(),
        (std::vector<std::string> { "--attach", dir.File("visit.exp"), "--attach", dir.File("visitecg.ex_") }))
        << "mail only after a written file";
}

TEST_F(ExchangeDialogs, ChangeFileAsksBeforeItReplacesAnExportFileOnly)
{
    WriteText(dir.File("a.exp"), "older");
    prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        // A name the rule cuts back to a file that exists is asked about again.
        prompt.ExpectFile(dir.File("a.exp.bak")).Expect("a.exp already exists.", Prompt::IdNo);
        // The picker returned a.exp.bak, so its own overwrite question was about another file.
        // Cutting the name gives a.exp, which exists, so the dialog asks by itself; No leaves the
        // path as it was, empty.
        EXPECT_TRUE(Click(d, "changeFile"));
        EXPECT_EQ(Control<QLineEdit>(d, "path")->text(), "");
        const Prompt::FileRequest asked = prompt.FileRequests().back();
        EXPECT_TRUE(asked.save);
        EXPECT_TRUE(asked.confirmOverwrite);
        EXPECT_EQ(asked.defaultSuffix, "exp");
        EXPECT_EQ(asked.filter, "Export Files (*.exp)");
        EXPECT_EQ(asked.fileName, "*.exp");
        prompt.ExpectFile(dir.File("b.exp"));
        EXPECT_TRUE(Click(d, "changeFile"));
        EXPECT_EQ(Control<QLineEdit>(d, "path")->text().toStdString(), dir.File("b.exp"));
        EXPECT_EQ(prompt.FileRequests().back().fileName, "*.exp");
        return 0;
    });
    CPutDataDlg put(nullptr, Services());
    put.DoModal();
    EXPECT_TRUE(prompt.Done());

    // A Put to a database picks a file to save to but asks nothing about an existing one, since
    // its sessions are added to those there. A Get picks a file to open.
    const struct {
        bool get;
        int mode;
        bool save;
        bool confirm;
        const char* filter;
    } pickers[] = {
        { false, CPutDataDlg::ModeDatabase, true, false, "Database Files (*.mdb)" },
        { true, CGetDataDlg::ModeFile, false, false, "Export Files (*.exp)" },
        { true, CGetDataDlg::ModeDatabase, false, false, "Database Files (*.mdb)" },
    };
    for (const auto& k : pickers) {
        prompt.ExpectDialog(k.get ? IDD_GET_DATA : IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            prompt.ExpectFile(dir.File("c.x.y"));
            EXPECT_TRUE(Click(d, "changeFile"));
            // The rule for names holds in each of the three pickers: c.x.y is cut to c.x, and
            // neither .exp nor .mdb is added to a name that has a suffix left.
            EXPECT_EQ(Control<QLineEdit>(d, "path")->text().toStdString(), dir.File("c.x"));
            const Prompt::FileRequest asked = prompt.FileRequests().back();
            EXPECT_EQ(asked.save, k.save);
            // The overwrite question has a meaning for saving alone, so the flag of an open
            // request is not looked at.
            EXPECT_EQ(asked.confirmOverwrite && asked.save, k.confirm);
            EXPECT_EQ(asked.filter, k.filter);
            return 0;
        });
        if (k.get) {
            CGetDataDlg dlg(nullptr, Services());
            dlg.nMode = k.mode;
            dlg.DoModal();
        } else {
            CPutDataDlg dlg(nullptr, Services());
            dlg.nMode = k.mode;
            dlg.DoModal();
        }
        EXPECT_TRUE(prompt.Done());
    }
}

namespace {

// Without a year the birthday stays unset, which is a case of its own in the matching: unset
// matches unset, but not a date. All dates given fall on 7 July, so two differ by the year alone.
CClientRecord Person(const char* last, const char* first, const char* alias, int bornYear = 0)
{
    CClientRecord c;
    c.LastName = last;
    c.FirstName = first;
    c.ClientId = alias;
    if (bornYear)
        c.Birthday.SetDate(bornYear, 7, 7);
    return c;
}

// Another installation's pair at `main` and `ecg`: the protocol "Rest" and, for each
// client, one session of two trials, the first with a raw record.
void MakeOtherPair(const std::string& main, const std::string& ecg, std::vector<CClientRecord> clients)
{
    // The objects that write the two files end on return, so the dialog finds a complete pair. The
    // function is void because the ASSERTs in it need that.
    CFFDbase other;
    other.SetPath(main);
    ASSERT_TRUE(other.Open());
    CECGDatabase otherEcg;
    otherEcg.SetPath(ecg);
    // Made with the main database's pair mark, as that installation's program makes it.
    otherEcg.RestorePairMark(PairMark::Of(*other.dbDVX), FALSE);
    CProtocolRecord p;
    p.Name = "Rest";
    other.AddProtocol(&p);
    for (CClientRecord& c : clients) {
        other.AddClient(0, &c);
        // Each client's session falls on day 3. Equal dates do not make them duplicates, because a
        // session is compared within its own client.
        Recorded(other, otherEcg, c.ClientRecID, p.ProtocolRecID, Day(3), 2, 1);
    }
}

} // namespace

// The file's client is found by its alias (letter case of A to Z ignored) whatever its
// names and birthday; a file client without an alias finds only a stored client without
// one of the same names and birthday. The file's own client is shown beside the one
// proposed. Of two proposed the second is chosen. A second Get of each file adds nothing
// and says so. Each case has an alias or names of its own.
TEST_F(ExchangeDialogs, AFilesClientIsFoundByItsAliasAndASecondGetOfTheFileAddsNothing)
{
    const std::string ivanov = "\u0418\u0432\u0430\u043d\u043e\u0432", petrov = "\u041f\u0435\u0442\u0440\u043e\u0432";
    const std::string pyotr = "\u041f\u0451\u0442\u0440", iv = "\u0418\u0432";
    const QString ivanovPyotr = QString::fromStdString(ivanov + ", " + pyotr);
    struct Case {
        const char* what;
        std::vector<CClientRecord> stored;
        CClientRecord file;
        QStringList offered;
        int gets; // the stored client that gets the session; -1: the file's, added
        std::string shown;
    };
    // The alias decides when the file has one, and names with birthday when it has none. An alias
    // on one side and none on the other is no match, whatever else agrees, so the file's client is
    // added.
    const Case cases[] = {
        { "the same alias, names and birthday", { Person("Lee", "Al", "L1", 1960) }, Person("Lee", "Al", "L1", 1960),
            { "Lee, Al" }, 0, "In the file: Lee, Al (alias L1, born " },
        { "the alias in other letter case, other names, another birthday", { Person("Lee", "Al", "l2", 1961) },
            Person("Elsewhere", "Bo", "L2", 1960), { "Lee, Al" }, 0, "In the file: Elsewhere, Bo (alias L2, born " },
        { "another alias, the same names and birthday", { Person("Lee", "Al", "L3", 1960) },
            Person("Lee", "Al", "L3x", 1960), { "Lee, Al" }, -1, "In the file: Lee, Al (alias L3x, born " },
        { "two of the alias (kept from before)", { Person("Lee", "Al", "L4"), Person("Lee", "Bo", "L4") },
            Person("Lee", "Al", "L4", 1960), { "Lee, Al", "Lee, Bo" }, 1, "In the file: Lee, Al (alias L4, born " },
        { "an alias the file cannot carry whole, compared as it carries it",
            { Person("Lee", "Al", (iv + "5").c_str()) }, Person(ivanov.c_str(), pyotr.c_str(), (iv + "5").c_str()),
            { "Lee, Al" }, 0, "In the file: ??????, ???? (alias ??5)" },
        { "no alias, the same names regardless of case and birthday", { Person("NOLAN", "al", "", 1960) },
            Person("Nolan", "Al", "", 1960), { "NOLAN, al" }, 0, "In the file: Nolan, Al (no alias, born " },
        { "no alias and no birthday on either side", { Person("Ness", "Al", "") }, Person("Ness", "Al", ""),
            { "Ness, Al" }, 0, "In the file: Ness, Al (no alias)" },
        { "no alias, another birthday", { Person("Nash", "Al", "", 1961) }, Person("Nash", "Al", "", 1960),
            { "Nash, Al" }, -1, "In the file: Nash, Al (no alias, born " },
        { "no alias, a birthday on one side only", { Person("Noble", "Al", "") }, Person("Noble", "Al", "", 1960),
            { "Noble, Al" }, -1, "In the file: Noble, Al (no alias, born " },
        { "no alias, another first name", { Person("Nye", "Al", "", 1960) }, Person("Nye", "Bo", "", 1960),
            { "Nye, Bo" }, -1, "In the file: Nye, Bo (no alias, born " },
        { "no alias in the file, the same person stored with one", { Person("North", "Al", "N1", 1960) },
            Person("North", "Al", "", 1960), { "North, Al" }, -1, "In the file: North, Al (no alias, born " },
        { "an alias in the file, the same person stored without", { Person("Neal", "Al", "", 1960) },
            Person("Neal", "Al", "N2", 1960), { "Neal, Al" }, -1, "In the file: Neal, Al (alias N2, born " },
        // The file holds "??????, ????": both stored names have that form, so both are offered.
        { "names without an alias the file cannot carry whole, compared as it carries them",
            { Person(ivanov.c_str(), pyotr.c_str(), ""), Person(petrov.c_str(), pyotr.c_str(), "") },
            Person(ivanov.c_str(), pyotr.c_str(), ""), { ivanovPyotr, QString::fromStdString(petrov + ", " + pyotr) },
            1, "In the file: ??????, ???? (no alias)" },
    };
    const auto clientCount = [this] { return static_cast<int>(Clients().size()); };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = clientCount();
        std::vector<int> ids;
        // stored is a copy, since AddClient writes the new id into the record it is given and the
        // table is const.
        for (CClientRecord stored : c.stored)
            ids.push_back(Db().AddClient(0, &stored));
        const std::string file = ForeignExportOf("far" + std::to_string(++n), c.file, "Rest", 1, 0);
        int taken = 0;
        GetFromFile(
            file,
            [&](QDialog* d) {
                auto* client = Control<QComboBox>(d, "client");
                auto* shown = Control<QLabel>(d, "fileClient");
                // isVisibleTo asks whether the label would show once the dialog does, so the check
                // does not depend on the dialog being on the screen.
                EXPECT_TRUE(shown->isVisibleTo(d));
                // The beginning is compared, since the birth date that may follow is left out of
                // the table's texts.
                EXPECT_TRUE(shown->text().startsWith(QString::fromStdString(c.shown))) << shown->text().toStdString();
                EXPECT_EQ(Texts(client), c.offered);
                EXPECT_EQ(client->isEnabled(), c.offered.size() > 1);
                if (c.gets < 0) {
                    EXPECT_EQ(client->currentData().toInt(), 0) << "a new client";
                }
                // Where two are offered the second is taken, not the one the box proposes, so the
                // result shows that the user's choice counts.
                if (client->count() > 1)
                    Choose(client, 1);
                Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
                prompt.Expect(kComplete);
                EXPECT_TRUE(Click(d, "add"));
                // Read after the Add: a client just made has an id by now, while the box held 0
                // for it before.
                taken = client->currentData().toInt();
            },
            Prompt::IdOk);
        // The other stored clients are looked at as well, so a session that went to the wrong one
        // is named by its index. With gets at -1 none of them may have it.
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(SessionsOf(ids[i]), static_cast<int>(i) == c.gets ? 1 : 0) << i;
        if (c.gets >= 0) {
            EXPECT_EQ(taken, ids[static_cast<size_t>(c.gets)]);
        }
        EXPECT_EQ(SessionsOf(taken), 1);
        // A case without a match adds the file's client to the stored ones: one stored and none
        // matching gives before + 2, and two stored with the second chosen gives before + 2 as
        // well.
        const int after = before + static_cast<int>(ids.size()) + (c.gets < 0 ? 1 : 0);
        EXPECT_EQ(clientCount(), after);

        // The same file again: the client that took the session is proposed, and nothing
        // is added.
        GetFromFile(
            file,
            [&](QDialog* d) {
                auto* client = Control<QComboBox>(d, "client");
                if (client->count() > 1)
                    Choose(client, 1);
                EXPECT_EQ(client->currentData().toInt(), taken);
                Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
                // Two messages come from one session: the duplicate as it is reached, then the
                // summary. The dialog closes with IdOk all the same.
                prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon).Expect(kNothingAdded);
                EXPECT_TRUE(Click(d, "add"));
            },
            Prompt::IdOk);
        EXPECT_EQ(SessionsOf(taken), 1);
        EXPECT_EQ(clientCount(), after);
    }
}

// A client of the file's alias that another instance made after the Retrieve is the one
// the session goes to; no second client of the alias is made.
TEST_F(ExchangeDialogs, AClientOfTheAliasMadeSinceTheRetrieveIsTakenNotDoubled)
{
    const std::string file = ForeignExport("far", "LATE", "Late", "Al", "Rest", 1, 0);
    int late = 0;
    GetFromFile(
        file,
        [&](QDialog* d) {
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentData().toInt(), 0) << "a new client";
            // The client is made after the box was filled, so the box still says new. The Add has
            // to look for the alias again itself, or it would make a second one.
            late = AddClient("Later", "Al", "late");
            Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
            prompt.Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    EXPECT_EQ(ClientsCalled("LATE"), 1);
    EXPECT_EQ(SessionsOf(late), 1);
}

// Two files of two people without an alias: each session under its own person.
TEST_F(ExchangeDialogs, TwoFilesOfTwoPeopleWithoutAnAliasBringTwoClients)
{
    for (const char* last : { "First", "Second" }) {
        const std::string file = ForeignExport(std::string("far-") + last, "", last, "Person", "Rest", 1, 0);
        GetFromFile(
            file,
            [&](QDialog* d) {
                EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), QString(last) + ", Person");
                Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
                prompt.Expect(kComplete);
                EXPECT_TRUE(Click(d, "add"));
            },
            Prompt::IdOk);
    }
    std::vector<IdTextItem> found;
    ASSERT_TRUE(Db().FindClients(found, "Person", ""));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(SessionsOf(found[0].id), 1);
    EXPECT_EQ(SessionsOf(found[1].id), 1);
}

TEST_F(ExchangeDialogs, ANewClientIsAddedOnceAlsoAfterAddsThatFailed)
{
    const std::string file = ForeignExport("far", "CC", "Carter", "Far", "Walk", 2, 1);
    // The trigger belongs to this connection and refuses each new protocol with the given text,
    // which is then the reason the user sees. Client and protocol go in together, so neither may
    // stay when one of them fails.
    ASSERT_TRUE(Db().dbDVX->Exec(
        "CREATE TEMP TRIGGER noProtocol BEFORE INSERT ON Protocol BEGIN SELECT RAISE(ABORT, 'protocol refused'); END"));
    GetFromFile(
        file,
        [&](QDialog* d) {
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Carter, Far");
            EXPECT_EQ(Control<QComboBox>(d, "protocol")->currentText(), "Walk");
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 2);
            // The protocol refused: the client goes back with it.
            prompt.Expect("protocol refused", Prompt::IdOk, Prompt::Stop);
            EXPECT_TRUE(Click(d, "add"));
            EXPECT_EQ(d->result(), 0);
            EXPECT_EQ(ClientsCalled("CC"), 0);
            // The sessions refused: client and protocol stay, added once.
            ASSERT_TRUE(Db().dbDVX->Exec("DROP TRIGGER noProtocol"));
            ASSERT_TRUE(Db().dbDVX->Exec(
                "CREATE TEMP TRIGGER noSession BEFORE INSERT ON Session BEGIN SELECT RAISE(ABORT, 'session refused'); END"));
            // This time the client and protocol are in before the sessions fail. They stay, and
            // the third try has to use them again rather than add others.
            prompt.Expect("session refused", Prompt::IdOk, Prompt::Stop);
            EXPECT_TRUE(Click(d, "add"));
            EXPECT_EQ(ClientsCalled("CC"), 1);
            ASSERT_TRUE(Db().dbDVX->Exec("DROP TRIGGER noSession"));
            prompt.Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    ASSERT_EQ(ClientsCalled("CC"), 1);
    std::vector<IdTextItem> found;
    Db().FindClientsByAlias(found, "CC");
    EXPECT_EQ(SessionsOf(found[0].id), 2);
    // The fixture's Rest and the file's Walk: three tries have added the protocol once.
    EXPECT_EQ(Protocols().size(), 2u);
    EXPECT_GE(nRefreshed, 1) << "the list pane shows the new client";
}

TEST_F(ExchangeDialogs, ADuplicateAmongTheChosenStillLetsTheOthersIn)
{
    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 3, 0, 10);
    // The file has days 10, 11 and 12; with day 11 stored beforehand the second of its three
    // sessions is the duplicate.
    AddSession(adams, rest, Day(11));
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 3);
            prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon).Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    EXPECT_EQ(SessionsOf(adams, rest), 3);
    // Two sessions of two trials came in. The session stored beforehand has no trial rows, so rows
    // of the duplicate copied in as well would show as 6.
    EXPECT_EQ(Db().GetTrialCount(adams, 0), 4);
}

// A companion the export file says was written with it, and that cannot be read, is said at
// the Retrieve with its cause, before anything is added; the sessions then come in without
// raw records. With the companion in place nothing is said and they come in with them.
TEST_F(ExchangeDialogs, ACompanionThatCannotBeReadIsSaidAtTheRetrieve)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* why; // null: nothing said
    } cases[] = {
        { "in place", [](const std::string&) {}, nullptr },
        { "missing", [](const std::string& c) { std::remove(c.c_str()); }, "No such file or directory" },
        { "a FIFO", [](const std::string& c) { ASSERT_EQ(std::remove(c.c_str()) | mkfifo(c.c_str(), 0600), 0); },
            "it is a FIFO (named pipe), not a file" },
        { "a folder", [](const std::string& c) { ASSERT_EQ(std::remove(c.c_str()) | mkdir(c.c_str(), 0700), 0); },
            "it is a folder, not a file" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // n is both the folder's number and the session's day. The cases share the client Adams,
        // so without a new day each later session would be a duplicate of the first.
        const std::string file = ForeignExport("far" + std::to_string(n), "AA", "Adams", "Ann", "Rest", 1, 2, n);
        ++n;
        const std::string companion = CExportFile::CompanionPath(file);
        c.make(companion);
        const int raw = Ecg().GetECGCount();
        RunGet(
            CGetDataDlg::ModeFile,
            [&](QDialog* d) {
                Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
                if (c.why)
                    prompt.Expect("The raw records written with " + file + " cannot be read from " + companion + ": "
                            + c.why + "; the sessions are read without raw records.",
                        Prompt::IdOk, Prompt::Exclamation);
                EXPECT_TRUE(Click(d, "retrieve"));
                // Asked before the Add is pressed: the user learns of the missing raw records
                // while the dialog can still be closed with nothing added.
                EXPECT_TRUE(prompt.Done()) << "said at the Retrieve";
                Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
                prompt.Expect(kComplete);
                EXPECT_TRUE(Click(d, "add"));
            },
            Prompt::IdOk);
        EXPECT_EQ(SessionsOf(adams, rest), n);
        EXPECT_EQ(Ecg().GetECGCount(), raw + (c.why ? 0 : 2));
    }
}

// A session that cannot be added is left out whole, the others go in, and the end says
// which session was left out and why, never that the adding is complete.
TEST_F(ExchangeDialogs, AGetSessionThatFailsLeavesNoRowOfIt)
{
    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 2, 2);
    // The second session's second trial row is refused.
    ASSERT_TRUE(Db().dbDVX->Exec("CREATE TEMP TRIGGER fourth BEFORE INSERT ON \"Primary Data\" WHEN (SELECT count(*) FROM "
                                 "\"Primary Data\") >= 3 BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    // The trigger looks at the rows present before an insert. The first session brings them to 2
    // and the second session's first row to 3, so it is the fourth insert, in the middle of that
    // session, that fails.
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 2);
            prompt.Expect("1 of the 2 sessions chosen was added. This session could not be added from " + file + ":\n"
                    + Day(1).FormatLocale() + "\n\nrefused by test",
                Prompt::IdOk, Prompt::Stop);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    std::vector<CSessionRecord> list;
    Db().GetSessionList(adams, rest, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].DateCreated, Day(0));
    // Two trial rows and two raw records are those of the first session: the second one's first
    // row was taken back with the rest.
    EXPECT_EQ(Db().GetTrialCount(adams, 0), 2);
    EXPECT_EQ(Ecg().GetECGCount(), 2);
}

TEST_F(ExchangeDialogs, AGetOfOnlyDuplicatesSaysThatNothingWasAdded)
{
    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 2, 0, 10);
    AddSession(adams, rest, Day(10));
    AddSession(adams, rest, Day(11));
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 2);
            prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon)
                .Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon)
                .Expect(kNothingAdded);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    EXPECT_EQ(SessionsOf(adams, rest), 2);
    for (const std::string& shown : prompt.Shown())
        EXPECT_EQ(shown.find(kComplete), std::string::npos) << shown;
}

TEST_F(ExchangeDialogs, EveryChosenSessionIsTakenAlsoBeyondAHundred)
{
    // 101 sessions, one more than a hundred, so a limit at that number would lose the last one.
    for (int i = 0; i < 101; ++i)
        AddSession(adams, rest, Day(i));
    prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        auto* sessions = Control<QListWidget>(d, "sessions");
        EXPECT_EQ(sessions->count(), 101);
        SelectRows(sessions, 0, 101);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(dir.File("many.exp")));
        EXPECT_TRUE(Click(d, "put"));
        return ResultOf(d);
    });
    CPutDataDlg put(nullptr, Services());
    EXPECT_EQ(put.DoModal(), Prompt::IdOk);
    CExportFile in;
    ASSERT_TRUE(in.Read(dir.File("many.exp")));
    ASSERT_EQ(in.Sessions.size(), 101u);
    EXPECT_EQ(in.Sessions.front().Record.DateCreated, Day(0));
    EXPECT_EQ(in.Sessions.back().Record.DateCreated, Day(100));

    const std::string file = ForeignExport("far", "ZZ", "Zeta", "Far", "Rest", 101, 0);
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 101);
            prompt.Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    std::vector<IdTextItem> zeta;
    Db().FindClientsByAlias(zeta, "ZZ");
    ASSERT_EQ(zeta.size(), 1u);
    EXPECT_EQ(SessionsOf(zeta[0].id), 101);
}

TEST_F(ExchangeDialogs, MoveNeverOffersTheSourceClientAndTakesTheRawRecordsAlong)
{
    AddClient("Cole", "Cy", "CY");
    const int moved = Recorded(Db(), Ecg(), adams, rest, Day(0), 2, 2);
    Recorded(Db(), Ecg(), adams, rest, Day(1), 2, 2);
    prompt.ExpectDialog(IDD_MOVE_SESSION, [&](void* p) {
        QDialog* d = AsDialog(p);
        EXPECT_EQ(d->windowTitle(), "Move Session");
        const std::pair<const char*, int> controls[] = { { "sourceClient", 1052 }, { "sourceProtocol", 1053 },
            { "sourceSessions", 1033 }, { "destClient", 1057 }, { "destProtocol", 1060 }, { "destSessions", 1035 },
            { "move", 1100 }, { "close", 2 }, { "help", 57670 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d, name)->property("controlId").toInt(), id) << name;
        EXPECT_EQ(Control<QPushButton>(d, "move")->text(), "&Move session");
        auto* destClient = Control<QComboBox>(d, "destClient");
        EXPECT_EQ(Texts(destClient), QStringList({ "Baker, Bob", "Cole, Cy" }));
        EXPECT_EQ(destClient->currentIndex(), 0);
        EXPECT_FALSE(Control<QComboBox>(d, "destProtocol")->isEnabled());
        EXPECT_EQ(Control<QComboBox>(d, "destProtocol")->currentText(), "Rest");
        auto* source = Control<QListWidget>(d, "sourceSessions");
        auto* dest = Control<QListWidget>(d, "destSessions");
        EXPECT_EQ(source->count(), 2);
        EXPECT_EQ(dest->count(), 0);
        source->setCurrentRow(0);
        EXPECT_TRUE(Click(d, "move"));
        EXPECT_EQ(source->count(), 1);
        EXPECT_EQ(dest->count(), 1);
        EXPECT_EQ(d->result(), 0) << "open for further moves";
        // Another source client: the destinations are every client but that one.
        auto* sourceClient = Control<QComboBox>(d, "sourceClient");
        // Baker as the source puts Adams first among the destinations. The source list then holds
        // the moved session and the destination list the one that stayed with Adams.
        Choose(sourceClient, sourceClient->findText("Baker, Bob"));
        EXPECT_EQ(Texts(destClient), QStringList({ "Adams, Ann", "Cole, Cy" }));
        EXPECT_EQ(source->count(), 1);
        EXPECT_EQ(dest->count(), 1) << "Adams's other session";
        EXPECT_TRUE(Click(d, "close"));
        return ResultOf(d);
    });
    CMoveSessionDlg dlg(nullptr, Services());
    dlg.DoModal();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(SessionsOf(baker, rest), 1);
    std::vector<EcgTrialRef> refs;
    // Raw records are found by client, protocol and session together. The session keeps its id
    // when it moves, so the same id finds both records under Baker and, in the next query, none
    // under Adams.
    Ecg().GetSessionECGs(baker, rest, moved, refs);
    EXPECT_EQ(refs.size(), 2u);
    Ecg().GetSessionECGs(adams, rest, moved, refs);
    EXPECT_TRUE(refs.empty());
}

TEST_F(ExchangeDialogs, GetFromAnotherDatabaseLocksItsPathAndAMistypedOneMakesNothing)
{
    MakeOtherPair(dir.File("clinic.mdb"), dir.File("clinicecg.mdb"), { Person("Dunn", "Di", "DD") });
    RunGet(
        CGetDataDlg::ModeDatabase,
        [&](QDialog* d) {
            auto* path = Control<QLineEdit>(d, "path");
            // Nothing to choose before a Retrieve, nor after one that failed.
            EXPECT_FALSE(Control<QComboBox>(d, "client")->isEnabled());
            EXPECT_FALSE(Control<QComboBox>(d, "protocol")->isEnabled());
            // No file has this name. SQLite can make a database that is missing, so the Retrieve
            // has to refuse such a path without that; a check at the end looks for the file on the
            // disk.
            path->setText(QString::fromStdString(dir.File("typo.mdb")));
            prompt.Expect(kCannotOpen, Prompt::IdOk, Prompt::NoIcon);
            EXPECT_TRUE(Click(d, "retrieve"));
            EXPECT_TRUE(path->isEnabled());
            EXPECT_FALSE(Control<QPushButton>(d, "add")->isEnabled());
            EXPECT_FALSE(Control<QComboBox>(d, "client")->isEnabled());
            path->setText(QString::fromStdString(dir.File("clinic.mdb")));
            EXPECT_TRUE(Click(d, "retrieve"));
            // After a Retrieve that worked the path can no longer be edited, so what the lists
            // show and what an Add copies come from the same database.
            EXPECT_FALSE(path->isEnabled());
            EXPECT_FALSE(Control<QPushButton>(d, "changeFile")->isEnabled());
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Dunn, Di");
            auto* sessions = Control<QListWidget>(d, "sessions");
            EXPECT_EQ(sessions->count(), 1);
            // The count is tested again so that item(0) is not used on an empty list, where it
            // would be null.
            if (sessions->count() == 1) {
                EXPECT_TRUE(sessions->item(0)->text().endsWith(" [2]"));
                sessions->item(0)->setSelected(true);
                // No message is expected: between databases an Add without trouble closes the
                // dialog in silence, unlike one from a file, which says it is complete.
                EXPECT_TRUE(Click(d, "add"));
            }
        },
        Prompt::IdOk);
    EXPECT_EQ(Files::Size(dir.File("typo.mdb")), -1);
    std::vector<IdTextItem> dunn;
    Db().FindClientsByAlias(dunn, "DD");
    ASSERT_EQ(dunn.size(), 1u);
    EXPECT_EQ(SessionsOf(dunn[0].id, rest), 1);
    EXPECT_EQ(Ecg().GetECGCount(), 1);
}

// Get from another database: its client of an alias stored here (in other letter case,
// under other names) brings its session to the client here; its client without an alias
// comes in once. Each Get done twice: the second adds nothing and says so.
TEST_F(ExchangeDialogs, GetFromAnotherDatabaseFindsTheClientByAliasAndASecondGetAddsNothing)
{
    // Adams has another first name and a birthday here but the alias aa, which is enough; Brown
    // has no alias and finds nobody. Together they cover both ways of matching between databases.
    MakeOtherPair(dir.File("clinic.mdb"), dir.File("clinicecg.mdb"),
        { Person("Adams", "Annette", "aa", 1961), Person("Brown", "Bob", "", 1960) });
    // otherClient is the place in the dialog's client box, which lists the other database's
    // clients. already says whether the session has been brought before and its duplicate message
    // is due.
    const auto getSession = [&](int otherClient, bool already) {
        GetFrom(
            CGetDataDlg::ModeDatabase, dir.File("clinic.mdb"),
            [&](QDialog* d) {
                Choose(Control<QComboBox>(d, "client"), otherClient);
                Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
                if (already)
                    prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon);
                EXPECT_TRUE(Click(d, "add"));
            },
            Prompt::IdOk);
    };
    for (const bool already : { false, true }) {
        SCOPED_TRACE(already ? "again" : "first");
        getSession(0, already);
        EXPECT_EQ(SessionsOf(adams, rest), 1);
        EXPECT_EQ(Clients().size(), 2u) << "Adams, Annette is the client of alias AA";
    }
    for (const bool already : { false, true }) {
        SCOPED_TRACE(already ? "again" : "first");
        getSession(1, already);
        const std::vector<IdTextItem> all = Clients();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[2].text, "Brown, Bob");
        EXPECT_EQ(SessionsOf(all[2].id, rest), 1);
    }
    EXPECT_EQ(Ecg().GetECGCount(), 2);
    EXPECT_EQ(Db().GetTrialCount(0, 0), 4);
}

namespace {

// Another instance's removal of a session (its trial rows with it), on a connection of its
// own.
void RemovedElsewhere(const std::string& database, int session)
{
    // A second connection to the file, so the program's own objects know nothing of the change
    // until they read again. It is opened without the flag to create, so a wrong path fails here
    // instead of making an empty database.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string of = " WHERE SessionRecID = " + std::to_string(session);
    // The trial rows go before the session they belong to, so no row is left pointing at a session
    // that is gone, not even for a moment.
    const std::string sql = "DELETE FROM \"Primary Data\"" + of + "; DELETE FROM \"Session\"" + of;
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

// Rows are chosen by record id, since after several cases the list also holds sessions of earlier
// ones and a row number would not say which is which.
void SelectIds(QListWidget* list, const std::vector<int>& ids)
{
    for (int row = 0; row < list->count(); ++row)
        if (std::find(ids.begin(), ids.end(), RecordIdOf(list->item(row))) != ids.end())
            list->item(row)->setSelected(true);
}

constexpr const char* kGone = "The session is no longer in the database (it was removed or moved meanwhile).";

} // namespace

// A chosen session that another instance removed after the list was filled is named by its
// date with those not put, and the others are put; with none left, nothing is made, and the
// dialog never closes as after a Put that worked without a word.
TEST_F(ExchangeDialogs, APutNamesTheChosenSessionsRemovedSinceTheListWasFilled)
{
    const struct {
        const char* what;
        int mode;
        bool both; // chosen: both sessions, else the removed one alone
    } cases[] = {
        { "to a file, one of two removed", CPutDataDlg::ModeFile, true },
        { "to a file, the only one removed", CPutDataDlg::ModeFile, false },
        { "to another database, one of two removed", CPutDataDlg::ModeDatabase, true },
        { "to another database, the only one removed", CPutDataDlg::ModeDatabase, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The days are taken in pairs before n is raised: the first case uses days 0 and 1. After
        // the raise the removed session's day is 2 * n - 1 and the kept one's 2 * n - 2, as the
        // later lines have it.
        const int kept = Recorded(Db(), Ecg(), adams, rest, Day(2 * n), 2, 1);
        const int removed = Recorded(Db(), Ecg(), adams, rest, Day(2 * n + 1), 2, 1);
        const std::string target
            = dir.File("put" + std::to_string(++n) + (c.mode == CPutDataDlg::ModeFile ? ".exp" : ".mdb"));
        const std::string verb = c.mode == CPutDataDlg::ModeFile ? "written" : "copied";
        const std::string said = (c.both ? "1 of the 2 sessions chosen was " + verb + ". This session"
                                         : std::string("The session chosen"))
            + " could not be " + verb + " to " + target + ":\n" + Day(2 * n - 1).FormatLocale() + "\n\n" + kGone;
        prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            auto* sessions = Control<QListWidget>(d, "sessions");
            SelectIds(sessions, c.both ? std::vector<int> { kept, removed } : std::vector<int> { removed });
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(target));
            // The list was filled when the dialog opened, so the session goes from the database
            // while it is still shown and chosen.
            RemovedElsewhere(Db().GetPath(), removed);
            prompt.Expect(said, Prompt::IdOk, Prompt::Stop);
            EXPECT_TRUE(Click(d, "put"));
            return ResultOf(d);
        });
        CPutDataDlg dlg(nullptr, Services());
        dlg.nMode = c.mode;
        EXPECT_EQ(dlg.DoModal(), Prompt::IdOk) << "closed after the Put, whatever its outcome";
        EXPECT_TRUE(prompt.Done());
        if (!c.both) {
            // The target must not appear when no session is left to put: an empty export file or
            // database would look like a result.
            EXPECT_EQ(Files::Size(target), -1) << "nothing to put, nothing made";
            continue;
        }
        if (c.mode == CPutDataDlg::ModeFile) {
            CExportFile in;
            ASSERT_TRUE(in.Read(target)) << in.Error();
            ASSERT_EQ(in.Sessions.size(), 1u);
            EXPECT_EQ(in.Sessions[0].Record.DateCreated, Day(2 * n - 2));
            // The kept session's own raw record; that of the removed one is still in the raw
            // database and must not come along.
            EXPECT_EQ(in.EcgRecordCount(), 1u);
        } else {
            CSqlDatabase file;
            ASSERT_TRUE(file.Open(target, false));
            for (const auto& [table, rows] : { std::pair<const char*, int64_t> { "Session", 1 }, { "Primary Data", 2 } }) {
                CSqlStatement count = file.Prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
                ASSERT_TRUE(count && count.Step() == CSqlStatement::Row);
                EXPECT_EQ(count.Int(0), rows) << table;
            }
        }
    }
}

// So does a Get from another database for a session removed there after the Retrieve.
TEST_F(ExchangeDialogs, AGetFromAnotherDatabaseNamesTheChosenSessionsRemovedSinceTheRetrieve)
{
    MakeOtherPair(dir.File("clinic.mdb"), dir.File("clinicecg.mdb"), { Person("Dunn", "Di", "DD") });
    int removed = 0;
    {
        CFFDbase other;
        other.SetPath(dir.File("clinic.mdb"));
        ASSERT_TRUE(other.Open());
        CECGDatabase otherEcg;
        otherEcg.SetPath(dir.File("clinicecg.mdb"));
        std::vector<CSessionRecord> list;
        other.GetSessionList(0, 0, list);
        ASSERT_EQ(list.size(), 1u);
        // MakeOtherPair gave the client one session on day 3. The one of day 40 is added beside
        // it, under the same client and protocol, and is the one to vanish.
        removed = Recorded(other, otherEcg, list[0].ClientRecID, list[0].ProtocolRecID, Day(40), 2, 0);
    }
    GetFrom(
        CGetDataDlg::ModeDatabase, dir.File("clinic.mdb"),
        [&](QDialog* d) {
            auto* sessions = Control<QListWidget>(d, "sessions");
            ASSERT_EQ(sessions->count(), 2);
            SelectRows(sessions, 0, 2);
            // Removed after the Retrieve, so the dialog still lists two. The Add has to notice at
            // the copy that one of them is gone.
            RemovedElsewhere(dir.File("clinic.mdb"), removed);
            prompt.Expect("1 of the 2 sessions chosen was added. This session could not be added from "
                    + dir.File("clinic.mdb") + ":\n" + Day(40).FormatLocale() + "\n\n" + kGone,
                Prompt::IdOk, Prompt::Stop);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    std::vector<IdTextItem> dunn;
    Db().FindClientsByAlias(dunn, "DD");
    ASSERT_EQ(dunn.size(), 1u);
    EXPECT_EQ(SessionsOf(dunn[0].id), 1);
}

// A session the other database has already is said when the copy reaches it, the sessions
// before it copied and those after it still to come; the others of the list go on.
TEST_F(ExchangeDialogs, APutOrGetBetweenDatabasesSaysADuplicateWhenItReachesItAndCopiesTheOthers)
{
    // The receiving file's sessions of the client of that alias.
    const auto sessionsIn = [](const std::string& path, const char* alias) {
        // The lambda opens a connection of its own, which sees committed data alone. What it
        // counts while the copy is going on is therefore settled and not part of an open
        // transaction.
        CSqlDatabase file;
        EXPECT_TRUE(file.Open(path, false));
        CSqlStatement count = file.Prepare("SELECT count(*) FROM \"Session\" JOIN \"Client\" USING (\"ClientRecID\") "
                                           "WHERE \"ClientId\" = ?1");
        count.BindText(1, alias);
        return count && count.Step() == CSqlStatement::Row ? static_cast<int>(count.Int(0)) : -1;
    };
    for (const bool get : { false, true }) {
        SCOPED_TRACE(get ? "Get" : "Put");
        // Three sessions on the sending side, the second of them on the receiving one: Adams
        // put to the other file, Baker got from it.
        const int client = get ? baker : adams;
        const char* alias = get ? "BB" : "AA";
        const std::string other = dir.File(get ? "get.mdb" : "put.mdb");
        {
            CFFDbase file;
            file.SetPath(other);
            ASSERT_TRUE(file.Open());
            CECGDatabase fileEcg;
            fileEcg.SetPath(dir.File(get ? "getecg.mdb" : "putecg.mdb"));
            CClientRecord c;
            ASSERT_TRUE(Db().GetClient(client, &c));
            ASSERT_NE(file.AddClient(0, &c), 0);
            CProtocolRecord p = Protocol(rest);
            ASSERT_TRUE(file.AddProtocol(&p));
            for (int day = 0; day < 3; ++day) {
                // For a Get the other file receives days 0, 1 and 2 and this database day 1; for a
                // Put it is the reverse. Day 1 is thus in both, and it comes second in the list.
                if (get || day == 1)
                    Recorded(file, fileEcg, c.ClientRecID, p.ProtocolRecID, Day(day), 1, 0);
                if (!get || day == 1)
                    Recorded(Db(), Ecg(), client, rest, Day(day), 1, 0);
            }
        }
        Select(client, rest);
        const std::string receiving = get ? dir.File("zel.mdb") : other;
        // The check runs while the duplicate's message is up. The receiver had day 1 and has been
        // given day 0, which makes 2; day 2 brings it to 3 at the end.
        prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon,
            [&] { EXPECT_EQ(sessionsIn(receiving, alias), 2) << "the first copied, the third not yet"; });
        prompt.ExpectDialog(get ? IDD_GET_DATA : IDD_PUT_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(other));
            if (get) {
                EXPECT_TRUE(Click(d, "retrieve"));
            }
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 3);
            EXPECT_TRUE(Click(d, get ? "add" : "put"));
            return ResultOf(d);
        });
        if (get) {
            CGetDataDlg dlg(nullptr, Services());
            dlg.nMode = CGetDataDlg::ModeDatabase;
            EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
        } else {
            CPutDataDlg dlg(nullptr, Services());
            dlg.nMode = CPutDataDlg::ModeDatabase;
            EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
        }
        EXPECT_TRUE(prompt.Done());
        EXPECT_EQ(sessionsIn(receiving, alias), 3);
    }
}

TEST_F(ExchangeDialogs, TheEditScreensRecordsOfAnotherSessionAreNotStoredWithTheCopies)
{
    // The screen holds the raw record of trial 0 of a run, and the session data the trial.
    CECGCheck& screen = HoldRunRecordOnEditScreen();
    ASSERT_TRUE(screen.HasSessionRecords());

    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 1, 0);
    GetFromFile(
        file,
        [&](QDialog* d) {
            Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
            prompt.Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    std::vector<CSessionRecord> list;
    Db().GetSessionList(adams, rest, list);
    ASSERT_EQ(list.size(), 1u);
    // The file's session was recorded without raw records, so the raw database has had no reason
    // to be made. Its absence is a stricter check than a count of 0, which would need the file to
    // be opened.
    EXPECT_EQ(Files::Size(dir.File("zelecg.mdb")), -1) << "no raw record was written";
    std::vector<CTrialData> rows;
    TrialRowState read;
    Db().LoadExportTrials(adams, list[0].SessionRecID, rows, read);
    ASSERT_EQ(rows.size(), 2u);
    // These are the values Recorded gives trial 0. Other values would mean that the screen's trial
    // had been stored in place of the file's.
    EXPECT_EQ(std::vector<float>(rows[0].Ibi.begin(), rows[0].Ibi.end()),
        (std::vector<float> { 810.0f, 811.0f, 812.0f, 813.0f }))
        << "the rows keep the file's intervals";

    prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(dir.File("clinic.mdb")));
        EXPECT_TRUE(Click(d, "put"));
        return ResultOf(d);
    });
    CPutDataDlg put(nullptr, Services());
    put.nMode = CPutDataDlg::ModeDatabase;
    EXPECT_EQ(put.DoModal(), Prompt::IdOk);
    EXPECT_GT(Files::Size(dir.File("clinic.mdb")), 0);
    EXPECT_EQ(Files::Size(dir.File("clinicecg.mdb")), -1);
    EXPECT_EQ(Files::Size(dir.File("zelecg.mdb")), -1);
    EXPECT_EQ(screen.GetRecord(0)->samples.size(), 500u) << "the screen keeps the run's record";
}

// A client box of the exchange dialogs is as wide as its widest client, as the box's own
// sizing makes it at its first show (which measures every entry in full), whether the
// widest has the most characters or not; once shown, a refill leaves its width as the
// box's own sizing does.
TEST_F(ExchangeDialogs, AClientBoxTakesTheWidthItsOwnSizingGivesIt)
{
    // Many characters but narrow ones, against few but wide ones next: a width judged by the
    // number of characters would take the wrong entry. The letters of AV can be drawn closer
    // together than each alone, so adding up letters can misjudge them.
    for (int i = 0; i < 20; ++i)
        AddClient("Illlllllllllllllllllll" + std::to_string(i), "i");
    AddClient("WMWMWMWMWMWM", "W");
    AddClient("AVAVAVAVAVAV", "To");
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    auto* fitted = new QComboBox(&holder);
    auto* own = new QComboBox(&holder);
    layout->addWidget(fitted);
    layout->addWidget(own);
    // fitted gets its width from FillClientCombo. own gets the same texts and the measuring Qt
    // does, then the same limit, so it is the standard to compare with. The pointers are captured
    // by reference, so after they are set to new boxes below the same call fills those.
    const auto fill = [&] {
        FillClientCombo(*fitted, Db(), adams);
        own->clear();
        own->addItems(Texts(fitted));
        KeepToNameWidth(*own);
    };
    fill();
    ASSERT_EQ(fitted->count(), 24);
    holder.show();
    QApplication::processEvents();
    // QWidgetItem gives the size the way a layout sees it, with the widget's minimum and maximum
    // applied, which sizeHint of the box alone would leave out.
    EXPECT_EQ(QWidgetItem(fitted).sizeHint(), QWidgetItem(own).sizeHint());
    EXPECT_EQ(QWidgetItem(fitted).minimumSize(), QWidgetItem(own).minimumSize());
    EXPECT_EQ(fitted->width(), own->width());
    // By default a QComboBox measures its entries at its first show and not again. This longer
    // name comes after that, so both boxes are to keep the width they have.
    AddClient("WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWM", "W");
    fill();
    QApplication::processEvents();
    EXPECT_EQ(QWidgetItem(fitted).sizeHint(), QWidgetItem(own).sizeHint());
    EXPECT_EQ(fitted->width(), own->width());
    // Boxes not shown yet with a name past the boxes' cap: both kept to it.
    QWidget other;
    auto* otherLayout = new QVBoxLayout(&other);
    fitted = new QComboBox(&other);
    own = new QComboBox(&other);
    otherLayout->addWidget(fitted);
    otherLayout->addWidget(own);
    fill();
    other.show();
    QApplication::processEvents();
    EXPECT_EQ(QWidgetItem(fitted).sizeHint(), QWidgetItem(own).sizeHint());
    EXPECT_EQ(fitted->width(), own->width());
    // Both boxes being equal is not enough here: they could be equally too wide. The maximum width
    // is the cap, and the name is long enough to reach it.
    EXPECT_EQ(fitted->width(), fitted->maximumWidth()) << "the longest name is past the cap";
}

// Put to Other Database into a database that is not there yet: its making waits for the
// disk apart, the job's window up and modal meanwhile (a reader of the new file keeps its
// first commit waiting until the window has been seen), and the new pair carries one mark.
TEST_F(ExchangeDialogs, APutIntoANewDatabaseMakesItUnderTheJobsWindow)
{
    Recorded(Db(), Ecg(), adams, rest, Day(0), 2, 1);
    const std::string target = dir.File("clinic.mdb");
    WriteText(target, ""); // an empty file is made as a missing one is
    CSqlDatabase reader;
    ASSERT_TRUE(reader.Open(target, false));
    // A BEGIN takes no lock by itself; the SELECT that follows does, and the open transaction
    // keeps it. While it is held another connection cannot finish its commit, so the new database
    // stays unmade.
    ASSERT_TRUE(reader.Exec("BEGIN"));
    {
        CSqlStatement look = reader.Prepare("SELECT count(*) FROM sqlite_master");
        ASSERT_TRUE(look && look.Step() == CSqlStatement::Row);
    }
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // If the file has grown already, the database was made before the window was seen. seen
        // then stays false and the test fails at its check below.
        if (seen || Files::Size(target) > 0)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ProgressDlg" && w->isVisible() && QApplication::activeModalWidget() == w) {
                seen = true;
                // Ending the read lets the waiting commit go through. Without it the making of the
                // database could not finish.
                reader.Exec("ROLLBACK");
            }
    });
    watch.start(2);
    prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
        QDialog* d = AsDialog(p);
        Control<QListWidget>(d, "sessions")->item(0)->setSelected(true);
        Control<QLineEdit>(d, "path")->setText(QString::fromStdString(target));
        EXPECT_TRUE(Click(d, "put"));
        return ResultOf(d);
    });
    CPutDataDlg put(nullptr, Services());
    put.nMode = CPutDataDlg::ModeDatabase;
    EXPECT_EQ(put.DoModal(), Prompt::IdOk);
    watch.stop();
    reader.Close();
    EXPECT_TRUE(prompt.Done());
    EXPECT_TRUE(seen) << "the job's window was up and modal while the new database waited to be made";
    int32_t mainMark = 0, ecgMark = 0;
    ASSERT_TRUE(PairMark::InFile(target, mainMark));
    ASSERT_TRUE(PairMark::InFile(dir.File("clinicecg.mdb"), ecgMark));
    // 0 is the value the variables start with, so two files without a mark would be equal too. The
    // marks have to be set and the same.
    EXPECT_NE(mainMark, 0);
    EXPECT_EQ(ecgMark, mainMark);
    CSqlDatabase made;
    ASSERT_TRUE(made.Open(dir.File("clinicecg.mdb"), false));
    CSqlStatement count = made.Prepare("SELECT count(*) FROM \"ECG\"");
    ASSERT_TRUE(count && count.Step() == CSqlStatement::Row);
    EXPECT_EQ(count.Int(0), 1) << "the session's raw record went with it";
}

TEST_F(ExchangeDialogs, SessionsHoldingWhatNoRecordingCanAreLeftOutWithOneMessageNamingThem)
{
    // A file of the program's own writer, from a database whose trials were then given
    // what no recording holds, and a client of texts no dialog could type.
    CClientRecord named;
    // Control characters in the names, the alias, the protocol and a trial name. They go into the
    // other database as they are and have to be gone when the Get shows and stores them: C, tab, C
    // and the byte 1 become CC.
    named.LastName = "Car\x1bter";
    named.FirstName = "Far\x7f";
    named.ClientId = "C\tC\x01";
    CProtocolRecord walking;
    walking.Name = "Walk\n";
    walking.Trials.resize(2);
    SetTrialName(walking.Trials[1], "Paced\x07");
    const std::unique_ptr<Foreign> far = ForeignPair("far", named, walking);
    CFFDbase& db = far->db;
    const CClientRecord& c = far->client;
    const CProtocolRecord& p = far->protocol;
    struct Case {
        const char* what;
        // Called on the second trial before it is stored, while the first stays sound. One bad
        // trial has to be enough to leave out the whole session.
        std::function<void(CTrialData&)> spoil; // of the second trial
        const char* says;                       // empty: a sound session
    };
    // The order of the table matters: the row number gives the session's day, the first two are
    // the sound ones, and the duration case has to stay next to last, since its place in the file
    // is worked out from that.
    const Case cases[] = {
        { "sound", [](CTrialData&) {}, "" },
        { "artifacts marked", [](CTrialData& t) { t.Ibi[1] = -t.Ibi[1]; }, "" },
        { "a NaN interval", [](CTrialData& t) { t.Ibi[2] = NAN; }, "an interval that is not a finite number" },
        { "an infinite interval", [](CTrialData& t) { t.Ibi[0] = -INFINITY; },
            "an interval that is not a finite number" },
        { "an interval of 1e30 ms", [](CTrialData& t) { t.Ibi[3] = 1e30f; }, "an interval that is not a finite number" },
        { "only negative intervals",
            [](CTrialData& t) {
                // A negative interval marks an artifact and is fine among others, as in the second
                // case. With all of them negative the trial has nothing left to measure.
                for (int k = 0; k < t.Ibi.GetSize(); ++k)
                    t.Ibi[k] = -800.0f;
            },
            "a trial without one positive interval" },
        { "trial index 57", [](CTrialData& t) { t.nTrial = 57; }, "trial index 57 outside its protocol of 2 trials" },
        { "trial index -3", [](CTrialData& t) { t.nTrial = -3; }, "trial index -3 outside" },
        { "trial index INT_MAX", [](CTrialData& t) { t.nTrial = INT_MAX; }, "trial index 2147483647 outside" },
        { "a NaN duration (altered in the file)", [](CTrialData&) {}, "a trial duration that is no number" },
        { "an infinite GSR value", [](CTrialData& t) { t.Gsr.Add(INFINITY); }, "a value that is not a finite" },
    };
    std::vector<int32_t> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        CSessionRecord s;
        ASSERT_TRUE(db.AddSession(
            c.ClientRecID, p.ProtocolRecID, &s, Day(static_cast<int>(i)), FALSE, theApp.Questionnaire.get()));
        for (int t = 0; t < 2; ++t) {
            CTrialData trial;
            trial.nTrial = t;
            trial.fDuration = 120.0f;
            trial.Start = Day(static_cast<int>(i));
            for (int k = 0; k < 4; ++k)
                trial.Ibi.Add(810.0f + static_cast<float>(k));
            if (t == 1)
                cases[i].spoil(trial);
            ASSERT_TRUE(
                db.AddPrimaryData(c.ClientRecID, s.SessionRecID, p.ProtocolRecID, &trial, FALSE, theApp.GetRowState()));
        }
        ids.push_back(s.SessionRecID);
    }
    const std::string file = far->Export(ids);
    // A stored row cannot hold a duration that is no number: the file is altered. Its
    // sessions are blocks of 28 bytes and two trial records of 44, the duration at 12.
    {
        CZelZip zip;
        ASSERT_EQ(zip.Unpack(file, dir.File("image")), 0) << zip.Error();
        std::string image = ReadText(dir.File("image"));
        const size_t nan = std::size(cases) - 2;
        // With 11 cases nan is 9. The sessions start at 2516 + 2 * 332 = 3180; nine of 116 bytes
        // each lead to 4224. Past that session's 28 bytes and its first trial's 44 is 4296, and
        // the duration of the second trial lies at 4308.
        const size_t at = 2516 + 2 * 332 + nan * (28 + 2 * 44) + 28 + 44 + 12;
        const float duration = NAN;
        ASSERT_LT(at + 4, image.size());
        std::memcpy(image.data() + at, &duration, 4);
        WriteText(dir.File("image"), image);
        ASSERT_EQ(zip.Pack(dir.File("image"), file), 0) << zip.Error();
    }

    GetFromFile(
        file,
        [&](QDialog* d) {
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Carter, Far") << "no control characters";
            EXPECT_EQ(Control<QComboBox>(d, "protocol")->currentText(), "Walk");
            SelectRows(Control<QListWidget>(d, "sessions"), 0, static_cast<int>(std::size(cases)));
            prompt.Expect("hold what no recording can and are left out", Prompt::IdOk, Prompt::Exclamation)
                .Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    // The last message is the one of completion, so the list of sessions left out is the one
    // before it.
    const std::string& said = prompt.Shown().at(prompt.Shown().size() - 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each session left out has a line of its own that begins with its entry in the list, then
        // the reason. The newline in front ties the search to a line's start.
        const std::string line = "\n" + SessionLine(Day(static_cast<int>(i)), 2) + ": ";
        const size_t at = said.find(line);
        if (*cases[i].says == 0) {
            EXPECT_EQ(at, std::string::npos) << cases[i].what << " is stored: " << said;
        } else {
            ASSERT_NE(at, std::string::npos) << cases[i].what << ": " << said;
            // The reason is compared right behind the session's entry, so a reason that belongs to
            // another session is not accepted.
            EXPECT_EQ(said.compare(at + line.size(), std::strlen(cases[i].says), cases[i].says), 0)
                << cases[i].what << ": " << said;
        }
    }
    std::vector<IdTextItem> found;
    Db().FindClientsByAlias(found, "CC");
    ASSERT_EQ(found.size(), 1u) << "the alias without its control characters";
    CClientRecord stored;
    ASSERT_TRUE(Db().GetClient(found[0].id, &stored));
    EXPECT_EQ(stored.LastName, "Carter");
    EXPECT_EQ(stored.FirstName, "Far");
    CProtocolRecord walk;
    ASSERT_TRUE(Db().FindProtocolByName("Walk", &walk));
    EXPECT_EQ(GetTrialName(walk.Trials[1]), "Paced");
    std::vector<CSessionRecord> list;
    Db().GetSessionList(found[0].id, walk.ProtocolRecID, list);
    ASSERT_EQ(list.size(), 2u) << "the sound ones";
    EXPECT_EQ(list[0].DateCreated, Day(0));
    EXPECT_EQ(list[1].DateCreated, Day(1));
}

TEST_F(ExchangeDialogs, AFileWhoseProtocolHasNoTrialsBringsNothingIn)
{
    CClientRecord empty;
    empty.LastName = "Empty";
    empty.ClientId = "EE";
    CProtocolRecord nothing;
    // The protocol has no trials although its session holds one, so the trial's index 0 is already
    // outside it.
    nothing.Name = "Nothing";
    const std::unique_ptr<Foreign> far = ForeignPair("far", empty, nothing);
    const std::string file = far->Export(
        { Recorded(far->db, far->ecg, far->client.ClientRecID, far->protocol.ProtocolRecID, Day(3), 1, 1) });

    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 1);
            prompt.Expect(SessionLine(Day(3), 1) + ": its protocol has no trials.", Prompt::IdOk,
                Prompt::Exclamation);
            EXPECT_TRUE(Click(d, "add"));
            EXPECT_EQ(prompt.Shown().back().rfind("This session of " + file + " holds what no recording can", 0), 0u)
                << prompt.Shown().back();
            EXPECT_EQ(d->result(), 0) << "the dialog stays open";
            Click(d, "close");
        },
        Prompt::IdCancel);
    // With its one session refused, the file may leave neither its client nor its protocol behind,
    // and no raw record.
    EXPECT_EQ(ClientsCalled("EE"), 0);
    CProtocolRecord none;
    EXPECT_FALSE(Db().FindProtocolByName("Nothing", &none));
    EXPECT_EQ(Ecg().GetECGCount(), 0);
}

namespace {

// Clicks Cancel of the job's progress window when it is shown; false when it is not.
bool CancelTheJob()
{
    // The window is looked for anew at each call, because it is shown while a job runs and not
    // before. A caller on a timer can so try again until it is there.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ProgressDlg" && w->isVisible())
            if (auto* cancel = w->findChild<QPushButton*>("cancel")) {
                cancel->click();
                return true;
            }
    return false;
}

// A packed file whose header claims `bytes` and whose data unpack to that many zeros but
// for a client's last name, so that the read goes on past the export's header.
void WriteZeros(const std::string& path, uint32_t bytes)
{
    std::string packed(ZelZipHeader::kSize, '\0');
    ZelZipHeader header;
    header.length = bytes;
    header.Write(reinterpret_cast<uint8_t*>(packed.data()));
    z_stream z {};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> first = zeros;
    std::memcpy(first.data() + 104, "Zero", 4);
    std::vector<unsigned char> out(1 << 16);
    // The data go in by blocks of 1 MiB, so 256 MiB take 256 rounds without all the zeros being
    // held at once. The first round uses the block with the name; a last one that is shorter is
    // cut by avail_in.
    for (uint32_t done = 0; done < bytes; done += static_cast<uint32_t>(zeros.size())) {
        z.next_in = done == 0 ? first.data() : zeros.data();
        z.avail_in = static_cast<uInt>(std::min<uint32_t>(bytes - done, static_cast<uint32_t>(zeros.size())));
        // Z_FINISH comes with the last block and closes the stream. Without it the end of the
        // packed data would be missing.
        const int flush = done + zeros.size() >= bytes ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may have more to give, so it is called again until it
        // leaves room. Then the whole input has been taken.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    WriteText(path, packed);
}

} // namespace

// The read of an export file runs apart from the window's thread: the windows go on while a
// file of zeros claiming 256 MiB is unpacked, and the Cancel of its progress window ends
// the read with nothing shown, nothing left and nothing said.
TEST_F(ExchangeDialogs, AReadRunsApartAndItsCancelLeavesNothing)
{
    const std::string file = dir.File("zeros.exp");
    WriteZeros(file, 256u << 20);
    // Taken after the file is written, so the file itself is in the set and any further entry is a
    // leftover of the read.
    const std::set<std::string> before = EntriesOf(dir.Path());
    int ticks = 0;
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The first ticks pass untouched to show that events are handled during the read. From the
        // fifth on each tick tries the Cancel until a window has taken it, as it may not be up
        // yet.
        if (++ticks >= 5 && !cancelled)
            cancelled = CancelTheJob();
    });
    watch.start(2);
    GetFromFile(
        file,
        [&](QDialog* d) {
            EXPECT_TRUE(cancelled) << "the job's window took its Cancel while the file was read";
            EXPECT_GE(ticks, 5) << "the windows went on during the read";
            EXPECT_EQ(Control<QListWidget>(d, "sessions")->count(), 0);
            EXPECT_EQ(Control<QComboBox>(d, "client")->count(), 0);
        },
        Prompt::IdCancel);
    watch.stop();
    EXPECT_EQ(EntriesOf(dir.Path()), before) << "no temporary left";
}

// Cancel while sessions are added stops before the next one: those added before it are
// there whole, the rest are not, and the user is told how many went in.
namespace {
std::vector<std::string> g_refused; // what the stray calls were told
} // namespace

// While a Get from File holds the database, a timer's handler that reaches the program's
// connection (a read, a write) is refused with the reason: it neither reads the sessions
// of the transaction in hand nor nests its write in it. The Get takes every session, and
// the calls go through again once it has ended.
TEST_F(ExchangeDialogs, ATimersCallsDuringAGetAreRefusedAndNeverNestedInIt)
{
    // Enough sessions for the Get to last over several ticks of the timer, which it must for the
    // test to prove anything.
    constexpr int kSessions = 60;
    const std::string file = ForeignExport("far", "ZZ", "Zeta", "Far", "Rest", kSessions, 1);
    g_refused.clear();
    const ScopedStrayHook hook([](const std::string& what) { g_refused.push_back(what); });
    int duringTransaction = 0, read = 0, written = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CSqlDatabase& db = *Db().dbDVX;
        // Outside the Get's transaction the calls would be let through and the insert would store
        // a protocol, so such a tick does nothing.
        if (!db.InTransaction())
            return;
        ++duringTransaction;
        // A refused Prepare gives an empty statement, which is tested before it is stepped. A
        // result of 1 would mean the read got into the Get's transaction.
        CSqlStatement count = db.Prepare("SELECT count(*) FROM \"Session\"");
        read += count && count.Step() == CSqlStatement::Row ? 1 : 0;
        count = CSqlStatement();
        written += db.Exec("INSERT INTO \"Protocol\" (\"Name\") VALUES ('Stray')") ? 1 : 0;
        EXPECT_NE(db.LastError().find(" is in use by "), std::string::npos) << db.LastError();
    });
    timer.start(1);
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, kSessions);
            prompt.Expect(kComplete);
            EXPECT_TRUE(Click(d, "add"));
        },
        Prompt::IdOk);
    timer.stop();
    EXPECT_GT(duringTransaction, 0) << "the timer ran while the Get's transaction was open";
    EXPECT_EQ(read, 0);
    EXPECT_EQ(written, 0);
    // Each tick counted makes two calls, a read and a write, and each has to be reported once: 7
    // ticks give 14 refusals.
    EXPECT_EQ(g_refused.size(), static_cast<size_t>(2 * duringTransaction));
    std::vector<IdTextItem> zeta;
    Db().FindClientsByAlias(zeta, "ZZ");
    ASSERT_EQ(zeta.size(), 1u);
    EXPECT_EQ(SessionsOf(zeta[0].id), kSessions);
    CSqlStatement stray = Db().dbDVX->Prepare("SELECT count(*) FROM \"Protocol\" WHERE \"Name\" = 'Stray'");
    ASSERT_TRUE(stray && stray.Step() == CSqlStatement::Row) << "a call after the Get goes through";
    EXPECT_EQ(stray.Int(0), 0);
}

TEST_F(ExchangeDialogs, ACancelledAddKeepsTheSessionsBeforeItWholeAndSaysHowMany)
{
    // Days 10, 11 and 12 with 11 stored: the first goes in, the second brings up the message in
    // which Cancel is pressed, and the third is not reached.
    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 3, 2, 10);
    AddSession(adams, rest, Day(11));
    GetFromFile(
        file,
        [&](QDialog* d) {
            SelectRows(Control<QListWidget>(d, "sessions"), 0, 3);
            // The second is there already: while its message is up, the user cancels.
            prompt.Expect(kDuplicate, Prompt::IdOk, Prompt::NoIcon, [] { EXPECT_TRUE(CancelTheJob()); })
                .Expect("Cancelled: 1 of the 3 sessions chosen was added, each whole; the others were not.");
            EXPECT_TRUE(Click(d, "add"));
            EXPECT_EQ(d->result(), 0) << "the dialog stays open";
        },
        Prompt::IdCancel);
    std::vector<CSessionRecord> list;
    Db().GetSessionList(adams, rest, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Db().GetTrialCount(adams, 0), 2) << "the first session's two trials";
    EXPECT_EQ(Ecg().GetECGCount(), 2);
    // A cancelled Add has still changed the database, so the list pane is refilled, once for the
    // whole job.
    EXPECT_EQ(nRefreshed, 1);
}

namespace {

// A statement that fails as the user presses the job's Cancel: the failure comes first.
class FailsAsCancelIsPressed : public SqlFaults {
public:
    // Called for the program's statements as they step. The base class decides whether this one
    // fails and with what code; a failing one presses Cancel before the code goes back, so the job
    // meets the failure and the Cancel together.
    int StepFault(const std::string& sql) override
    {
        const int code = SqlFaults::StepFault(sql);
        if (code != 0)
            pressed = pressed || CancelTheJob();
        return code;
    }
    bool pressed = false;
};

} // namespace

// A session whose rows cannot be written while the user presses Cancel fails: that is told
// as the failure it is, for a Get from File and for a transfer to another database, and
// then the Cancel that stopped the sessions after it. The sessions before it stay whole.
TEST_F(ExchangeDialogs, AFailureAsCancelIsPressedIsToldAsTheFailure)
{
    // These three are for the Put. Their days differ from those of the file, so the Get run before
    // it meets no duplicate.
    for (const int i : { 0, 1, 2 })
        Recorded(Db(), Ecg(), adams, rest, Day(20 + i), 2, 0);
    const std::string file = ForeignExport("far", "AA", "Adams", "Ann", "Rest", 3, 0, 10);
    const std::string other = dir.File("clinic.mdb");
    const struct {
        const char* what;
        std::function<void()> run;
        const char* failure;
        const char* verb;
    } cases[] = {
        { "Get from File",
            [&] {
                GetFromFile(
                    file,
                    [&](QDialog* d) {
                        SelectRows(Control<QListWidget>(d, "sessions"), 0, 3);
                        EXPECT_TRUE(Click(d, "add"));
                        EXPECT_EQ(d->result(), 0) << "the dialog stays open";
                    },
                    Prompt::IdCancel);
            },
            "This session could not be added from ", "added" },
        { "Put to Other Database",
            [&] {
                prompt.ExpectDialog(IDD_PUT_DATA, [&](void* p) {
                    QDialog* d = AsDialog(p);
                    SelectRows(Control<QListWidget>(d, "sessions"), 0, 3);
                    Control<QLineEdit>(d, "path")->setText(QString::fromStdString(other));
                    EXPECT_TRUE(Click(d, "put"));
                    EXPECT_EQ(d->result(), Prompt::IdOk) << "the dialog closes after the Put, whatever its outcome";
                    return ResultOf(d);
                });
                CPutDataDlg dlg(nullptr, Services());
                dlg.nMode = CPutDataDlg::ModeDatabase;
                EXPECT_EQ(dlg.DoModal(), Prompt::IdOk);
                EXPECT_TRUE(prompt.Done());
            },
            "This session could not be copied to ", "copied" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted for each case, since the Get leaves the rows of its first session behind for the
        // Put that follows.
        const int before = Db().GetTrialCount(adams, 0);
        // A new object for each case, so each begins with a fresh count of steps and with Cancel
        // not pressed yet.
        FailsAsCancelIsPressed faults;
        // The second session's first trial row.
        faults.FailStep("INSERT OR ABORT INTO \"Primary Data\"", SQLITE_FULL, 3);
        // Two rows make up the first session, so the third insert is the second session's first.
        // Its failure is told first and the Cancel after it, with the one session before them
        // counted as done.
        prompt.Expect(c.failure, Prompt::IdOk, Prompt::Stop)
            .Expect(std::string("Cancelled: 1 of the 3 sessions chosen was ") + c.verb + ", each whole",
                Prompt::IdOk, Prompt::Information);
        c.run();
        EXPECT_TRUE(faults.pressed) << "Cancel was pressed as the row failed";
        ASSERT_GE(prompt.Shown().size(), 2u);
        const std::string& failure = prompt.Shown()[prompt.Shown().size() - 2];
        EXPECT_NE(failure.find("database or disk is full"), std::string::npos) << failure;
        // The Put writes its rows into the other database, so the count here tells something for
        // the Get alone.
        if (std::string(c.what) == "Get from File") {
            EXPECT_EQ(Db().GetTrialCount(adams, 0), before + 2) << "the first session whole, nothing of the second";
        }
    }
}

namespace {

// Counts the runs of the connection's statements on the trial rows (the engine's count of
// each statement's runs, each from its first step to its reset), from its making on.
class TrialRowQueries {
public:
    explicit TrialRowQueries(CSqlDatabase& database)
        : db(database)
    {
        // Sets the counters back, so runs made before this object existed are not counted.
        Runs(true);
    }
    // Adds up the runs of the trial row statements that are still prepared on the connection: one
    // already finalized is no longer in SQLite's list and its runs are lost. A reset clears the
    // counters as they are read.
    int Runs(bool reset = false) const
    {
        int runs = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s; s = sqlite3_next_stmt(db.Handle(), s))
            if (std::strstr(sqlite3_sql(s), "FROM \"Primary Data\""))
                runs += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, reset ? 1 : 0);
        return runs;
    }

private:
    CSqlDatabase& db;
};

std::vector<std::string> Lines(const QListWidget* list)
{
    std::vector<std::string> lines;
    for (int row = 0; row < list->count(); ++row)
        lines.push_back(list->item(row)->text().toStdString());
    return lines;
}

} // namespace

// The session lists of the Put dialog and of the Get dialog on another database show each
// session with the count of its trial rows (those of another protocol's session and of
// another client not among them), all of them read in one query however many sessions
// the client has.
TEST_F(ExchangeDialogs, TheSessionListsCountTheTrialsOfAllTheirSessionsInOneQuery)
{
    const int other = AddProtocol("Other", { 60 });
    const auto fill = [&](CFFDbase& db, CECGDatabase& ecg, int client, int protocol, int otherProtocol, int stranger) {
        std::vector<std::string> lines;
        // Different counts, with a session that has none first: it has to be shown with 0 and not
        // dropped. The order 0, 1, 3, 2 would give away counts shifted to the wrong session.
        const int trials[] = { 0, 1, 3, 2 };
        for (int i = 0; i < 4; ++i) {
            Recorded(db, ecg, client, protocol, Day(10 + i), trials[i], 0);
            lines.push_back(SessionLine(Day(10 + i), trials[i]));
        }
        // Two sessions that stay out of the expected lines: 2 rows under another protocol and 1
        // under another client. If their rows were counted in, a number in the list would be too
        // high.
        Recorded(db, ecg, client, otherProtocol, Day(20), 2, 0);
        Recorded(db, ecg, stranger, protocol, Day(21), 1, 0);
        return lines;
    };
    const std::vector<std::string> here = fill(Db(), Ecg(), adams, rest, other, baker);
    {
        const TrialRowQueries queries(*Db().dbDVX);
        CPutDataDlg put(nullptr, Services());
        // Called directly, which fills the lists without running the dialog. The counter was made
        // before it, so the query of this first fill is the one counted.
        put.OnInitDialog();
        EXPECT_EQ(queries.Runs(), 1);
        EXPECT_EQ(Lines(put.findChild<QListWidget*>("sessions")), here);
    }

    CClientRecord c = Person("Dunn", "Di", "DD");
    CProtocolRecord p;
    p.Name = "Rest";
    std::vector<std::string> there;
    {
        const std::unique_ptr<Foreign> f = ForeignPair("clinic", c, p);
        CProtocolRecord q;
        q.Name = "Other";
        ASSERT_TRUE(f->db.AddProtocol(&q));
        CClientRecord e = Person("Eve", "Ed", "EE");
        ASSERT_NE(f->db.AddClient(0, &e), 0);
        there = fill(f->db, f->ecg, f->client.ClientRecID, f->protocol.ProtocolRecID, q.ProtocolRecID, e.ClientRecID);
    }
    RunGet(
        CGetDataDlg::ModeDatabase,
        [&](QDialog* d) {
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(dir.File("clinic/zel.mdb")));
            EXPECT_TRUE(Click(d, "retrieve"));
            // The dialog's own connection to the other database is needed, since SQLite keeps its
            // counts for each connection's statements. It is there after the Retrieve.
            CExportMDB* transfer = static_cast<CGetDataDlg*>(d)->ExportMDB.get();
            ASSERT_NE(transfer, nullptr);
            // Made after the Retrieve, so the list's first fill is not counted: one choice of
            // protocol gives 1 and the next gives 2.
            const TrialRowQueries queries(*transfer->Database.dbDVX);
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Dunn, Di");
            auto* protocol = Control<QComboBox>(d, "protocol");
            ASSERT_EQ(Texts(protocol), (QStringList { "Rest", "Other" }));
            EXPECT_EQ(Lines(Control<QListWidget>(d, "sessions")), there);
            Choose(protocol, 1);
            EXPECT_EQ(queries.Runs(), 1);
            Choose(protocol, 0);
            EXPECT_EQ(queries.Runs(), 2);
            EXPECT_EQ(Lines(Control<QListWidget>(d, "sessions")), there);
            Choose(protocol, 1);
            // The other protocol has the one session of day 20, and the other client's session of
            // day 21 is in neither list.
            EXPECT_EQ(Lines(Control<QListWidget>(d, "sessions")), (std::vector<std::string> { SessionLine(Day(20), 2) }));
            Click(d, "close");
        },
        Prompt::IdCancel);
}
