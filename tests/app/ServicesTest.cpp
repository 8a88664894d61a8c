// The application's small services: age, normal ranges, start-up helpers, the progress
// window and the breath-pacer library.
#include "acquisition/AcquisitionWnd.h"
#include "acquisition/FakeDevices.h"
#include "analysis/NormRanges.h"
#include "app/AppServices.h"
#include "app/dialogs/ProgressDlg.h"
#include "context/ZelApp.h"
#include "interfaces/PacerExports.h"
#include "platform/Clock.h"
#include "platform/DynamicLibrary.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "support/Becomes.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <gtest/gtest.h>

namespace {

// 15 June 2024, 12:00 UTC.
constexpr double kToday = 1718452800.0;

COleDateTime Date(int y, int m, int d)
{
    COleDateTime t;
    t.SetDate(y, m, d);
    return t;
}

// The local time zone for the life of the object.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        // getenv returns a pointer into the environment, which the setenv below may overwrite, so
        // the old value is copied into a string first.
        const char* old = std::getenv("TZ");
        previous = old ? old : "";
        setenv("TZ", zone, 1);
        // The C library's time functions go by what tzset last read, so both the change and the
        // restoring have to be followed by it.
        tzset();
    }
    ~ScopedZone()
    {
        setenv("TZ", previous.c_str(), 1);
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::string previous;
};

} // namespace

TEST(ClientAge, CountsCompletedYearsAndIsUnknownOutsideTheRange)
{
    ManualClock clock(kToday);
    ScopedClock use(&clock);
    struct Row {
        int y, m, d, age;
    };
    // The clock stands at 15 June 2024. For 2018-06-16, 2024 - 2018 gives 6, but the birthday is
    // tomorrow, so 5. The first row also has 5 completed years and yet gives 0: the lower limit is
    // the exact date, not the number of years.
    const Row rows[] = {
        { 2019, 6, 15, 0 }, // exactly 5 years: unknown
        { 2019, 1, 1, 0 },
        { 2018, 6, 15, 6 }, // birthday today
        { 2018, 6, 16, 5 }, // tomorrow
        { 2018, 7, 1, 5 },
        { 2018, 5, 31, 6 },
        { 1925, 1, 1, 99 },
        { 1924, 6, 15, 0 }, // exactly 100 years: unknown
        { 2030, 1, 1, 0 },
    };
    for (const Row& r : rows) {
        theApp.curClient.Birthday = Date(r.y, r.m, r.d);
        int d = 0, m = 0, y = 0;
        EXPECT_EQ(theApp.GetClientAge(d, m, y), r.age) << r.y << "-" << r.m << "-" << r.d;
        // The birthday's parts come back in every row, also where the age is unknown and the
        // result is 0.
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(m, r.m);
        EXPECT_EQ(d, r.d);
    }
    theApp.curClient = {};
}

namespace {

// Sets up a client, a protocol with one trial and a private copy of the library, so that a lookup
// succeeds by default. Each test then takes away or changes one thing. The destructor undoes the
// changes to theApp and the ranges folder, which outlive the test.
class NormRanges : public ::testing::Test {
protected:
    NormRanges()
    {
        theApp.strNormDll = "norm.dll";
        theApp.nEdition = 0;
        theApp.curClient = {};
        theApp.curClient.Birthday = Date(1984, 1, 1); // 40
        theApp.curProtocol = {};
        CTrialDefinition t;
        t.DurationSec = 300.7f;
        theApp.curProtocol.Trials.push_back(t);
        // A copy, because one test deletes the library to find out whether it is loaded again.
        std::filesystem::copy_file(BinPath("norm.dll"), dir.File("norm.dll"));
        SetNormRangesFolder(dir.Path());
    }
    ~NormRanges() override
    {
        SetNormRangesFolder({});
        theApp.strNormDll.clear();
        theApp.curClient = {};
        theApp.curProtocol = {};
    }
    // Fills two pairs, low then high: the first pair is for LnHF, the second for LnLF.
    std::array<float, 4> Ranges()
    {
        std::array<float, 4> r {};
        theApp.GetNormRanges(&r[0], &r[1], &r[2], &r[3]);
        return r;
    }

