// The ASCII import on the program's own heart-rate edit screen and databases: the data
// side as a table, a refused write, and the dialog (217) with its enabling rule; last, in
// the started program, the selection a new session leaves.
#include "DialogFixture.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppDialogs.h"
#include "app/ClientTreeWnd.h"
#include "app/CommandTargets.h"
#include "app/MyListView.h"
#include "app/ZelView.h"
#include "app/dialogs/ImportAsciiDlg.h"
#include "context/DeviceTypes.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/QuestionnaireData.h"
#include "database/SqlDatabase.h"
#include "display/ECGCheck.h"
#include "exchange/AsciiImport.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"
#include "support/MemoryDevice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <cstring>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kSimulator = DevSimulator;

// Intervals of a calm heart, about 800 ms, with an empty line among them.
std::vector<int32_t> CalmIntervals(int n, int offset = 0)
{
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(800 + offset + static_cast<int32_t>(std::lround(20.0 * std::sin(i * 0.3))));
    return v;
}

class AsciiImport : public RecordsFixture {
protected:
    AsciiImport()
    {
        ann = AddClient("Adams", "Ann");
        base = AddProtocol("Base", { 300, 300, 300 });
        session = AddSession(ann, base, COleDateTime(2024, 5, 1, 10, 0, 0));
        Select(ann, base);
        theApp.pDeviceType->SetDeviceType(kSimulator);
    }
    ~AsciiImport() override { CommandTargets::Reset(); }

    // A file of `size` bytes, each of any value.
    std::string RandomFile(const std::string& name, size_t size)
    {
        std::mt19937 random(46);
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        WriteText(dir.File(name), bytes);
        return dir.File(name);
    }

    // The file's lines: the values, with an empty line (interval 0) after the third.
    std::string WriteFile(const std::string& name, const std::vector<int32_t>& values)
    {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i) {
            text += std::to_string(values[i]) + "\n";
            if (i == 2)
                text += "\n";
        }
        WriteText(dir.File(name), text);
        return dir.File(name);
    }
    // The session in hand, as the application hands it to the import.
    AsciiImportSession& InHand()
    {
        inHand = { theApp.SessionData.get(), RowLoadOfScreen(theApp.GetViewMode()), theApp.bRewriteTime,
            theApp.GetRowState() };
        return inHand;
    }
    BOOL Import(const std::string& file, int trial)
    {
        CAsciiImport import(Db(), *AppState::EcgRecheck(), InHand());
        const BOOL ok = import.ImportIntervals(file, { ann, base, session, trial });
        error = import.Error();
        return ok;
    }
    CSqlStatement Sql(const std::string& sql) { return Db().dbDVX->Prepare(sql); }
    int64_t Count(const std::string& table, const std::string& where = "1")
    {
        CSqlStatement s = Sql("SELECT count(*) FROM \"" + table + "\" WHERE " + where);
        return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
    }
    int64_t EcgRows()
    {
        CSqlDatabase ecg;
        if (!ecg.Open(dir.File("zelecg.mdb"), false))
            return 0;
        CSqlStatement s = ecg.Prepare("SELECT count(*) FROM ECG");
        return s && s.Step() == CSqlStatement::Row ? s.Int(0) : -1;
    }
    EcgSampleArray Samples(int trial)
    {
        CECGDatabase& ecg = AppState::EcgCheck()->GetDatabase();
        EcgSampleArray samples;
        ecg.GetECG(ecg.FindECG(ann, base, session, trial), samples);
        return samples;
    }
    float TimeOf(int trial)
    {
        CSqlStatement s = Sql("SELECT Time FROM \"Primary Data\" WHERE TrialNmb = " + std::to_string(trial));
        return s && s.Step() == CSqlStatement::Row ? static_cast<float>(s.Double(0)) : NAN;
    }
    std::vector<float> HrtOf(int trial)
    {
        CSqlStatement s = Sql("SELECT HRT FROM \"Primary Data\" WHERE TrialNmb = " + std::to_string(trial));
        std::vector<float> out;
        if (!s || s.Step() != CSqlStatement::Row)
            return out;
        const Bytes b = s.Blob(0);
        for (size_t i = 0; i + 4 <= b.size(); i += 4) {
            float f;
            std::memcpy(&f, b.data() + i, 4);
            out.push_back(f);
        }
        return out;
    }

    // The intervals of the trial held in the session data, after the analysis.
    std::vector<float> AnalysedIntervals(int trial)
    {
        CCheckedArray<float> rates;
        std::string label;
        std::vector<float> out;
        if (theApp.SessionData->GetSeries(0, trial, rates, label, FALSE))
            for (float hr : rates)
                out.push_back(hr > 0.0f ? 60000.0f / hr : 0.0f);
        return out;
    }

    int ann = 0, base = 0, session = 0;
    std::string error;
    AsciiImportSession inHand;
};

} // namespace

