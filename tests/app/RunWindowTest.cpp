// The on-line screen in the started main window: its pictures after 20 seconds on the
// simulator and after the end of the trial, its keys and help, the frame's messages of the run, and the whole main road
// of a new user driven through the window's buttons and dialogs.
#include "DialogFixture.h"
#include "ElectrodeCheck.h"
#include "FrameDriver.h"
#include "RunFixture.h"
#include "StartedApp.h"
#include "StoredRecords.h"
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/ActiveEcgPort.h"
#include "acquisition/DevHelper.h"
#include "acquisition/FakeDevices.h"
#include "acquisition/OnlineData.h"
#include "acquisition/PulseSensorPort.h"
#include "acquisition/serial/PulseSensorStream.h"
#include "analysis/SessionData.h"
#include "analysis/TrialData.h"
#include "app/AppServices.h"
#include "app/ClientTreeWnd.h"
#include "app/MainFrame.h"
#include "app/MyListView.h"
#include "app/OnlineWnd.h"
#include "app/PrePostToolBar.h"
#include "app/RunCommands.h"
#include "app/StatusBar.h"
#include "app/ZelView.h"
#include "app/dialogs/EndSessionDlg.h"
#include "app/dialogs/RunProtocolDlg.h"
#include "app/dialogs/SaveSessionDlg.h"
#include "context/DeviceTypes.h"
#include "database/FFDbase.h"
#include "database/SqlDatabase.h"
#include "display/Graph.h"
#include "display/ProgressBarWnd.h"
#include "platform/CopyDataEvent.h"
#include "platform/SerialPort.h"
#include "questionnaire/TestResultView.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"
#include "support/Becomes.h"
#include "support/DriverStandIns.h"
#include "support/SensorEmulators.h"
#include "support/SyntheticEcg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <tuple>

namespace {

constexpr int64_t kTick = COnlineWnd::kTickMs;

// The pixels of a colour (COLORREF) in a rectangle of a picture.
int Count(const QImage& image, const QRect& r, COLORREF clr)
{
    const QRgb want = qRgb(GetRValue(clr), GetGValue(clr), GetBValue(clr));
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

// A graph's plot in the frame's coordinates.
QRect PlotInFrame(const CGraph& graph, const QWidget& online, const QWidget& frame)
{
    const QPoint at = online.mapTo(&frame, QPoint(graph.rcPlot.left, graph.rcPlot.top));
    return QRect(at, QSize(graph.rcPlot.width, graph.rcPlot.height));
}

// The pixels of a colour in the left, middle and right thirds of a rectangle.
std::array<int, 3> CountByThirds(const QImage& image, const QRect& r, COLORREF clr)
{
    std::array<int, 3> n {};
    for (int i = 0; i < 3; ++i) {
        const int left = r.left() + r.width() * i / 3, right = r.left() + r.width() * (i + 1) / 3;
        n[static_cast<size_t>(i)] = Count(image, QRect(QPoint(left, r.top()), QPoint(right - 1, r.bottom())), clr);
    }
    return n;
}

class OnlineScreen : public RunFixture {
protected:
    OnlineScreen()
        : RunFixture(300.0f, 2)
    {
    }

    // The device and the on-line window tick together for that long.
    void Pass(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += kTick) {
            clock.AdvanceMs(kTick);
            theApp.AcqWnd->OnTimer();
            theApp.pOnlineWnd->OnTimer();
        }
    }
};

TEST_F(OnlineScreen, TheSimulatorDrawsCurvesAndTheTrialClockAndTheEndKeepsTheTrend)
{
    CMainFrame& frame = app.Frame();
    frame.resize(1280, 800);
    std::remove("nf"); // the simulator's own series
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_EQ(theApp.GetViewMode(), 2);
    QCoreApplication::processEvents();
    Pass(20000);
    frame.OnTimer(); // the status bar's one-second clock
    const QImage shot = frame.grab().toImage();
    const std::string folder = BinPath("../screenshots");
    QDir().mkpath(QString::fromStdString(folder));
    ASSERT_TRUE(shot.save(QString::fromStdString(folder + "/online_screen.png")));

    EXPECT_TRUE(frame.StatusBar().GetPaneText(1).startsWith("Time Elapsed: 0:00:")) << "recording on the simulator";
    EXPECT_GE(theApp.nElapsedSec, 18);
    EXPECT_EQ(frame.StatusBar().GetPaneText(4), "Trial 1 ");
    EXPECT_TRUE(frame.StatusBar().GetPaneText(3).startsWith("Time Left: 0:04:"));

    const COnlinePage& page = theApp.pOnlineWnd->Page();
    const QRect trend = PlotInFrame(page.HrTrend, *theApp.pOnlineWnd, frame);
    const QRect signal = PlotInFrame(page.Signal, *theApp.pOnlineWnd, frame);
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(trend));
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(signal));
    EXPECT_GT(Count(shot, trend, 0x000080), 30) << "the heart-rate trend's dark red curve";
    EXPECT_GT(Count(shot, signal, 0xFF0000), 100) << "the signal's blue curve";
    EXPECT_TRUE(app.prompt.Done());

    // Just before the end of the trial (as long as the trend's span) its curve fills the
    // graph. The trial ends; the summary is asked for and left again: the on-line screen
    // is laid out anew and still shows the finished trial as it was drawn.
    ASSERT_GE(theApp.curProtocol.Trials[0].DurationSec, page.HrTrend.fXSpan);
    Pass(static_cast<int64_t>(theApp.curProtocol.Trials[0].DurationSec * 1000.0f) - 23000);
    ASSERT_EQ(theApp.bTrialEnded, 0);
    const QImage before = frame.grab().toImage();
    theApp.bTrialDialog = 1;
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [](void* d) {
        Click(AsDialog(d), "summary");
        return ResultOf(AsDialog(d));
    });
    for (int i = 0; i < 200 && !theApp.bTrialEnded; ++i)
        Pass(kTick);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3) << "the summary of the run";
    QImage after;
    app.prompt.ExpectDialog(IDD_RUN_PROTOCOL, [&frame, &after](void* d) {
        after = frame.grab().toImage();
        AsDialog(d)->reject();
        return ResultOf(AsDialog(d));
    });
    ClickButton(frame, ID_MODE_BACK_TO_RUN_SESSION);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 2);
    ASSERT_FALSE(after.isNull());
    ASSERT_TRUE(after.save(QString::fromStdString(folder + "/online_screen_after_trial.png")));
    const QRect trendAfter = PlotInFrame(page.HrTrend, *theApp.pOnlineWnd, frame);
    struct Picture {
        const QImage* image;
        QRect trend;
        const char* when;
    };
    for (const Picture& p :
        { Picture { &before, trend, "before the end" }, Picture { &after, trendAfter, "after the end" } }) {
        const std::array<int, 3> thirds = CountByThirds(*p.image, p.trend, 0x000080);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_GT(thirds[i], 10) << p.when << ": the trend's curve in third " << i + 1 << " of the graph";
    }
}