    ManualClock clock { kToday };
    // Declared after clock, whose address it takes: members are built in this order and destroyed
    // in reverse, so the clock outlives its use.
    ScopedClock use { &clock };
    TempFolder dir;
    // What a lookup gives when it can't use the library. The values differ from the library's for
    // the fixture's client (3.8 against 3.64), so a result shows which way it came.
    const std::array<float, 4> defaults = { 3.8f, 7.0f, 5.9f, 8.0f };
};

} // namespace

TEST_F(NormRanges, TheLibrarysLimitsOfLnHfAndLnLf)
{
    // A man of 40: the low and high rows of the library's band 35 to 44.
    const std::array<float, 4> r = Ranges();
    EXPECT_FLOAT_EQ(r[0], 3.64f);
    EXPECT_FLOAT_EQ(r[1], 4.95f);
    EXPECT_FLOAT_EQ(r[2], 4.09f);
    EXPECT_FLOAT_EQ(r[3], 5.55f);
}

TEST_F(NormRanges, TheDefaultsWithoutLibraryTrialOrValidData)
{
    theApp.strNormDll.clear();
    EXPECT_EQ(Ranges(), defaults) << "no library name";
    // Each cause is put right before the next one is tried, so a fallback can't be due to the case
    // before.
    theApp.strNormDll = "norm.dll";
    theApp.curProtocol.Trials.clear();
    EXPECT_EQ(Ranges(), defaults) << "a protocol without trials";
    theApp.curProtocol.Trials.resize(1);
    theApp.strNormDll = "missing.dll";
    EXPECT_EQ(Ranges(), defaults) << "a library that is not there";
}

TEST_F(NormRanges, TheLibraryIsLoadedOncePerEditionLengthAgeAndSex)
{
    const std::array<float, 4> first = Ranges();
    // If the first lookup had already fallen back to the defaults, the comparisons below would
    // prove nothing.
    ASSERT_NE(first, defaults);
    // With the file gone, a new load can only give the defaults, so unchanged ranges must come
    // from the cache.
    std::filesystem::remove(dir.File("norm.dll"));
    EXPECT_EQ(Ranges(), first) << "the same client and protocol: no new load";
    theApp.curClient.Sex = 1;
    EXPECT_EQ(Ranges(), defaults) << "another sex loads again (and finds no library)";
    // Back to the first client. A cache of several entries would still give the first ranges, but
    // the failed lookup for the other sex has replaced them.
    theApp.curClient.Sex = 0;
    EXPECT_EQ(Ranges(), defaults) << "the cache holds the last lookup only";
}

TEST(MainsFrequency, SixtyHertzFromUtcMinusTwoWestwards)
{
    // The bias is in minutes, positive west of UTC: 300 is UTC-5 and -330 is UTC+5:30. The limit
    // of 120 itself belongs to 60 Hz, and 119 is already 50 Hz.
    const std::pair<int, double> rows[] = { { 300, 60.0 }, { 120, 60.0 }, { 119, 50.0 }, { 60, 50.0 }, { 0, 50.0 },
        { -60, 50.0 }, { -330, 50.0 }, { 600, 60.0 } };
    for (const auto& [bias, hz] : rows)
        EXPECT_EQ(AppServices::MainsFrequency(bias), hz) << bias;

    {
        // TZ strings count hours west of UTC as positive, so EST5 is 5 * 60 = 300 and IST-5:30 is
        // -330. The EDT part adds summer time, which must not turn 300 into 240.
        ScopedZone zone("EST5EDT");
        EXPECT_EQ(AppServices::StandardBiasMinutes(), 300) << "standard time, summer or not";
    }
    {
        ScopedZone zone("IST-5:30");
        EXPECT_EQ(AppServices::StandardBiasMinutes(), -330);
    }
    // Both scopes have ended, so this reads the zone their destructors left, which must have a
    // bias of 0 for the test to pass.
    EXPECT_EQ(AppServices::StandardBiasMinutes(), 0);
}