TEST_F(AsciiImport, AFileBecomesTheTrialItsBeatsFoundAgainAndItsDurationAnalysed)
{
    const std::vector<int32_t> values = CalmIntervals(400);
    const std::string file = WriteFile("calm.txt", values);
    theApp.bRewriteTime = 0;

    // The row alone: the trial's index, Time -300.
    CAsciiImport rowOnly(Db(), *AppState::EcgRecheck(), InHand());
    ASSERT_TRUE(rowOnly.WriteTrialRow(values, { ann, base, session, 1 }));
    EXPECT_EQ(Count("Primary Data"), 1);
    EXPECT_EQ(Count("Primary Data", "TrialNmb = 1 AND ClientRecID = " + std::to_string(ann)), 1);
    EXPECT_EQ(TimeOf(1), -300.0f);

    // The whole import over it, into trial 2 of the protocol.
    ASSERT_TRUE(Import(file, 1)) << error;
    EXPECT_EQ(Count("Primary Data"), 1) << "the row was rewritten";
    EXPECT_EQ(EcgRows(), 1);
    const EcgSampleArray samples = Samples(1);
    ASSERT_EQ(samples.size(), (values.size() + 1) * kSamplesPerInterval) << "the empty line is an interval of 0";

    // The beats found again (heart rates 60000 / v) went back into the row as intervals.
    std::vector<float> expected;
    for (int32_t v : values)
        expected.push_back(60000.0f / (60000.0f / static_cast<float>(v)));
    EXPECT_EQ(HrtOf(1), expected);

    // The reload analysed the trial and wrote its whole seconds.
    const std::vector<float> analysed = AnalysedIntervals(1);
    ASSERT_EQ(analysed.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(analysed[i], values[i], 0.01) << i;
    double sum = 0;
    for (int32_t v : values)
        sum += v;
    EXPECT_EQ(TimeOf(1), -static_cast<float>(theApp.SessionData->nAnalysedSeconds));
    // The analysis counts from the first beat.
    EXPECT_NEAR(theApp.SessionData->nAnalysedSeconds, (sum - values[0]) / 1000.0, 1.0);

    // The application is as it was.
    EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);
    EXPECT_EQ(theApp.bRewriteTime, 0);

    // The same trial again, from another file: one row, one raw record, the new values.
    const std::vector<int32_t> faster = CalmIntervals(300, -100);
    ASSERT_TRUE(Import(WriteFile("faster.txt", faster), 1)) << error;
    EXPECT_EQ(Count("Primary Data"), 1);
    EXPECT_EQ(EcgRows(), 1);
    EXPECT_EQ(Samples(1).size(), (faster.size() + 1) * kSamplesPerInterval);
    EXPECT_EQ(HrtOf(1).size(), faster.size());
    EXPECT_TRUE(prompt.Done());
}