TEST_F(OnlineScreen, TabAndF5StepThroughTheGraphsAndHelpNamesThePanel)
{
    CMainFrame& frame = app.Frame();
    frame.resize(1280, 800);
    ClickButton(frame, ID_MODE_RUN_SESSION);
    QCoreApplication::processEvents();
    COnlineWnd& online = *theApp.pOnlineWnd;
    ASSERT_TRUE(online.isVisible());
    const int first = online.Page().nCurrent;
    QTest::keyClick(&online, Qt::Key_F5);
    const int second = online.Page().nCurrent;
    EXPECT_NE(second, first);
    // Tab reaches the frame's stepping once.
    QTest::keyClick(&online, Qt::Key_Tab);
    EXPECT_NE(online.Page().nCurrent, second);
    const COnlinePage& page = online.Page();
    const QPoint signal((page.Signal.rcGraph.left + page.Signal.rcGraph.right) / 2,
        (page.Signal.rcGraph.top + page.Signal.rcGraph.bottom) / 2);

    // Shift+F1, then a click on the signal's panel: its own topic.
    frame.OnContextHelp();
    QMouseEvent move(QEvent::MouseMove, QPointF(signal), QPointF(online.mapToGlobal(signal)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&online, &move);
    QTest::mouseClick(&online, Qt::LeftButton, Qt::NoModifier, signal);
    ASSERT_FALSE(app.opened.empty());
    EXPECT_NE(app.opened.back().find("/98424.html"), std::string::npos) << app.opened.back();
}

TEST_F(OnlineScreen, TheFramesMessagesOfTheRun)
{
    CMainFrame& frame = app.Frame();
    // The check-list form.
    frame.PostFrameMessage(RunCommands::kCheckListMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.nToolbarId, IDR_QUESTION_TOOLBAR);
    EXPECT_EQ(theApp.GetViewMode(), 6);
    theApp.ReturnToMain();
    // The electrode check cancelled: nothing starts; done: the run command goes on.
    frame.PostFrameMessage(RunCommands::kImpedanceCancelledMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.GetViewMode(), 1);
    frame.PostFrameMessage(RunCommands::kImpedanceDoneMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    // An electrode came off while recording: the notice, then the trial starts again.
    app.prompt.ExpectDialog(IDD_ELECTRODE_NOTICE, [](void* d) {
        static_cast<QDialog*>(d)->accept();
        return static_cast<QDialog*>(d)->result();
    });
    frame.PostFrameMessage(RunCommands::kElectrodeOffMessage);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.bRestartAcq, 1);
}

// While the trial records, the message line never offers Start Trial: the prompt shown
// when the button was pointed at goes once it is disabled, and the disabled button offers
// none.
TEST_F(OnlineScreen, TheStartTrialPromptGoesWhileTheTrialRecords)
{
    CMainFrame& frame = app.Frame();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    RunSession();
    Pass(1000);
    QAction* start = nullptr;
    for (QAction* a : frame.ToolBar().actions())
        if (a->property("commandId").toUInt() == ID_COMMAND_START_TRIAL)
            start = a;
    ASSERT_NE(start, nullptr);
    auto* button = qobject_cast<QToolButton*>(frame.ToolBar().widgetForAction(start));
    ASSERT_NE(button, nullptr);
    const QString prompt = "Start current trial data recording";
    ASSERT_EQ(start->statusTip(), prompt);

    // Pointed at, then chosen: the trial records and the button is off.
    frame.SetMessageText(prompt);
    frame.UpdateToolbar();
    ASSERT_EQ(theApp.bRecording, 1);
    ASSERT_FALSE(start->isEnabled());
    EXPECT_EQ(frame.StatusBar().GetPaneText(0), "For Help, press F1");
    // Pointed at again while it is off.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(frame.StatusBar().GetPaneText(0), "For Help, press F1");
    // Another button still offers its prompt.
    QAction* stop = nullptr;
    for (QAction* a : frame.ToolBar().actions())
        if (a->property("commandId").toUInt() == ID_COMMAND_STOP_TRIAL)
            stop = a;
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isEnabled());
    QApplication::sendEvent(frame.ToolBar().widgetForAction(stop), &enter);
    EXPECT_EQ(frame.StatusBar().GetPaneText(0), stop->statusTip());
}

// ---- The electrode check before a session

class ElectrodeCheckRun : public RunFixture {
protected:
    ElectrodeCheckRun()
    {
        AppServices::SetLibraryFolder(BinPath(""));
        const std::vector<int> rr = WanderingRhythm(40);
        WriteFloatFile("ecg.f32", MakeSyntheticEcg(256, rr).samples);
        WriteEmulator({ { "signal", "ecg.f32" } });
    }
    ~ElectrodeCheckRun() override { AppServices::SetLibraryFolder({}); }

    CMainFrame& frame = app.Frame();
};

TEST_F(ElectrodeCheckRun, TheEcgUnitWaitsForItOkStartsAndCancelStaysOnTheList)
{
    theApp.AcqWnd->SetDeviceType(DevEcgArdo);
    frame.resize(1280, 800);
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_TRUE(Eventually([] { return ElectrodeCheckWindow() != nullptr; }));
    QWidget* check = ElectrodeCheckWindow();
    EXPECT_EQ(check->windowTitle(), "Vessaro");
    EXPECT_EQ(check->property("deviceType").toInt(), DevEcgArdo) << "SetDevice before Initialize";
    EXPECT_TRUE(frame.frameGeometry().contains(check->frameGeometry().center())) << "over the main window";
    EXPECT_TRUE(frame.hImpedanceDll.IsLoaded());
    EXPECT_EQ(theApp.GetViewMode(), 1) << "the session waits for the check";
    EXPECT_EQ(theApp.bSessionRunning, 0);
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
    // Run Session again while the check is up starts no second one.
    ClickButton(frame, ID_MODE_RUN_SESSION);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == "ImpedanceWindow" && w->isVisible();
    EXPECT_EQ(windows, 1);

    ASSERT_TRUE(AnswerElectrodeCheck(frame, "cancel"));
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.bSessionRunning, 0);

    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_TRUE(AnswerElectrodeCheck(frame, "ok"));
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_EQ(theApp.bOnlineRunning, 1);
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 1);
    EXPECT_TRUE(app.prompt.Done());
}

TEST_F(ElectrodeCheckRun, AMissingOrRefusingLibraryEndsTheCommandWithTheMessage)
{
    namespace fs = std::filesystem;
    theApp.AcqWnd->SetDeviceType(DevEcgArdo);
    const std::string none = LibraryFolderWith("none", {});
    // A library without Initialize: the breath pacer under the check's name.
    const std::string noStart = LibraryFolderWith("no-start", {});
    fs::copy_file(BinPath("Pacer.dll"), noStart + "/Impedance.dll");
    for (const std::string& folder : { none, noStart }) {
        SCOPED_TRACE(folder);
        AppServices::SetLibraryFolder(folder);
        app.prompt.Expect("The electrode check could not be started.", Prompt::IdOk, Prompt::Stop);
        ClickButton(frame, ID_MODE_RUN_SESSION);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_FALSE(frame.hImpedanceDll.IsLoaded()) << "the next start tries again";
        EXPECT_EQ(theApp.GetViewMode(), 1);
        EXPECT_EQ(theApp.bSessionRunning, 0);
    }
}

TEST_F(ElectrodeCheckRun, TheSimulatorAndTheCirroUnitNeverAsk)
{
    for (int type : { DevEcgCirro, DevSimulator }) {
        SCOPED_TRACE(type);
        theApp.AcqWnd->SetDeviceType(type);
        ClickButton(frame, ID_MODE_RUN_SESSION);
        EXPECT_EQ(theApp.GetViewMode(), 2);
        EXPECT_EQ(ElectrodeCheckWindow(), nullptr);
        EXPECT_FALSE(frame.hImpedanceDll.IsLoaded());
        if (type == DevEcgCirro) {
            Trigger(ID_MODE_BACK_TO_MAIN);
            EXPECT_EQ(theApp.GetViewMode(), 1);
        }
    }
    EXPECT_TRUE(app.prompt.Done());
}

// ---- Answers from outside that come while something else is in hand

// The electrode check's done and the detection program's reply re-enter Run Session; each
// waits while a dialog, a job's window or a run is up, and is acted on once they have
// ended, or is dropped and said when the run it was for has gone by.
class RunReplyWhileBusy : public RunFixture {
protected:
    // Watches for a job's progress window: `act` once when it is first up; whether a run
    // started while it or anything before it was up goes into ranInside.
    class JobWatch {
    public:
        explicit JobWatch(std::function<void()> act)
            : onJob(std::move(act))
        {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "ProgressDlg" && w->isVisible()) {
                        if (!seen && onJob)
                            onJob();
                        seen = true;
                        Look();
                    }
            });
            timer.start(1);
        }
        void Look() { ranInside = ranInside || theApp.bSessionRunning != 0; }
        bool seen = false;
        bool ranInside = false;

    private:
        std::function<void()> onJob;
        QTimer timer;
    };

    // Get from File's dialog with the sessions of `file` read into it, then closed; the
    // answer comes from the dialog's start, or once the read's progress window is up. True
    // when a run started while the dialog was up.
    bool GetDialogWith(const std::string& file, const std::function<void()>& answer, bool inTheJob)
    {
        bool ranInside = false;
        app.prompt.ExpectDialog(IDD_GET_DATA, [&](void* p) {
            QDialog* d = AsDialog(p);
            if (!inTheJob)
                answer();
            JobWatch watch(inTheJob ? answer : std::function<void()> {});
            QTest::qWait(300);
            watch.Look();
            Control<QLineEdit>(d, "path")->setText(QString::fromStdString(file));
            EXPECT_TRUE(Click(d, "retrieve"));
            EXPECT_EQ(Control<QListWidget>(d, "sessions")->count(), 200);
            EXPECT_TRUE(watch.seen) << "the read's progress window was up";
            QTest::qWait(300);
            watch.Look();
            ranInside = watch.ranInside;
            d->reject();
            return ResultOf(d);
        });
        ChooseMenu(app.Frame(), ID_SESSION_GET_FILE);
        return ranInside;
    }

    // Database > Backup, the answer coming once its job's window is up (after the question).
    bool BackupWith(const std::function<void()>& answer)
    {
        app.prompt.Expect("Are you sure you want to backup database?", Prompt::IdYes)
            .ExpectFile(app.dir.File("Archive/monday"))
            .Expect("Database backup complete.");
        JobWatch watch(answer);
        Trigger(ID_DATABASE_BACKUP);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_TRUE(watch.seen) << "the backup's window was up";
        watch.Look();
        return watch.ranInside;
    }

    // Back to Main Mode before anything was recorded.
    void EndTheRun()
    {
        theApp.ClearRecording();
        Trigger(ID_MODE_BACK_TO_MAIN);
    }

    CMainFrame& frame = app.Frame();
};