TEST(MainsFrequency, OnlyTheValueOfTheLineChanges)
{
    struct Row {
        const char* before;
        double hz;
        const char* after; // nullptr: left alone
    };
    // The present value is compared as a number, so "60" counts as 60.0 and stays as written. In
    // "frq=50.05" the first 8 characters are "frq=50.0", which equals 50.0, so nothing changes. An
    // empty value is filled in, but a missing frq line is not added.
    const Row rows[] = {
        { "[ecg]\r\nfrq=50.0\r\nport=2\r\n", 60.0, "[ecg]\r\nfrq=60.0\r\nport=2\r\n" },
        { "frq=60.0", 50.0, "frq=50.0" },
        { "frq=60.0\n", 60.0, nullptr },
        { "frq=50\nport=2\n", 60.0, "frq=60.0\nport=2\n" },
        { "frq=60\n", 60.0, nullptr },
        { "frq= 50.0\n", 60.0, "frq=60.0\n" },
        { "frq=\nport=2\n", 50.0, "frq=50.0\nport=2\n" },
        { "frq=50.05\n", 50.0, nullptr }, // read from its first 8 characters
        { "port=2\n", 60.0, nullptr },
        { "frq=", 60.0, "frq=60.0" },
    };
    for (const Row& r : rows) {
        std::string text = r.before;
        // The text is edited in place, and the result tells whether it changed.
        EXPECT_EQ(AppServices::SetFrequencyLine(text, r.hz), r.after != nullptr) << r.before;
        EXPECT_EQ(text, r.after ? r.after : r.before) << r.before;
    }
}

TEST(MainsFrequency, StartUpRewritesDeviceIniInTheZoneOfUtcMinusFive)
{
    TempFolder dir;
    ScopedZone zone("EST5");
    WriteText("device.ini", "[driver]\r\nfrq=50.0\r\nmode=3\r\n");
    theApp.UpdateMainsFrequency();
    EXPECT_EQ(ReadText("device.ini"), "[driver]\r\nfrq=60.0\r\nmode=3\r\n");
    // The second run finds 60.0 already there and must leave the file as it is.
    theApp.UpdateMainsFrequency();
    EXPECT_EQ(ReadText("device.ini"), "[driver]\r\nfrq=60.0\r\nmode=3\r\n");
    std::filesystem::remove("device.ini");
    theApp.UpdateMainsFrequency(); // nothing to do, nothing said
    EXPECT_FALSE(Files::Exists("device.ini"));
}

TEST(BlkCfg, OnlyTheFlagValueShortensThePulseSensorsTimeOuts)
{
    TempFolder dir;
    ScriptedPrompt prompt;
    FakeDevices fakes;
    // ReadBlkCfg reaches the pulse sensor through the acquisition window, so the window has to
    // exist, with the fakes in it, before the first call.
    theApp.AcqWnd.Create(fakes.Make());
    struct Row {
        const char* what;
        Bytes data;
        int shortened;
    };
    // The first four bytes decide: the fifth byte in the first row does no harm, a different
    // fourth byte doesn't count, and three bytes are too few.
    const Row rows[] = {
        { "the flag", { 0x2F, 0x20, 0x00, 0x00, 0x11 }, 1 },
        { "another value", { 0x2F, 0x20, 0x00, 0x01 }, 0 },
        { "three bytes", { 0x2F, 0x20, 0x00 }, 0 },
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(Files::WriteAtomic("BLK.CFG", r.data));
        // Cleared for each row, so that the count belongs to this file alone.
        fakes.pulse->shortTimeouts = 0;
        theApp.ReadBlkCfg();
        EXPECT_EQ(fakes.pulse->shortTimeouts, r.shortened) << r.what;
    }
    std::filesystem::remove("BLK.CFG");
    theApp.ReadBlkCfg();
    EXPECT_EQ(fakes.pulse->shortTimeouts, 0);
    // theApp outlives the test, so the window is released here, while the fakes still exist.
    theApp.AcqWnd.reset();
}

TEST(PacerLibrary, IsFoundInTheLibraryFolderOnly)
{
    TempFolder dir;
    std::filesystem::create_directory("lib");
    // An empty file is enough, since the search goes by name and doesn't load the library.
    WriteText("Pacer.dll", "");
    AppServices::SetLibraryFolder(dir.File("lib"));
    theApp.FindPacerDll();
    EXPECT_EQ(theApp.GetPacerDll(), "") << "never from the working folder";
    // The spelling differs on purpose: the search ignores case, and the name reported is still
    // "Pacer.dll".
    WriteText("lib/pacer.DLL", "");
    theApp.FindPacerDll();
    EXPECT_EQ(theApp.GetPacerDll(), "Pacer.dll");
    AppServices::SetLibraryFolder({});
    theApp.strPacerDll.clear();
}