// Triggers planted in both databases while the program runs (one that removes every
// session at the next trial row, one that wipes every raw record at the next write) never
// fire: the import goes in, and every session and raw record stays.
TEST_F(AsciiImport, TriggersPlantedWhileTheProgramRunsNeverFireOnTheImport)
{
    ASSERT_TRUE(Import(WriteFile("calm.txt", CalmIntervals(400)), 0)) << error;
    ASSERT_TRUE(Import(WriteFile("calm2.txt", CalmIntervals(300)), 1)) << error;
    ASSERT_EQ(EcgRows(), 2);
    const int64_t sessions = Count("Session");
    ASSERT_GT(sessions, 0);
    AppState::EcgCheck()->GetDatabase().CloseDb();
    for (const char* file : { "zel.mdb", "zelecg.mdb" }) {
        CSqlDatabase other;
        ASSERT_TRUE(other.Open(dir.File(file), false));
        ASSERT_TRUE(other.Exec(std::string(file) == "zel.mdb"
                ? "CREATE TRIGGER wipe AFTER INSERT ON \"Primary Data\" BEGIN DELETE FROM \"Session\"; END"
                : "CREATE TRIGGER wipe AFTER INSERT ON \"ECG\" BEGIN DELETE FROM \"ECG\"; END"))
            << other.LastError();
    }
    EXPECT_TRUE(Import(WriteFile("other.txt", CalmIntervals(200, 50)), 2)) << error;
    EXPECT_EQ(Count("Session"), sessions);
    EXPECT_EQ(Count("Primary Data"), 3);
    EXPECT_EQ(EcgRows(), 3) << "every raw record kept";
    EXPECT_TRUE(prompt.Done());
}

TEST_F(AsciiImport, AFailedWriteKeepsRowRawRecordAndTimeAsTheyWere)
{
    const std::string file = WriteFile("calm.txt", CalmIntervals(400));
    ASSERT_TRUE(Import(file, 0)) << error;
    const std::vector<float> hrt = HrtOf(0);
    const float time = TimeOf(0);
    const EcgSampleArray samples = Samples(0);
    ASSERT_NE(time, -300.0f);

    // The reload's rewrite of Time is refused: the import is undone whole.
    ASSERT_TRUE(Db().dbDVX->Exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF Time ON \"Primary Data\" "
                                 "WHEN NEW.Time <> -300 BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    EXPECT_FALSE(Import(WriteFile("other.txt", CalmIntervals(200, 50)), 0));
    EXPECT_NE(error.find("other.txt"), std::string::npos) << error;
    EXPECT_NE(error.find("refused by test"), std::string::npos) << error;
    EXPECT_EQ(HrtOf(0), hrt);
    EXPECT_EQ(TimeOf(0), time);
    const EcgSampleArray after = Samples(0);
    ASSERT_EQ(after.size(), samples.size());
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i].beat, samples[i].beat) << i;
    EXPECT_EQ(EcgRows(), 1);
    EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);
    // Nothing of the undone import stays in hand: the screen holds no record, the session
    // data hold the trial as stored.
    EXPECT_EQ(AppState::EcgCheck()->GetRecordCount(), 0);
    EXPECT_EQ(AnalysedIntervals(0).size(), hrt.size());

    // A refused new row leaves no raw record behind.
    ASSERT_TRUE(Db().dbDVX->Exec("CREATE TEMP TRIGGER refuseNew BEFORE INSERT ON \"Primary Data\" "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    EXPECT_FALSE(Import(file, 2));
    EXPECT_EQ(Count("Primary Data"), 1);
    EXPECT_EQ(EcgRows(), 1);
    EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);
    EXPECT_TRUE(prompt.Done());
}

// Another instance on the same folder removes the session meanwhile: the import says so
// and writes nothing, neither a trial row nor a raw record.
TEST_F(AsciiImport, ASessionRemovedMeanwhileTakesNoTrialAndThatIsSaid)
{
    {
        CSqlDatabase other;
        ASSERT_TRUE(other.Open(dir.File("zel.mdb"), false));
        ASSERT_TRUE(other.Exec("DELETE FROM Session WHERE SessionRecID = " + std::to_string(session)));
    }
    EXPECT_FALSE(Import(WriteFile("calm.txt", CalmIntervals(400)), 0));
    EXPECT_NE(error.find("could not be imported"), std::string::npos) << error;
    EXPECT_NE(error.find("The session is no longer in the database"), std::string::npos) << error;
    EXPECT_EQ(Count("Primary Data"), 0);
    EXPECT_EQ(EcgRows(), 0);
    EXPECT_TRUE(prompt.Done());
}