TEST_F(RunReplyWhileBusy, AnAnswerDuringAGetOrABackupWaitsUntilItHasEndedNeverRunningInsideIt)
{
    const std::string file = Stored::ForeignExport(app.dir.File("far"), 200);
    const struct {
        const char* what;
        bool check; // the electrode check's done, else the detection program's reply of no sensor
    } answers[] = { { "the electrode check's done", true }, { "the detection reply of no sensor", false } };
    const struct {
        const char* what;
        int place; // 0 the Get's dialog, 1 the Get's read behind its progress window, 2 a backup's job
    } places[] = { { "while the Get's dialog is up", 0 }, { "while the Get's progress window is up", 1 },
        { "while the backup's window is up", 2 } };
    for (const auto& a : answers)
        for (const auto& where : places) {
            SCOPED_TRACE(std::string(a.what) + " " + where.what);
            const auto answer = [this, check = a.check] {
                if (check)
                    frame.PostFrameMessage(RunCommands::kImpedanceDoneMessage);
                else
                    QCoreApplication::postEvent(
                        &frame, new CopyDataEvent(CDevHelper::kReplyId, ReplyBytes(DevSimulator, 0, 0)));
            };
            const bool ranInside
                = where.place == 2 ? BackupWith(answer) : GetDialogWith(file, answer, where.place == 1);
            EXPECT_FALSE(ranInside) << "no run starts inside it";
            EXPECT_TRUE(app.prompt.Done()) << "nothing said inside it";
            if (a.check) {
                EXPECT_TRUE(Becomes([] { return theApp.GetViewMode(); }, 2)) << "the run starts once it has ended";
                EXPECT_EQ(theApp.bOnlineRunning, 1);
                EndTheRun();
                ASSERT_EQ(theApp.GetViewMode(), 1);
            } else {
                // As the answer says once it has ended: no sensor, no session.
                app.prompt.Expect("No sensor detected.", Prompt::IdOk, Prompt::Stop);
                EXPECT_TRUE(Becomes([this] { return app.prompt.Done(); }, true));
                EXPECT_EQ(theApp.GetViewMode(), 1);
                theApp.bAutoSearchHardware = 0;
            }
        }
}

TEST_F(RunReplyWhileBusy, ADetectionReplyDuringARunIsDroppedAndSaidOnceTheRunHasEnded)
{
    RunSession();
    ASSERT_EQ(theApp.GetViewMode(), 2);
    QCoreApplication::postEvent(&frame, new CopyDataEvent(CDevHelper::kReplyId, ReplyBytes(DevActiveEcg, 0, 1)));
    QTest::qWait(300);
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevSimulator) << "the run's sensor stays";
    EXPECT_EQ(theApp.GetViewMode(), 2);
    EXPECT_TRUE(app.prompt.Done()) << "nothing said during the run";
    app.prompt.Expect(RunCommands::kSearchDroppedText, Prompt::IdOk, Prompt::Information);
    EndTheRun();
    ASSERT_EQ(theApp.GetViewMode(), 1);
    EXPECT_TRUE(Becomes([this] { return app.prompt.Done(); }, true));
    QTest::qWait(300);
    EXPECT_EQ(theApp.GetViewMode(), 1) << "no run starts";
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevSimulator);
    EXPECT_EQ(theApp.bAutoSearchHardware, 0) << "a reply dropped changes nothing";
    EXPECT_EQ(frame.bSearchDevices, 1);
}

// ---- The program started as a user starts it, the run's state put back afterwards

class MainRoad : public ::testing::Test {
protected:
    // `fill` puts records into the database first and names the client and protocol it made
    // (none: an empty folder, and start-up asks for a protocol).
    explicit MainRoad(const std::function<void(CFFDbase&, int& client, int& protocol)>& fill = {})
        : app([this, fill](CFFDbase& db) {
            if (fill)
                fill(db, clientId, protocolId);
        })
    {
        AppServices::SetLibraryFolder(BinPath("")); // qxdev and the libraries beside the program
        QCoreApplication::processEvents();          // the login of start-up
        theApp.bTrialDialog = 0;                    // as in a first installation
    }
    ~MainRoad() override
    {
        AppServices::SetLibraryFolder({});
        if (theApp.pOnlineWnd)
            theApp.pOnlineWnd->StopClock();
        if (theApp.AcqWnd) {
            theApp.AcqWnd->Stop();
            theApp.AcqWnd->SetDeviceType(DevPulseSensor);
        }
        theApp.bSessionRunning = theApp.bRecording = theApp.bSummaryFromRun = theApp.bSessionFinished = 0;
        theApp.bTrialEnded = 1;
        theApp.bTrialDialog = 0;
        theApp.bAutoSearchHardware = 1;
        theApp.nBackupCount = 0;
    }

    void Dialog(UINT id, std::function<void(QDialog*)> body)
    {
        app.prompt.ExpectDialog(static_cast<int>(id), [body](void* p) {
            body(AsDialog(p));
            return ResultOf(AsDialog(p));
        });
    }

    ManualClock clock;
    ScopedClock scopedClock { &clock };
    int clientId = 0;
    int protocolId = 0;
    StartedApp app;
};

// ---- Sessions on the driver-library sensors, as a user runs them

class SensorSession : public MainRoad {
protected:
    // A client, and a protocol of two one-minute trials.
    SensorSession()
        : MainRoad([](CFFDbase& db, int& client, int& protocol) {
            client = Stored::Client(db, "Baker", "Bea", COleDateTime(1975, 3, 2, 0, 0, 0));
            protocol = Stored::Protocol(db, "Two minutes", { "First", "Second" }, 60.0f);
        })
    {
        SelectStored(clientId, protocolId);
    }

    // Options: the automatic search off, the sensor's radio chosen.
    void ChooseSensor(const char* radio)
    {
        Dialog(IDD_OPTIONS, [radio](QDialog* d) {
            Control<QCheckBox>(d, "autoSearch")->setChecked(false);
            Click(d, radio);
            Click(d, "ok");
        });
        ChooseMenu(app.Frame(), ID_VIEW_OPTIONS);
        ASSERT_TRUE(app.prompt.Done());
    }

    // One tick of the device poll and the on-line window (55 ms, or `ms`), a serial
    // sensor's emulator moved on first; whether the poll asked for the trial to start again.
    bool Tick(int64_t ms = kTick)
    {
        clock.AdvanceMs(ms);
        if (sensorStep)
            sensorStep(ms);
        theApp.AcqWnd->OnTimer();
        const bool restart = theApp.bRestartAcq != 0;
        theApp.pOnlineWnd->OnTimer();
        return restart;
    }

    // The run from Run Session to its saved end: the electrode check answered when it
    // comes, recording started with Start Trial, two trials, saved complete. The stored
    // intervals of each trial.
    std::vector<std::vector<float>> RunAndSave(bool electrodeCheck)
    {
        CMainFrame& frame = app.Frame();
        if (electrodeCheck) {
            EXPECT_TRUE(AnswerElectrodeCheck(frame, "ok"));
        }
        EXPECT_EQ(theApp.GetViewMode(), 2);
        ClickButton(frame, ID_COMMAND_START_TRIAL);
        EXPECT_EQ(theApp.bRecording, 1);
        for (int64_t t = 0; t < 200000 && theApp.GetViewMode() == 2; t += nStepMs)
            Tick(nStepMs);
        return SaveTheRun();
    }

    // From the run's summary: Back to Main Mode saves it complete to the client. The
    // stored intervals of each trial; the session in storedSession.
    std::vector<std::vector<float>> SaveTheRun()
    {
        CMainFrame& frame = app.Frame();
        EXPECT_EQ(theApp.GetViewMode(), 3) << "the summary of the run";
        EXPECT_EQ(theApp.bSessionFinished, 1);
        Dialog(IDD_SAVE_SESSION, [](QDialog* d) { Click(d, "yes"); });
        Dialog(IDD_END_SESSION, [](QDialog* d) {
            Control<QRadioButton>(d, "complete")->setChecked(true);
            Click(d, "ok");
        });
        ClickButton(frame, ID_MODE_BACK_TO_MAIN);
        EXPECT_TRUE(app.prompt.Done());
        EXPECT_EQ(theApp.GetViewMode(), 1);
        std::vector<CSessionRecord> sessions;
        theApp.Database->GetSessionList(clientId, protocolId, sessions);
        EXPECT_EQ(sessions.size(), 1u);
        std::vector<std::vector<float>> stored;
        if (sessions.empty())
            return stored;
        storedSession = sessions[0].SessionRecID;
        std::vector<CSessionRecord> open;
        theApp.Database->GetOpenSessionList(clientId, protocolId, open);
        EXPECT_TRUE(open.empty()) << "saved complete";
        std::vector<CTrialData> rows;
        TrialRowState read;
        theApp.Database->LoadExportTrials(clientId, sessions[0].SessionRecID, rows, read);
        for (const CTrialData& row : rows)
            stored.emplace_back(row.Ibi.begin(), row.Ibi.end());
        return stored;
    }