namespace {
// The library hands back the context pointer given to PacerShow, here the address of the test's
// counter.
void OnPacerClosed(void* context)
{
    ++*static_cast<int*>(context);
}
} // namespace

TEST(PacerLibrary, ShowsItsWindowAndReportsItsClosingOnceTheWindowIsGone)
{
    DynamicLibrary pacer;
    ASSERT_TRUE(pacer.Load("Pacer.dll", BinPath(""))) << pacer.Error();
    auto show = pacer.Function<PacerShowFn>("PacerShow");
    ASSERT_TRUE(show);
    int closed = 0;
    show(&OnPacerClosed, &closed);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "PacerWindow")
            window = w;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Breath Pacer");
    // A QPointer turns null when its widget is destroyed, so it can be asked safely after the
    // window has gone.
    QPointer<QWidget> alive(window);
    window->close();
    // Closing must not call back at once: the caller may unload the library when told, and the
    // window's code would still be running.
    EXPECT_EQ(closed, 0) << "told only from the event loop";
    EXPECT_TRUE(Becomes([&] { return closed; }, 1)) << "told once, from the event loop";
    EXPECT_TRUE(alive.isNull()) << "the window is gone before the library may be unloaded";
    pacer.Free();

    // Unloaded with its window still open: the window goes with it.
    ASSERT_TRUE(pacer.Load("Pacer.dll", BinPath("")));
    pacer.Function<PacerShowFn>("PacerShow")(&OnPacerClosed, &closed);
    QPointer<QWidget> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "PacerWindow")
            open = w;
    ASSERT_TRUE(open);
    // The window's code lives in the library, so the window must be destroyed before that code is
    // unloaded.
    pacer.Free();
    EXPECT_TRUE(open.isNull());
    // Runs the event loop for a while, so that a late callback would show. The count stays at 1,
    // from the first window: unloading doesn't report a closing.
    QTest::qWait(50);
    EXPECT_EQ(closed, 1);
}

TEST(ProgressWindow, OneWindowAtATimeWithTheWaitCursor)
{
    theApp.pProgressWindow = &AppServices::ProgressWindow();
    QWidget owner;
    theApp.ProgressOpen("Statistic", 3, &owner);
    // Searches the top-level widgets anew at each call, so it also serves to show that no progress
    // window is left.
    auto find = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CProgressDlg*>(w))
                return d;
        return static_cast<CProgressDlg*>(nullptr);
    };
    CProgressDlg* dlg = find();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Statistic");
    // overrideCursor gives null when no cursor is set, so this has to hold before the shape is
    // read.
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    theApp.ProgressOpen("Other", 10, nullptr);
    EXPECT_EQ(find(), dlg) << "a second open is ignored";
    EXPECT_EQ(dlg->windowTitle(), "Statistic");
    theApp.ProgressStep();
    theApp.ProgressStep();
    EXPECT_EQ(dlg->nPos, 2);

    // Null after the close means that the dialog was deleted, not just hidden, and without waiting
    // for the event loop.
    QPointer<CProgressDlg> gone(dlg);
    theApp.ProgressClose();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(QApplication::overrideCursor());
    theApp.ProgressClose();
    theApp.ProgressStep(); // nothing open: nothing happens

    // The wait cursor comes only with an owner; without one the window opens and the cursor stays
    // as it is.
    theApp.ProgressOpen("No cursor", 1, nullptr);
    EXPECT_FALSE(QApplication::overrideCursor());
    theApp.ProgressClose();

    // Work that throws (a save whose memory ran out, caught further up so the program goes
    // on) leaves no window, wait cursor or task in hand behind: every command would be
    // refused for good.
    EXPECT_THROW(theApp.InProgress("Save ECG Data.", 2, &owner,
                     [&] {
                         // A failed ASSERT returns from the lambda before the throw, so
                         // EXPECT_THROW would then fail as well.
                         ASSERT_TRUE(find());
                         EXPECT_TRUE(CJobInHand::Any());
                         throw std::bad_alloc();
                     }),
        std::bad_alloc);
    EXPECT_FALSE(find());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(CJobInHand::Any());
    theApp.pProgressWindow = nullptr;
}