TEST_F(AsciiImport, FilesThatCannotBeReadOrStoredAreRefusedBeforeAnythingIsWritten)
{
    // The trial holds an import already: none of these may take its place.
    ASSERT_TRUE(Import(WriteFile("good.txt", CalmIntervals(60)), 0)) << error;
    const std::vector<float> hrt = HrtOf(0);
    const size_t samples = Samples(0).size();
    ASSERT_FALSE(hrt.empty());
    UnblockingFifo fifo(dir.File("pipe.txt"));
    const struct {
        const char* name;
        std::string file;
        std::string says;
    } cases[] = {
        { "missing", dir.File("missing.txt"), "No such file or directory" },
        { "a folder", dir.Path(), "it is a folder, not a file" },
        { "a FIFO", fifo.Path(), "it is a FIFO (named pipe), not a file" },
        { "a device that never ends", "/dev/zero", "it is a device, not a file" },
        { "a device that is empty", "/dev/null", "it is a device, not a file" },
        { "empty", WriteFile("empty.txt", {}), "holds no intervals" },
        { "no number on any line", (WriteText(dir.File("words.txt"), "\nheart rate\n\n"), dir.File("words.txt")),
            "holds no intervals" },
        { "too long for one raw record", WriteFile("long.txt", CalmIntervals(500)), "more intervals" },
        { "3 MB of random bytes", RandomFile("random.txt", 3 << 20), "is not a text file: its line " },
        { "text in UTF-16", (WriteText(dir.File("wide.txt"), std::string("8\0" "0\0" "0\0\n\0", 8)), dir.File("wide.txt")),
            "is not a text file: its line 1 holds characters no text holds" },
        { "a NUL on the third line", (WriteText(dir.File("nul.txt"), std::string("800\n810\n8\0" "20\n", 13)),
                                         dir.File("nul.txt")),
            "is not a text file: its line 3 holds" },
        { "a control character on line 2",
            (WriteText(dir.File("mostly.txt"), "800\n\tabc \x01\n\ndef\n810\nghi\n"), dir.File("mostly.txt")),
            "is not a text file: its line 2" },
        { "lines mostly without a number",
            (WriteText(dir.File("words2.txt"), "800\nabc\n\ndef\n810\nghi\n"), dir.File("words2.txt")),
            "is not a list of intervals: most of its lines hold no number, the first of them line 2: \"abc\". "
            "Nothing was imported." },
    };
    // 500 intervals make a raw record of 126,000 bytes.
    sqlite3_limit(Db().dbDVX->Handle(), SQLITE_LIMIT_LENGTH, 100000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Import(c.file, 0));
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(Count("Primary Data"), 1);
        EXPECT_EQ(HrtOf(0), hrt);
        EXPECT_EQ(EcgRows(), 1);
        EXPECT_EQ(Samples(0).size(), samples);
        EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);
    }
    EXPECT_FALSE(fifo.Blocked());

    // Text that is a list of intervals all the same: a heading, artifacts marked negative,
    // a character of another code page, the end mark of older systems.
    for (const char* text : { "RR (ms)\n800\n-810\n790\n", "Intervalle \xe9\n800\n810\n", "800\r\n810\r\n\x1a" }) {
        SCOPED_TRACE(text);
        WriteText(dir.File("fine.txt"), text);
        EXPECT_TRUE(Import(dir.File("fine.txt"), 1)) << error;
    }

    // A stream that fails half-way: the reason, and the trial as it was.
    std::string text;
    for (const int32_t v : CalmIntervals(60, 100))
        text += std::to_string(v) + "\n";
    MemoryDevice failing(text);
    failing.FailAfter(text.size() / 2);
    CAsciiImport import(Db(), *AppState::EcgRecheck(), InHand());
    EXPECT_FALSE(import.ImportIntervals(failing.In(), "stream.txt", { ann, base, session, 0 }));
    EXPECT_EQ(import.Error(), "File ERROR: stream.txt\n\ninput/output error. Nothing was imported.");
    EXPECT_EQ(HrtOf(0), hrt);
    EXPECT_EQ(Samples(0).size(), samples);
    MemoryDevice whole(text);
    EXPECT_TRUE(import.ImportIntervals(whole.In(), "stream.txt", { ann, base, session, 0 })) << import.Error();
    EXPECT_NE(HrtOf(0), hrt);
}