    // Each trial's intervals run along the played ones, none missing or extra, at least
    // `fewest` of them.
    static void ExpectPlayed(
        const std::vector<std::vector<float>>& trials, const std::vector<int>& played, double tolerance, size_t fewest)
    {
        ASSERT_EQ(trials.size(), 2u);
        for (size_t t = 0; t < trials.size(); ++t) {
            EXPECT_GE(trials[t].size(), fewest) << "trial " << t;
            EXPECT_GE(FindRun(trials[t], played, tolerance), 0) << "trial " << t;
        }
    }

    const std::vector<int> rr = WanderingRhythm(300, 5);
    // The steps of a run, and a serial sensor's emulator moved on with each (after the
    // test clock, before the poll).
    int64_t nStepMs = kTick;
    std::function<void(int64_t)> sensorStep;
    int storedSession = 0;
};

TEST_F(SensorSession, TheArdoUnitAfterTheElectrodeCheck)
{
    WriteFloatFile("ecg.f32", MakeSyntheticEcg(256, std::vector<int>(rr.begin() + 1, rr.end())).samples);
    WriteEmulator({ { "signal", "ecg.f32" } });
    ChooseSensor("ardo");
    ASSERT_EQ(theApp.AcqWnd->GetDeviceType(), DevEcgArdo);
    ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    // The detector's block pass over the stored signal: every beat within one sample.
    ExpectPlayed(RunAndSave(true), rr, 1000.0 / 256.0 + 2.0, 60);
}

TEST_F(SensorSession, TheCirroUnitAt1024ValuesPerSecondAveragedFourByFour)
{
    WriteFloatFile("ecg.f32", MakeSyntheticEcg(1024, std::vector<int>(rr.begin() + 1, rr.end())).samples);
    WriteEmulator({ { "signal", "ecg.f32" }, { "rate", "1024" } });
    ChooseSensor("cirro");
    ASSERT_EQ(theApp.AcqWnd->GetDeviceType(), DevEcgCirro);
    ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    ExpectPlayed(RunAndSave(false), rr, 1000.0 / 256.0 + 2.0, 60);
}

// pws55 swings 16 x its gain: the calibration chooses gain 5 under its window.
TEST_F(SensorSession, ThePulseWaveSensorCalibratesUnderItsWindowThenRuns)
{
    CMainFrame& frame = app.Frame();
    WriteFloatFile("wave.f32", PulseWave(500, rr, 16.0f));
    WriteIntervalFile("rr.txt", rr);
    WriteEmulator({ { "signal", "wave.f32" }, { "intervals", "rr.txt" } });
    ChooseSensor("pulseWave");
    ASSERT_EQ(theApp.AcqWnd->GetDeviceType(), DevPulseWave);
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_EQ(theApp.GetViewMode(), 2);

    auto* window = frame.findChild<CProgressBarWnd*>("ProgressBarWnd");
    ASSERT_NE(window, nullptr) << "owned by the main window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window->windowTitle(), "Calibrating Pulse Wave Sensor..");
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->geometry(),
        QRect(screen.left() + screen.width() / 2 - 150, screen.top() + screen.height() / 2 - 30, 300, 60));
    QProgressBar* bar = window->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("controlId").toInt(), 5111);
    EXPECT_EQ(bar->geometry(), QRect(10, 10, 280, 40));
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(window->grab().toImage().pixel(3, 3) & 0xFFFFFF, 0xC0C0C0u) << "its grey background";
    frame.UpdateToolbar();
    EXPECT_FALSE(frame.Action(ID_COMMAND_START_TRIAL)->isEnabled()) << "not while it calibrates";

    QPointer<CProgressBarWnd> up(window);
    int restarts = 0, lastValue = -1, rises = 0;
    for (int t = 0; t < 60000 / kTick && up; ++t) {
        restarts += Tick();
        if (up && bar->value() > lastValue) {
            ++rises;
            lastValue = bar->value();
        }
        if (up) {
            EXPECT_TRUE(theApp.AcqWnd->RRSeries.empty());
        }
    }
    EXPECT_FALSE(up) << "closed at the end";
    EXPECT_GE(lastValue, 98);
    EXPECT_GE(rises, 98) << "one step at a time";
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(Eventually([&frame] { return QApplication::activeWindow() == &frame; })) << "the focus back";
    EXPECT_FALSE(theApp.AcqWnd->IsCalibrationPending());
    ExpectPlayed(RunAndSave(false), rr, 0.5, 64);
}

TEST_F(SensorSession, ThePulseWaveSensorsSecondLibraryWithoutCalibration)
{
    AppServices::SetLibraryFolder(LibraryFolderWith("pws3x-only", { "pws3x.dll" }));
    WriteFloatFile("wave.f32", PulseWave(480, rr, 80.0f));
    WriteIntervalFile("rr.txt", rr);
    WriteEmulator({ { "signal", "wave.f32" }, { "intervals", "rr.txt" } });
    ChooseSensor("pulseWave");
    ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    EXPECT_EQ(app.Frame().findChild<CProgressBarWnd*>("ProgressBarWnd"), nullptr);
    EXPECT_EQ(theApp.AcqWnd->GetSampleRate(), 120);
    ExpectPlayed(RunAndSave(false), rr, 0.5, 64);
}

// ---- Sessions on the serial sensors, found by the detection program

// A resting rhythm in steps of `stepMs` (the word format carries 2 ms), every interval a
// little off the one before, with runs of six equal intervals well inside each trial.
std::vector<int> SerialRhythm(int stepMs)
{
    std::vector<int> rr;
    for (int i = 0; i < 300; ++i) {
        const double ms = 860 + 70 * std::sin(i * 0.45) + 25 * std::sin(i * 0.09);
        int v = static_cast<int>(std::lround(ms / stepMs)) * stepMs;
        if (!rr.empty() && v == rr.back())
            v += stepMs;
        rr.push_back(v);
    }
    for (int i = 25; i < 31; ++i)
        rr[static_cast<size_t>(i)] = 900;
    for (int i = 100; i < 106; ++i)
        rr[static_cast<size_t>(i)] = 880;
    return rr;
}

// With the automatic hardware search on, the detection program finds the emulator on its
// port and Run Session starts on its type; the run goes in 100 ms steps of the test clock,
// the emulator stepped alongside, and waits (bounded) until the port has parsed each step.
class SerialSensorSession : public SensorSession {
protected:
    SerialSensorSession() { nStepMs = 100; }

    void RunSessionWithTheSearch()
    {
        app.Frame().resize(1280, 800);
        ASSERT_EQ(theApp.bAutoSearchHardware, 1);
        ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    }
};

TEST_F(SerialSensorSession, TheActiveEcgUnit)
{
    const std::vector<int> played = SerialRhythm(1);
    EcgShape quiet;
    quiet.fNoise = 3.0;
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, played, quiet));
    unit.SetStatusEvery(97);
    unit.Step(); // the stream moves only with the run; the unit answers at once
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RunSessionWithTheSearch());
    // The unit's type asks for the electrode check first.
    ASSERT_TRUE(Eventually([] { return ElectrodeCheckWindow() != nullptr; }, 20000));
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevActiveEcg);
    sensorStep = [&unit](int64_t ms) {
        unit.Advance(static_cast<int>(ms));
        auto* port = dynamic_cast<CActiveEcgPort*>(theApp.AcqWnd->ActiveEcgPort.get());
        ASSERT_TRUE(port && WaitUntil([&] { return port->SamplesParsed() >= unit.SamplesSent(); }, 20000));
    };
    const auto trials = RunAndSave(true);
    EXPECT_TRUE(WaitUntil([&unit] { return !unit.Streaming(); })) << "stopped at the end";
    ASSERT_EQ(trials.size(), 2u);
    for (size_t t = 0; t < trials.size(); ++t) {
        // Each within a sample (4 ms) of the signal's, none missing or extra once the
        // detector has its first 11 beats.
        ASSERT_GE(trials[t].size(), 60u) << "trial " << t;
        const std::vector<float> learned(trials[t].begin() + 11, trials[t].end());
        EXPECT_GE(FindRun(learned, played, 4.01), 0) << "trial " << t << ": " << ::testing::PrintToString(trials[t]);
    }
}