TEST_F(AsciiImport, AFileLongerThanTheAnalysisTakesIsRefusedNamingTheLimit)
{
    // A record of a million beats of 810 and 890 ms: 849,999.19 s from the first beat to
    // the last (the first interval takes no time, the empty line is an interval of 0).
    std::vector<int32_t> values(1000000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i % 2 ? 890 : 810;
    const std::string file = WriteFile("days.txt", values);
    EXPECT_FALSE(Import(file, 0));
    EXPECT_EQ(error,
        "The file " + file
            + " holds a trial of 236:06:39 (hours:minutes:seconds). The analysis takes trials of at most 72:49:04. "
              "Nothing was imported.");
    EXPECT_EQ(Count("Primary Data"), 0);
    EXPECT_EQ(EcgRows(), 0);
    EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);
    EXPECT_TRUE(prompt.Done());
}

namespace {

struct Dlg {
    QDialog* d;
    QPushButton* Button(const char* name) const { return Control<QPushButton>(d, name); }
    QListWidget* List(const char* name) const { return Control<QListWidget>(d, name); }
    QComboBox* Combo(const char* name) const { return Control<QComboBox>(d, name); }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(d, name); }
    void Choose(const char* list, const QString& text) const
    {
        const QList<QListWidgetItem*> found = List(list)->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        List(list)->setCurrentItem(found.front());
    }
};

} // namespace

TEST_F(AsciiImport, TheDialogAndItsEnablingRule)
{
    const int bob = AddClient("Baker", "Bob");
    AddProtocol("Another", { 60 });
    const std::string file = WriteFile("calm.txt", CalmIntervals(300));
    theApp.Questionnaire->InitialAnswers[3] = 2;
    prompt.ExpectDialog(IDD_IMPORT_ASCII, [&](void* p) {
        const Dlg d { AsDialog(p) };
        EXPECT_EQ(d.d->windowTitle(), "Import ASCII file data");
        const std::pair<const char*, int> controls[] = { { "fileName", 1034 }, { "browse", 1302 }, { "protocol", 1053 },
            { "trial", 1303 }, { "intervals", 1324 }, { "ppgSignal", 1326 }, { "ecgSignal", 1327 },
            { "sampleRate", 1325 }, { "clients", 1304 }, { "sessions", 1287 }, { "newClient", 1307 },
            { "import", 1306 }, { "newSession", 1308 }, { "exit", 2 } };
        for (const auto& [name, id] : controls)
            EXPECT_EQ(Control<QWidget>(d.d, name)->property("controlId").toInt(), id) << name;
        EXPECT_EQ(d.Button("browse")->text(), ". . .");
        EXPECT_FALSE(d.Button("import")->isEnabled());
        EXPECT_FALSE(d.Button("newSession")->isEnabled());
        EXPECT_FALSE(d.Edit("sampleRate")->isEnabled());
        EXPECT_TRUE(Control<QRadioButton>(d.d, "intervals")->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(d.d, "ppgSignal")->isEnabled());
        EXPECT_FALSE(Control<QRadioButton>(d.d, "ecgSignal")->isEnabled());
        // The current protocol with its trials, the first chosen; no client chosen.
        EXPECT_EQ(d.Combo("protocol")->currentText(), "Base");
        EXPECT_EQ(d.Combo("protocol")->itemText(0), "Another") << "sorted";
        EXPECT_EQ(d.Combo("trial")->count(), 3);
        EXPECT_EQ(d.Combo("trial")->itemText(1), "T2");
        EXPECT_EQ(d.Combo("trial")->itemData(1).toInt(), 2);
        EXPECT_EQ(d.Combo("trial")->currentIndex(), 0);
        EXPECT_EQ(d.List("clients")->count(), 2);
        EXPECT_EQ(d.List("clients")->selectedItems().size(), 0);

        // A typed name alone does not enable Import.
        d.Edit("fileName")->setText(QString::fromStdString(file));
        d.Choose("clients", "Adams, Ann");
        EXPECT_FALSE(d.Button("import")->isEnabled());
        EXPECT_EQ(d.List("sessions")->count(), 1);
        // Browse takes the field, even when the picker is cancelled.
        prompt.ExpectFile("");
        EXPECT_TRUE(Click(d.d, "browse"));
        EXPECT_TRUE(d.Button("import")->isEnabled());
        EXPECT_TRUE(d.Button("newSession")->isEnabled());
        EXPECT_FALSE(prompt.FileRequests().back().pickFolder);

        // No session chosen: "Parameter error." alone, nothing written.
        prompt.Expect("Parameter error.", Prompt::IdOk, Prompt::Stop);
        EXPECT_TRUE(Click(d.d, "import"));
        EXPECT_EQ(prompt.Shown().back(), "Parameter error.");
        d.Edit("fileName")->clear();
        prompt.Expect("Parameter error.");
        EXPECT_TRUE(Click(d.d, "import"));
        EXPECT_EQ(prompt.Shown().back(), "Parameter error.");
        EXPECT_EQ(Count("Primary Data"), 0);
        d.Edit("fileName")->setText(QString::fromStdString(file));
        prompt.ExpectFile("");
        EXPECT_TRUE(Click(d.d, "browse"));

        // New Session adds one (not chosen), without the questionnaire answers in hand.
        EXPECT_TRUE(Click(d.d, "newSession"));
        EXPECT_EQ(d.List("sessions")->count(), 2);
        EXPECT_EQ(d.List("sessions")->selectedItems().size(), 0);
        EXPECT_EQ(Count("Session", "ClientRecID = " + std::to_string(ann)), 2);
        EXPECT_EQ(theApp.Questionnaire->InitialAnswers[3], 2);

        // The other client's sessions follow the choice.
        d.Choose("clients", "Baker, Bob");
        EXPECT_EQ(d.List("sessions")->count(), 0);
        d.Choose("clients", "Adams, Ann");
        d.List("sessions")->setCurrentRow(0);
        d.Combo("trial")->setCurrentIndex(2);
        emit d.Combo("trial")->activated(2);
        EXPECT_TRUE(Click(d.d, "import"));
        EXPECT_EQ(Count("Primary Data", "TrialNmb = 2"), 1);
        EXPECT_EQ(theApp.pDeviceType->GetDeviceType(), kSimulator);

        // The signal kinds would take a sample rate.
        Control<QRadioButton>(d.d, "ecgSignal")->setEnabled(true);
        Control<QRadioButton>(d.d, "ecgSignal")->click();
        EXPECT_TRUE(d.Edit("sampleRate")->isEnabled());
        Control<QRadioButton>(d.d, "intervals")->click();
        EXPECT_FALSE(d.Edit("sampleRate")->isEnabled());
        EXPECT_TRUE(Click(d.d, "exit"));
        return ResultOf(d.d);
    });
    CImportAsciiDlg dlg(nullptr, AppImportAsciiServices());
    EXPECT_EQ(dlg.DoModal(), Prompt::IdCancel);
    EXPECT_TRUE(prompt.Done());
    // The session of New Session took no answers.
    CSqlStatement s = Sql("SELECT count(*) FROM Session WHERE ClientRecID = " + std::to_string(bob));
    ASSERT_TRUE(s && s.Step() == CSqlStatement::Row);
    EXPECT_EQ(s.Int(0), 0);
}