// The unit or the sensor fails 45 s into the second trial of a recording: the run tells
// it within a tick of 3 s of silence, or at once for a stream that is not the sensor, and
// comes to its summary with what may be kept.
class SerialSensorFault : public SerialSensorSession {
protected:
    // Run Session through the search, Start Trial, then steps until `seconds` into trial
    // `trial` (45 s: enough beats to keep it); the emulator is moved on with each step (a
    // pulse sensor's once the run is on line: the search listens to it in real time), and
    // until it fails the step waits for its port to have parsed what it sent (`parsed`).
    void RecordInto(SensorEmulator& sensor, std::function<bool()> parsed, bool ecg, int trial = 1, int seconds = 45)
    {
        ASSERT_NO_FATAL_FAILURE(RunSessionWithTheSearch());
        sensorStep = [this, &sensor, parsed](int64_t ms) {
            const int64_t before = parsedBefore ? parsedBefore() : 0;
            sensor.Advance(static_cast<int>(ms));
            if (!failed) {
                ASSERT_TRUE(WaitUntil(parsed, 20000));
            } else if (parsedBefore) {
                // A flood: the port takes some of it before the poll looks.
                WaitUntil([&] { return parsedBefore() > before + 300; }, 2000);
            }
        };
        if (ecg) {
            ASSERT_TRUE(AnswerElectrodeCheck(app.Frame(), "ok"));
        }
        ASSERT_TRUE(Eventually([] { return theApp.GetViewMode() == 2; }, 20000));
        if (!ecg)
            sensor.Step();
        ClickButton(app.Frame(), ID_COMMAND_START_TRIAL);
        for (int64_t t = 0; t < 200000 && theApp.curProtocol.nCurTrial < trial; t += nStepMs)
            Tick(nStepMs);
        ASSERT_EQ(theApp.curProtocol.nCurTrial, trial);
        for (int64_t t = 0; t < seconds * 1000; t += nStepMs)
            Tick(nStepMs);
        ASSERT_EQ(theApp.GetViewMode(), 2);
    }

    // Steps on after the failure until the message has been answered; the test time it took.
    int64_t StepUntilTold()
    {
        failed = true;
        int64_t t = 0;
        for (; t < 10000 && !app.prompt.Done(); t += nStepMs)
            Tick(nStepMs);
        EXPECT_TRUE(app.prompt.Done()) << "the message came";
        return t;
    }

    // The same on the Active ECG unit, its port in `ecgPort`.
    void RecordOnTheUnit(EcgUnitEmulator& unit, int trial = 1, int seconds = 45)
    {
        unit.Step(); // the stream moves only with the run; the unit answers at once
        RecordInto(unit, [this, &unit] {
            ecgPort = dynamic_cast<CActiveEcgPort*>(theApp.AcqWnd->ActiveEcgPort.get());
            return ecgPort && ecgPort->SamplesParsed() >= unit.SamplesSent();
        }, true, trial, seconds);
    }

    // The run saved from its summary: both trials, the second with more than 40 and at
    // most `beats` + 1 beats, and its raw record of `fewest` to `most` samples.
    void ExpectTheSecondTrialKept(size_t beats, size_t fewest, size_t most)
    {
        const auto trials = SaveTheRun();
        ASSERT_EQ(trials.size(), 2u) << "the first trial, and the second as far as it came";
        EXPECT_GE(trials[1].size(), 41u);
        EXPECT_LE(trials[1].size(), beats + 1);
        const auto ecg = StoredEcgRecords(clientId, protocolId, storedSession);
        ASSERT_EQ(ecg.size(), 2u);
        EXPECT_EQ(ecg[1].first, 1);
        EXPECT_GE(ecg[1].second, fewest) << "its raw record";
        EXPECT_LE(ecg[1].second, most) << "its raw record";
    }

    bool failed = false;
    std::function<int64_t()> parsedBefore; // a flood's values the port has parsed
    CActiveEcgPort* ecgPort = nullptr;
};

TEST_F(SerialSensorFault, TheActiveEcgUnitHangingUpEndsTheRecordingAndKeepsWhatCame)
{
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, SerialRhythm(1)));
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RecordOnTheUnit(unit));
    app.prompt.Expect("sent nothing for 3 seconds", Prompt::IdOk, Prompt::Stop);
    const size_t beats = static_cast<size_t>(theApp.OnlineBuf->HrBeat.GetSize());
    unit.HangUp();
    const int64_t told = StepUntilTold();
    EXPECT_GE(told, 3000);
    EXPECT_LE(told, 3000 + 2 * nStepMs);
    EXPECT_NE(app.prompt.Shown().back().find("what was recorded is kept"), std::string::npos);
    EXPECT_EQ(theApp.bRecording, 0);
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0) << "the device is closed";
    // Its raw record up to the hang-up.
    ExpectTheSecondTrialKept(beats, 45u * EcgUnitEmulator::kRate, SIZE_MAX);
}

TEST_F(SerialSensorFault, AHangUpBeforeTheTrialHasEnoughBeatsSaysItIsNotKept)
{
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, SerialRhythm(1)));
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RecordOnTheUnit(unit, 0, 20));
    ASSERT_LE(theApp.OnlineBuf->HrBeat.GetSize(), 40);
    app.prompt.Expect("the trial had too few beats to be kept", Prompt::IdOk, Prompt::Stop);
    unit.HangUp();
    StepUntilTold();
    EXPECT_EQ(theApp.GetViewMode(), 3);
    EXPECT_FALSE(theApp.SessionData->HasAnyTrial());
}

TEST_F(SerialSensorFault, AFloodOnTheActiveEcgUnitsLineIsRefusedAndWhatCameBeforeItIsKept)
{
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, SerialRhythm(1)));
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RecordOnTheUnit(unit));
    app.prompt.Expect("is not the sensor", Prompt::IdOk, Prompt::Stop);
    const size_t beats = static_cast<size_t>(theApp.OnlineBuf->HrBeat.GetSize());
    const size_t samples = theApp.AcqWnd->RawSamples.size();
    parsedBefore = [this] { return ecgPort->SamplesParsed(); };
    unit.Flood(50);
    // The whole window's rate tells it: within two seconds of the flood's start.
    EXPECT_LE(StepUntilTold(), 2000);
    EXPECT_NE(app.prompt.Shown().back().find("what the sensor recorded before that is kept"), std::string::npos);
    // Its raw record up to the flood (give or take a mark before it and a tick already in
    // the port), nothing of the flood.
    ExpectTheSecondTrialKept(beats, samples - 100, samples + 30);
}

// The program stands still (SIGSTOP, a suspended machine) for longer than the silence a
// sensor is given, while the unit goes on: afterwards the first look finds nothing yet and
// the backlog comes in pieces. That is lag: the trial goes on to its end and keeps it all.
TEST_F(SerialSensorFault, AFreezeOfTheProgramDuringATrialLosesNothing)
{
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, SerialRhythm(1)));
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RecordOnTheUnit(unit, 1, 20));
    clock.AdvanceMs(5000);
    for (const int ms : { 0, 2500, 2500 }) {
        clock.AdvanceMs(kTick);
        unit.Advance(ms);
        ASSERT_TRUE(WaitUntil([&] { return ecgPort->SamplesParsed() >= unit.SamplesSent(); }));
        theApp.AcqWnd->OnTimer();
        theApp.pOnlineWnd->OnTimer();
    }
    for (int64_t t = 0; t < 60000 && theApp.GetViewMode() == 2; t += nStepMs)
        Tick(nStepMs);
    EXPECT_TRUE(app.prompt.Done()) << "no message";
    // Its whole raw record.
    ExpectTheSecondTrialKept(SIZE_MAX - 1, 59u * EcgUnitEmulator::kRate, SIZE_MAX);
}

TEST_F(SerialSensorFault, APulseSensorLineFloodedWith0x49ShowsNoHeartRateAndEndsTheRecording)
{
    PulseSensorEmulator sensor(PulseSensorEmulator::Format::Frames, SerialRhythm(1));
    sensor.CountFramesOnChannel3();
    ScopedSerialPorts map(sensor.PortName());
    CPulseSensorPort* port = nullptr;
    ASSERT_NO_FATAL_FAILURE(RecordInto(sensor, [&] {
        port = dynamic_cast<CPulseSensorPort*>(theApp.AcqWnd->PulseSensorPort.get());
        // A frame counts with the next frame's start: the last of a step waits for the next.
        return port && port->LastValue(3) == static_cast<uint16_t>(sensor.LastCount() - 1);
    }, false));
    app.prompt.Expect("is not the sensor", Prompt::IdOk, Prompt::Stop);
    sensor.Flood(10, 0x49);
    failed = true;
    // The last frame before the flood counts with the flood's first byte, its next start.
    Tick(nStepMs);
    ASSERT_TRUE(WaitUntil([&] { return port->LastValue(3) == sensor.LastCount(); }));
    Tick(nStepMs);
    const int trend = theApp.OnlineBuf->HrTrend.GetSize();
    const float lastHr = theApp.OnlineBuf->fLastHr;
    // Until the message, not one heart rate more.
    int64_t t = 2 * nStepMs;
    for (; t < 2900; t += nStepMs) {
        Tick(nStepMs);
        ASSERT_EQ(theApp.OnlineBuf->HrTrend.GetSize(), trend) << t;
        ASSERT_EQ(theApp.OnlineBuf->fLastHr, lastHr) << t;
    }
    const int64_t told = t + StepUntilTold();
    EXPECT_LE(told, 3000 + 4 * nStepMs);
    EXPECT_NE(app.prompt.Shown().back().find("what the sensor recorded before that is kept"), std::string::npos);
    const auto trials = SaveTheRun();
    EXPECT_EQ(trials.size(), 2u);
}