TEST_F(AsciiImport, NewClientAppendsTheAddedClientOnlyAndShowsItsSessions)
{
    int added = 0;
    CommandTargets::Get().client = [&](CClientRecord& r, const RecordRules::ClientStore& store) {
        if (added++ == 1)
            return static_cast<int>(Prompt::IdCancel);
        r.LastName = "Cole";
        r.FirstName = "Cy";
        r.ClientId = "CC";
        return static_cast<int>(store(r, nullptr) ? Prompt::IdOk : Prompt::IdCancel);
    };
    const std::string file = WriteFile("calm.txt", CalmIntervals(100));
    prompt.ExpectDialog(IDD_IMPORT_ASCII, [&](void* p) {
        const Dlg d { AsDialog(p) };
        d.Choose("clients", "Adams, Ann");
        EXPECT_EQ(d.List("sessions")->count(), 1);
        EXPECT_TRUE(Click(d.d, "newClient"));
        EXPECT_EQ(d.List("clients")->count(), 2);
        const auto current = [&] {
            QListWidgetItem* item = d.List("clients")->currentItem();
            return item ? item->text() : QString();
        };
        EXPECT_EQ(current(), "Cole, Cy");
        EXPECT_EQ(d.List("sessions")->count(), 0) << "the new client's sessions";
        // A cancelled New client appends nothing.
        EXPECT_TRUE(Click(d.d, "newClient"));
        EXPECT_EQ(d.List("clients")->count(), 2);
        EXPECT_EQ(current(), "Cole, Cy");
        return 0;
    });
    CImportAsciiDlg dlg(nullptr, AppImportAsciiServices());
    dlg.DoModal();
    EXPECT_EQ(added, 2);
    EXPECT_TRUE(prompt.Done());
}

// New Session adds a session of the client and protocol chosen in the import dialog, and
// nothing else changes: the list screen keeps its selection, the application its current
// client and protocol, and the title names them still.
TEST(AsciiImportSelection, ANewSessionLeavesTheSelectionAsItWas)
{
    int adams = 0, baker = 0, base = 0, walk = 0;
    StartedApp app([&](CFFDbase& db) {
        adams = Stored::Client(db, "Adams", "Ann");
        baker = Stored::Client(db, "Baker", "Bob");
        base = Stored::Protocol(db, "Base", 2, 60.0f);
        walk = Stored::Protocol(db, "Walk", 2, 60.0f);
    });
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    CClientTreeWnd* pane = frame.View()->ListPane();
    ASSERT_TRUE(frame.SendCommand(ID_MODE_PROTOCOL));
    pane->SelectById(base);
    ASSERT_TRUE(frame.SendCommand(ID_MODE_CLIENT));
    pane->SelectById(adams);
    ASSERT_EQ(theApp.curClient.ClientRecID, adams);
    ASSERT_EQ(theApp.curProtocol.ProtocolRecID, base);
    const QString title = frame.windowTitle();
    const auto selected = [pane] {
        const int i = pane->List().GetSelectedIndex();
        return i < 0 ? QString() : pane->List().item(i)->text();
    };
    ASSERT_EQ(selected(), "Adams, Ann");
    const std::string file = app.dir.File("calm.txt");
    WriteText(file, "800\n810\n790\n");

    app.prompt.ExpectDialog(IDD_IMPORT_ASCII, [&](void* p) {
        const Dlg d { AsDialog(p) };
        QComboBox* protocol = d.Combo("protocol");
        protocol->setCurrentIndex(protocol->findText("Walk"));
        emit protocol->activated(protocol->currentIndex());
        d.Choose("clients", "Baker, Bob");
        d.Edit("fileName")->setText(QString::fromStdString(file));
        app.prompt.ExpectFile("");
        EXPECT_TRUE(Click(d.d, "browse"));
        EXPECT_TRUE(Click(d.d, "newSession"));
        EXPECT_EQ(d.List("sessions")->count(), 1);
        EXPECT_TRUE(Click(d.d, "exit"));
        return ResultOf(d.d);
    });
    ASSERT_TRUE(frame.SendCommand(ID_SESSION_IMPORT_ASCII));
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_TRUE(Becomes([pane] { return pane->IsFollowPending(); }, false));
    std::vector<CSessionRecord> sessions;
    theApp.Database->GetSessionList(baker, walk, sessions);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(theApp.curClient.ClientRecID, adams);
    EXPECT_EQ(theApp.nClientRecID, adams);
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, base);
    EXPECT_EQ(theApp.nProtocolRecID, base);
    EXPECT_EQ(selected(), "Adams, Ann");
    EXPECT_EQ(frame.windowTitle(), title);
    // The protocol list too.
    ASSERT_TRUE(frame.SendCommand(ID_MODE_PROTOCOL));
    EXPECT_EQ(selected(), "Base");
}