// The first seconds after Start Trial on an ECG unit: the detector starts afresh in the
// middle of the signal and learns it for some beats; none of those reaches the screen.
class EcgUnitStart : public SerialSensorSession {
protected:
    // On the on-line screen, not recording: the signal runs for a while, then Start Trial
    // and 15 s more, and so again after Restart at other moments of the signal. Every
    // heart rate the trend, the return map and the value box got lies within the played
    // rhythm's (give or take the peak's jitter), and the trial keeps every beat.
    void ExpectTheFirstSecondsWithin(const std::vector<int>& played)
    {
        ASSERT_EQ(theApp.GetViewMode(), 2);
        const auto [fastest, slowest] = std::minmax_element(played.begin(), played.end());
        const float high = 60000.0f / static_cast<float>(*fastest - 40);
        const float low = 60000.0f / static_cast<float>(*slowest + 40);
        COnlinePage& page = theApp.pOnlineWnd->Page();
        for (const int64_t waitMs : { 5300, 1100, 2900, 700, 4100 }) {
            SCOPED_TRACE(waitMs);
            for (int64_t t = 0; t < waitMs; t += nStepMs)
                Tick(nStepMs);
            ClickButton(app.Frame(), theApp.bRecording ? ID_COMMAND_RESTART_TRIAL : ID_COMMAND_START_TRIAL);
            ASSERT_EQ(theApp.bRecording, 1);
            std::vector<float> shown;
            for (int64_t t = 0; t < 15000; t += nStepMs) {
                Tick(nStepMs);
                if (page.fLastHr > 0.0f)
                    shown.push_back(page.fLastHr);
            }
            for (const CGraph* graph : { &page.HrTrend, &page.HrDiagram })
                shown.insert(shown.end(), graph->pValues.begin(), graph->pValues.begin() + graph->nCount);
            const std::vector<float> trend = Values(theApp.OnlineBuf->HrTrend);
            shown.insert(shown.end(), trend.begin(), trend.end());
            ASSERT_GE(trend.size(), 20u) << "the trend runs";
            for (const float hr : shown) {
                EXPECT_GE(hr, low);
                EXPECT_LE(hr, high) << ::testing::PrintToString(trend);
            }
            EXPECT_GT(theApp.OnlineBuf->HrBeat.GetSize(), static_cast<int>(14000 / *slowest) - 2)
                << "the trial keeps every beat";
        }
    }

    static std::vector<float> Values(const CCheckedArray<float>& a) { return std::vector<float>(a.begin(), a.end()); }
};

TEST_F(EcgUnitStart, TheActiveEcgUnitsLearningBeatsStayOffTheScreen)
{
    const std::vector<int> played = SerialRhythm(1);
    EcgUnitEmulator unit(MakeSyntheticEcg(EcgUnitEmulator::kRate, played));
    unit.Step();
    ScopedSerialPorts map(unit.PortName());
    ASSERT_NO_FATAL_FAILURE(RunSessionWithTheSearch());
    sensorStep = [&unit](int64_t ms) {
        unit.Advance(static_cast<int>(ms));
        auto* port = dynamic_cast<CActiveEcgPort*>(theApp.AcqWnd->ActiveEcgPort.get());
        ASSERT_TRUE(port && WaitUntil([&] { return port->SamplesParsed() >= unit.SamplesSent(); }, 20000));
    };
    ASSERT_TRUE(AnswerElectrodeCheck(app.Frame(), "ok"));
    ExpectTheFirstSecondsWithin(played);
}

TEST_F(EcgUnitStart, TheArdoUnitsLearningBeatsStayOffTheScreen)
{
    nStepMs = kTick;
    WriteFloatFile("ecg.f32", MakeSyntheticEcg(256, std::vector<int>(rr.begin() + 1, rr.end())).samples);
    WriteEmulator({ { "signal", "ecg.f32" } });
    ChooseSensor("ardo");
    ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    ASSERT_TRUE(AnswerElectrodeCheck(app.Frame(), "ok"));
    ExpectTheFirstSecondsWithin(rr);
}

class SerialPulseSession : public SerialSensorSession,
                           public ::testing::WithParamInterface<PulseSensorEmulator::Format> { };

TEST_P(SerialPulseSession, ThePulseSensor)
{
    const bool frames = GetParam() == PulseSensorEmulator::Format::Frames;
    const std::vector<int> played = SerialRhythm(frames ? 1 : 2);
    PulseSensorEmulator sensor(GetParam(), played);
    sensor.CountFramesOnChannel3();
    ScopedSerialPorts map(sensor.PortName());
    ASSERT_NO_FATAL_FAILURE(RunSessionWithTheSearch());
    ASSERT_TRUE(Eventually([] { return theApp.GetViewMode() == 2; }, 20000));
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevPulseSensor);
    auto* port = dynamic_cast<CPulseSensorPort*>(theApp.AcqWnd->PulseSensorPort.get());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->bFrameMode, frames ? 1 : 0);
    sensor.Step();
    sensorStep = [&sensor, port, frames](int64_t ms) {
        sensor.Advance(static_cast<int>(ms));
        // A frame counts with the next frame's start: the last of a step waits for the next.
        const uint16_t due = frames ? static_cast<uint16_t>(sensor.LastCount() - 1) : sensor.LastCount();
        ASSERT_TRUE(WaitUntil([&] { return port->LastValue(3) == due; }, 20000));
    };
    const auto trials = RunAndSave(false);
    ASSERT_EQ(trials.size(), 2u);
    for (size_t t = 0; t < trials.size(); ++t) {
        // Exactly the sensor's intervals, with its run of equal ones.
        std::vector<float> stored;
        for (const float v : trials[t])
            stored.push_back(std::round(v));
        ASSERT_GE(stored.size(), 60u) << "trial " << t;
        const int at = FindRun(stored, played, 0.0);
        EXPECT_GE(at, 0) << "trial " << t << ": " << ::testing::PrintToString(trials[t]);
        const int run = t == 0 ? 25 : 100;
        EXPECT_TRUE(at <= run && at + static_cast<int>(stored.size()) >= run + 6) << "trial " << t << " from " << at;
    }
    EXPECT_TRUE(sensor.Received().empty()) << "the program never writes to it";
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SerialPulseSession,
    ::testing::Values(PulseSensorEmulator::Format::Frames, PulseSensorEmulator::Format::Words),
    [](const auto& info) { return info.param == PulseSensorEmulator::Format::Frames ? "Frames" : "Words"; });

// ---- The search of the serial ports, as a user waits for it

// The pulse sensor chosen in Options, eight ports without a sensor: Run Session searches
// them all behind its wait window while the main window lives on.
class SerialPortSearch : public SensorSession {
protected:
    SerialPortSearch()
        : map(silent.List())
    {
        ChooseSensor("pulseSensor");
        // Ticks of the main window's event loop while the search runs.
        connect = QObject::connect(&alive, &QTimer::timeout, [this] { ++ticks; });
        alive.start(50);
    }
    ~SerialPortSearch() override { QObject::disconnect(connect); }

    SilentPorts silent { 8 };
    ScopedSerialPorts map;
    QTimer alive;
    QMetaObject::Connection connect;
    int ticks = 0;
};

TEST_F(SerialPortSearch, TheWindowLivesOnAndCancelEndsTheSearchAtOnceOnTheList)
{
    CMainFrame& frame = app.Frame();
    int ticksBefore = 0, ticksUp = 0, barAt = 0;
    int64_t cancelledAt = 0;
    QString title;
    WhenShown("ProgressDlg", [&](QWidget* wait) {
        title = wait->windowTitle();
        ticksBefore = ticks;
        QTest::qWait(1500);
        ticksUp = ticks - ticksBefore;
        if (auto* bar = wait->findChild<QProgressBar*>("progress"))
            barAt = bar->value();
        SaveScreenshot(frame.grab().toImage(), "serial-search-wait");
        cancelledAt = Clock::RealTickMs();
        QTest::mouseClick(Control<QPushButton>(wait, "cancel"), Qt::LeftButton);
    });
    ClickButton(frame, ID_MODE_RUN_SESSION);
    const int64_t returnedAt = Clock::RealTickMs();
    EXPECT_EQ(title, "Searching for the sensor...");
    EXPECT_GE(ticksUp, 10) << "the main window's clocks ran while the ports were searched";
    EXPECT_GT(barAt, 0) << "the bar moves";
    ASSERT_GT(cancelledAt, 0);
    EXPECT_LT(returnedAt - cancelledAt, 1000) << "Cancel ends the search at once";
    EXPECT_TRUE(app.prompt.Done()) << "no \"No sensor detected.\" after Cancel";
    EXPECT_EQ(theApp.GetViewMode(), 1) << "back on the list";
    EXPECT_EQ(theApp.AcqWnd->bDeviceOpen, 0);
    for (const auto& port : silent.ports) {
        SerialPort again;
        EXPECT_TRUE(again.Open(port->PortName())) << again.LastError();
    }
}

TEST_F(SerialPortSearch, EightSilentPortsAreSearchedAtOnceAndNoSensorIsSaid)
{
    app.prompt.Expect("No sensor detected.", Prompt::IdOk, Prompt::Stop);
    const int64_t start = Clock::RealTickMs();
    ClickButton(app.Frame(), ID_MODE_RUN_SESSION);
    const int64_t took = Clock::RealTickMs() - start;
    EXPECT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);
    // One port after the other would take eight probes' time.
    EXPECT_LT(took, 2 * PulseSensorStream::ProbeMs(false));
    EXPECT_GE(ticks, 10);
}

// ---- A new user's main road

class NewUser : public MainRoad {
protected:
    void RunTrial() { SimulateTrial(clock, 100); }
    // Print on the toolbar, the print dialog answered with a PDF file.
    void PrintToPdf(const std::string& pdf)
    {
        ExpectPrintToPdf(app.prompt, pdf);
        ClickButton(app.Frame(), ID_MODE_PRINT);
        ASSERT_TRUE(app.prompt.Done());
    }

    // New Client on the clients list, as the user fills the dialog.
    void AddClient(const char* alias, const char* last, const char* first, bool female)
    {
        CMainFrame& frame = app.Frame();
        ClickButton(frame, ID_MODE_CLIENT);
        Dialog(IDD_CLIENT_INFO, [=](QDialog* d) {
            Control<QLineEdit>(d, "alias")->setText(alias);
            Control<QLineEdit>(d, "lastName")->setText(last);
            Control<QLineEdit>(d, "firstName")->setText(first);
            if (female)
                Control<QRadioButton>(d, "female")->setChecked(true);
            Click(d, "ok");
        });
        ClickButton(frame, ID_CLIENT_NEW);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_NE(theApp.curClient.ClientRecID, 0);
    }
    // New Protocol of five-minute trials with those names.
    void AddProtocol(const char* name, std::vector<const char*> trials, bool questionnaire)
    {
        CMainFrame& frame = app.Frame();
        ClickButton(frame, ID_MODE_PROTOCOL);
        Dialog(IDD_PROTOCOL, [this, name, trials, questionnaire](QDialog* d) {
            Control<QLineEdit>(d, "name")->setText(name);
            Click(d, "minutes5");
            for (const char* trial : trials) {
                Dialog(IDD_TRIAL_PROPERTIES, [trial](QDialog* t) {
                    Control<QLineEdit>(t, "name")->setText(trial);
                    Click(t, "ok");
                });
                Click(d, "add");
            }
            Control<QCheckBox>(d, "questionnaire")->setChecked(questionnaire);
            Click(d, "ok");
        });
        ClickButton(frame, ID_PROTOCOL_NEW);
        ASSERT_TRUE(app.prompt.Done());
        ASSERT_EQ(theApp.curProtocol.Trials.size(), trials.size());
    }
    // Run Session on the simulator, from the menu.
    void RunOnSimulator()
    {
        theApp.bAutoSearchHardware = 0;
        theApp.AcqWnd->SetDeviceType(DevSimulator);
        app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
        ChooseMenu(app.Frame(), ID_MODE_RUN_SESSION);
    }
    // Back to Main Mode: in Save Session Data New client makes "Brown, Bea", which the
    // dialog then offers, and Cancel goes back to the run.
    void NewClientInTheSaveThenCancel()
    {
        Dialog(IDD_SAVE_SESSION, [this](QDialog* d) {
            Dialog(IDD_CLIENT_INFO, [](QDialog* c) {
                Control<QLineEdit>(c, "alias")->setText("BB");
                Control<QLineEdit>(c, "lastName")->setText("Brown");
                Control<QLineEdit>(c, "firstName")->setText("Bea");
                Click(c, "ok");
            });
            Click(d, "newClient");
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Brown, Bea");
            Click(d, "cancel");
        });
        ClickButton(app.Frame(), ID_MODE_BACK_TO_MAIN);
    }
    // Back to Main Mode: Save Session Data offers that client, Yes saves the session complete.
    void SaveRunTo(const char* client)
    {
        Dialog(IDD_SAVE_SESSION, [client](QDialog* d) {
            EXPECT_EQ(Control<QComboBox>(d, "client")->currentText().toStdString(), client);
            Click(d, "yes");
        });
        Dialog(IDD_END_SESSION, [](QDialog* d) {
            Control<QRadioButton>(d, "complete")->setChecked(true);
            Click(d, "ok");
        });
        ClickButton(app.Frame(), ID_MODE_BACK_TO_MAIN);
        ASSERT_TRUE(app.prompt.Done());
    }
};

TEST_F(NewUser, FromAnEmptyFolderToAPrintedSummary)
{
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    frame.resize(1280, 800);

    // A client, and a protocol of two five-minute trials.
    AddClient("AA", "Adams", "Ann", false);
    AddProtocol("Rest", { "Eyes open", "Eyes closed" }, false);
    EXPECT_EQ(theApp.curProtocol.Trials[1].DurationSec, 300.0f);

    // Run Session: the detection program finds no sensor; the simulator is chosen.
    app.prompt.Expect("No sensor detected.");
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.prompt.Done(); }, 10000)) << "the message that no sensor was found";
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevSimulator);
    EXPECT_EQ(theApp.GetViewMode(), 1);

    // Options: the automatic hardware search off.
    Dialog(IDD_OPTIONS, [](QDialog* d) {
        Control<QCheckBox>(d, "autoSearch")->setChecked(false);
        Click(d, "ok");
    });
    ChooseMenu(frame, ID_VIEW_OPTIONS);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.bAutoSearchHardware, 0);
    EXPECT_EQ(theApp.AcqWnd->GetDeviceType(), DevSimulator);

    // The Run Protocol dialog between the trials; Run Session again.
    ChooseMenu(frame, ID_VIEW_TRIAL_DIALOG);
    ASSERT_EQ(theApp.bTrialDialog, 1);
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_EQ(theApp.GetViewMode(), 2);
    Dialog(IDD_RUN_PROTOCOL, [](QDialog* d) { Click(d, "next"); });
    RunTrial();
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.curProtocol.nCurTrial, 1);
    Dialog(IDD_RUN_PROTOCOL, [this](QDialog* d) {
        app.prompt.Expect("Are you sure to terminate current session?", Prompt::IdYes);
        Click(d, "stopSession");
    });
    RunTrial();
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 3) << "the summary of the run";

    // Back to Main Mode: saved to the client, complete.
    Dialog(IDD_SAVE_SESSION, [](QDialog* d) {
        EXPECT_EQ(Control<QComboBox>(d, "client")->currentText(), "Adams, Ann");
        Click(d, "yes");
    });
    Dialog(IDD_END_SESSION, [](QDialog* d) {
        Control<QRadioButton>(d, "complete")->setChecked(true);
        Click(d, "ok");
    });
    ClickButton(frame, ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_EQ(theApp.nToolbarId, IDR_PROTOCOL_TOOLBAR);

    // Its summary, printed to a PDF.
    Dialog(IDD_VIEW_SESSION, [](QDialog* d) {
        ASSERT_EQ(Control<QListWidget>(d, "sessions")->count(), 1);
        Control<QListWidget>(d, "sessions")->setCurrentRow(0);
        Click(d, "ok");
    });
    app.prompt.Expect("No GENDER and/or AGE information available for this client!");
    ClickButton(frame, ID_MODE_SESSION_SUMMARY);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.nToolbarId, IDR_SUMMARY_TOOLBAR);
    EXPECT_EQ(theApp.SessionData->GetSize(), 2);
    const std::string pdf = app.dir.File("summary.pdf");
    PrintToPdf(pdf);
    EXPECT_EQ(PdfPages(pdf), 2) << "one sheet per trial";
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Adams"), std::string::npos);
    EXPECT_NE(text.find("Eyes closed"), std::string::npos);
}

// A client added from the save of a run, the save then cancelled: the run's summary keeps
// its own toolbar, not the client list's.
TEST_F(NewUser, ANewClientAtTheSaveKeepsTheSummarysToolbar)
{
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    AddClient("AA", "Adams", "Ann", false);
    AddProtocol("Rest", { "Eyes open" }, false);
    theApp.bAutoSearchHardware = 0;
    theApp.AcqWnd->SetDeviceType(DevSimulator);
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    ClickButton(frame, ID_MODE_RUN_SESSION);
    RunTrial();
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3);
    const WORD summaryToolbar = theApp.nToolbarId;

    NewClientInTheSaveThenCancel();
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 3) << "the save was cancelled";
    EXPECT_EQ(theApp.nToolbarId, summaryToolbar);
    EXPECT_EQ(theApp.curClient.LastName, "Brown");
}

// The one session of the database and its one trial row are stored under that client and
// protocol.
void ExpectRunStoredUnder(int client, int protocol)
{
    using Row = std::tuple<std::string, int, int>; // table, ClientRecID, ProtocolRecID
    std::vector<Row> rows;
    for (const char* table : { "Session", "Primary Data" }) {
        CSqlStatement s = theApp.Database->dbDVX->Prepare(
            std::string("SELECT ClientRecID, ProtocolRecID FROM \"") + table + "\" ORDER BY 1, 2");
        while (s && s.Step() == CSqlStatement::Row)
            rows.emplace_back(table, static_cast<int>(s.Int(0)), static_cast<int>(s.Int(1)));
    }
    EXPECT_EQ(rows, (std::vector<Row> { { "Session", client, protocol }, { "Primary Data", client, protocol } }));
}

void ClickListItem(const char* text)
{
    CMyListView& list = theApp.pClientTree->List();
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualItemRect(found[0]).center());
}

// A client made in the save of a run selects that client, never the protocol that has its
// id: the run recorded on P1 (id 1) while P3 (id 2) exists goes on with P1's trials after
// the save is cancelled, and is stored under P1 with the new client (id 2).
TEST_F(NewUser, ARunIsStoredUnderItsOwnProtocolWhenTheSaveMakesANewClient)
{
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    AddClient("AA", "Adams", "Ann", false);
    AddProtocol("P1", { "Eyes open" }, false);
    AddProtocol("P3", { "Stand", "Walk", "Sit" }, false);
    ClickListItem("P1");
    ASSERT_EQ(theApp.curProtocol.ProtocolRecID, 1);
    RunOnSimulator();
    RunTrial();
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3);

    NewClientInTheSaveThenCancel();
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.curClient.ClientRecID, 2);
    EXPECT_EQ(theApp.curProtocol.ProtocolRecID, 1) << "the run goes on with its own protocol";
    EXPECT_EQ(theApp.curProtocol.Trials.size(), 1u);
    EXPECT_TRUE(frame.windowTitle().contains("[P1]")) << frame.windowTitle().toStdString();

    SaveRunTo("Brown, Bea");
    ExpectRunStoredUnder(2, 1);
}

// The new protocol of an edited run, added to the client list the run started from,
// selects no client of its id: the save still offers the run's client.
TEST_F(NewUser, TheEditedRunsNewProtocolLeavesTheRunsClient)
{
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    AddClient("AA", "Adams", "Ann", false);
    AddClient("BB", "Brown", "Bea", true);
    AddProtocol("P1", { "Eyes open" }, false);
    ClickButton(frame, ID_MODE_CLIENT);
    ClickListItem("Adams, Ann");
    ASSERT_EQ(theApp.curClient.ClientRecID, 1);
    theApp.bTrialDialog = 1;
    RunOnSimulator();
    Dialog(IDD_RUN_PROTOCOL, [this](QDialog* d) {
        Dialog(IDD_TRIAL_PROPERTIES, [](QDialog* t) {
            Control<QLineEdit>(t, "name")->setText("Eyes closed");
            Click(t, "ok");
        });
        Click(d, "add");
        app.prompt.Expect("There are incomplete trials in this session! Proceed?", Prompt::IdYes);
        Click(d, "stopSession");
    });
    RunTrial();
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 3);

    app.prompt.Expect("Protocol is updated and will be saved as new !");
    Dialog(IDD_PROTOCOL, [](QDialog* d) {
        Control<QLineEdit>(d, "name")->setText("P2");
        Click(d, "ok");
    });
    SaveRunTo("Adams, Ann");
    ExpectRunStoredUnder(1, 2);
}

// The questionnaire of a protocol that asks for it, before and after a session, and its
// results on the screen and on paper.
TEST_F(NewUser, AnswersTheQuestionnaireBeforeAndAfterASessionAndViewsThem)
{
    ASSERT_TRUE(app.started);
    CMainFrame& frame = app.Frame();
    frame.resize(1280, 800);
    theApp.bAutoSearchHardware = 0;
    theApp.AcqWnd->SetDeviceType(DevSimulator);

    AddClient("BB", "Brown", "Bea", true);
    AddProtocol("Calm", { "Before", "After" }, true);
    ASSERT_EQ(theApp.curProtocol.Questionary, 1);

    // Run Session: the questionnaire before the first trial.
    const auto answer = [this](int first, int second, const char* text) {
        Dialog(IDD_QUEST_PAGE2, [first, second, text](QDialog* d) {
            auto* sheet = static_cast<CTestSheet*>(d);
            auto* sud = Control<QPlainTextEdit>(sheet->currentPage(), "ans5");
            sud->setPlainText(text);
            for (int value : { first, second }) {
                Click(sheet, "next");
                Click(sheet->currentPage(), ("scale" + std::to_string(value)).c_str());
            }
            while (sheet->currentPage() != sheet->pLastPage)
                Click(sheet, "next");
            Click(sheet, "finish");
        });
    };
    app.prompt.Expect("File ERROR: nf").Expect("Simulator File not found.");
    answer(3, 8, "SUD 7");
    ClickButton(frame, ID_MODE_RUN_SESSION);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 2);
    RunTrial();
    RunTrial();
    ASSERT_EQ(theApp.GetViewMode(), 3);

    // Saved complete: the questionnaire after the session.
    Dialog(IDD_SAVE_SESSION, [](QDialog* d) { Click(d, "yes"); });
    Dialog(IDD_END_SESSION, [](QDialog* d) {
        Control<QRadioButton>(d, "complete")->setChecked(true);
        Click(d, "ok");
    });
    answer(1, 10, "SUD 2");
    ClickButton(frame, ID_MODE_BACK_TO_MAIN);
    ASSERT_TRUE(app.prompt.Done());
    EXPECT_EQ(theApp.GetViewMode(), 1);

    // Questionnaire > View: PRESENT, PAST and CHANGE of the session.
    ClickButton(frame, ID_MODE_CLIENT);
    Dialog(IDD_VIEW_SESSION, [](QDialog* d) {
        ASSERT_EQ(Control<QListWidget>(d, "sessions")->count(), 1);
        Control<QListWidget>(d, "sessions")->setCurrentRow(0);
        Click(d, "ok");
    });
    ChooseMenu(frame, ID_QUESTIONNAIRE_VIEW);
    ASSERT_TRUE(app.prompt.Done());
    ASSERT_EQ(theApp.GetViewMode(), 5);
    EXPECT_EQ(frame.ToolBar().cboPre->count(), 1);
    auto* results = frame.View()->findChild<CTestResultWnd*>("CTestResultWnd");
    ASSERT_TRUE(results);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.View()->GetScrollSizes().height() > 2000; }))
        << "the results page laid out; its height is " << frame.View()->GetScrollSizes().height();
    CRecordingDC dc(DeviceCaps::Display(1280, 1024));
    results->m_View.nRow = 1;
    results->m_View.OnDraw(&dc);
    std::vector<std::string> drawn;
    for (const DcRecord* r : dc.Log().Find("DrawText"))
        drawn.push_back(r->text);
    const auto item = std::find(drawn.begin(), drawn.end(), "Shortness of breath");
    ASSERT_GE(drawn.end() - item, 4);
    EXPECT_EQ(*(item + 1), "3") << "PRESENT";
    EXPECT_EQ(*(item + 2), "-2") << "CHANGE";
    EXPECT_EQ(*(item + 3), "1") << "PAST";
    const auto headaches = std::find(drawn.begin(), drawn.end(), "Headaches");
    ASSERT_GE(drawn.end() - headaches, 4);
    EXPECT_EQ(std::vector<std::string>(headaches + 1, headaches + 4), (std::vector<std::string> { "8", "+2", "10" }));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "SUD 2"), drawn.end()) << "the SUD after the session";

    // Printed to a PDF: five pages.
    const std::string pdf = app.dir.File("questionnaire.pdf");
    PrintToPdf(pdf);
    EXPECT_EQ(PdfPages(pdf), 5);
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    for (const char* part : { "Brown", "SUD 2", "PRESENT", "PAST", "CHANGE", "Fewer contacts with friends" })
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Back to the list: the Pre/Post lists go.
    ClickButton(frame, ID_QUESTIONNAIRE_BACK);
    EXPECT_EQ(theApp.GetViewMode(), 1);
    EXPECT_FALSE(frame.ToolBar().cboPre->isVisibleTo(&frame));
}

} // namespace
