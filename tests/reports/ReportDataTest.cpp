// The trial lines the report gathers from the session in hand.
#include "ReportFixture.h"
#include "analysis/NormData.h"
#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/TrialDefinition.h"
#include "database/TrialNotes.h"
#include "reports/ReportView.h"

#include <QDate>
#include <QLocale>
#include <functional>

using ReportData = ReportTest;

// Two trials of different length and heart rate are stored, so a line that took its data from the
// wrong trial would fail. The literal date, times and name rest on the client, protocol and manual
// clock that SetUp installs.
TEST_F(ReportData, LinesDescribeEveryTrialTheSessionHolds)
{
    StoreTrial(0);
    StoreTrial(1, 240, 80.0f);
    CReportView view;
    // The flag has to be 0 here, otherwise the check after loading could not show that
    // LoadTrialLines sets it.
    EXPECT_EQ(theApp.bReportValid, 0);
    view.LoadTrialLines();
    EXPECT_EQ(theApp.bReportValid, 1);
    ASSERT_EQ(view.Lines.size(), 2u);

    const CReportLine& first = view.Lines[0];
    EXPECT_EQ(first.nTrialIndex, 0);
    EXPECT_EQ(first.strFirstName, "Ada");
    EXPECT_EQ(first.strLastName, "Lovelace");
    EXPECT_EQ(first.strDate, "03/05/2024");
    EXPECT_EQ(first.strTime, "14:30");
    EXPECT_EQ(first.strSex, "Female");
    EXPECT_EQ(first.strDuration, "05:00");
    EXPECT_EQ(first.strBirthday, QLocale::system().toString(QDate(1980, 5, 17), QLocale::ShortFormat).toStdString());
    EXPECT_EQ(first.strTrialName, "Trial name 1");
    const CReportLine& second = view.Lines[1];
    EXPECT_EQ(second.nTrialIndex, 1);
    // StoreTrial moves the clock by the trial's length plus a minute, so 14:30 + 5 min + 1 min
    // gives 14:36.
    EXPECT_EQ(second.strTime, "14:36");
    EXPECT_EQ(second.strDuration, "04:00");
    EXPECT_EQ(second.strTrialName, "Trial name 2");

    // The values in report order, the spectrum and the intervals of each trial.
    for (int t = 0; t < 2; ++t) {
        const CReportLine& line = view.Lines[static_cast<size_t>(t)];
        for (int k = 0; k < kResultCount; ++k) {
            // A negative entry in kReportParam has no session parameter behind it, and the line
            // must then hold 0 at that place.
            const float want = kReportParam[k] < 0 ? 0.0f : theApp.SessionData->GetParam(kReportParam[k], t);
            EXPECT_EQ(line.Values[static_cast<size_t>(k)], want) << t << " " << k;
        }
        std::vector<float> psd, freq;
        theApp.SessionData->GetSpectrum(t, psd, freq);
        EXPECT_FALSE(psd.empty());
        EXPECT_EQ(line.Psd, psd);
        EXPECT_EQ(line.Freq, freq);
        // The generator is deterministic, so calling it again with the values given to StoreTrial
        // yields the same beats: 300 s at 70 for the first trial, 240 s at 80 for the second.
        const std::vector<float> rates = SyntheticHeartRates(t == 0 ? 300 : 240, t == 0 ? 70.0f : 80.0f);
        // The session was fed heart rates while the tachogram holds intervals in milliseconds,
        // hence 60000 / rate: a rate of 80 is an interval of 750. The sizes are asserted first
        // because the loop indexes both.
        ASSERT_EQ(line.Tachogram.GetSize(), static_cast<int>(rates.size()));
        for (int i = 0; i < line.Tachogram.GetSize(); ++i)
            EXPECT_NEAR(line.Tachogram[i], 60000.0f / rates[static_cast<size_t>(i)], 0.5f) << i;
    }
    EXPECT_NEAR(first.Values[RV_HR], 70.0f, 1.0f);
    EXPECT_NEAR(second.Values[RV_HR], 80.0f, 1.0f);
}

TEST_F(ReportData, DurationsWithAndWithoutHours)
{
    SetProtocol(2);
    // 3725 s is 3600 + 2 * 60 + 5, which fills the hours, minutes and seconds of the span. The 125
    // s trial shows that the hours are left out of the text when there are none, giving 02:05 and
    // not 00:02:05.
    StoreTrial(0, 3725);
    StoreTrial(1, 125);
    CReportView view;
    view.LoadTrialLines();
    const ReportSpan& span = view.Lines[0].spanDuration;
    EXPECT_EQ(span.days, 0);
    EXPECT_EQ(span.hours, 1);
    EXPECT_EQ(span.minutes, 2);
    EXPECT_EQ(span.seconds, 5);
    EXPECT_EQ(view.Lines[0].strDuration, "01:02:05");
    EXPECT_EQ(view.Lines[1].strDuration, "02:05");
}

TEST_F(ReportData, ClientsListedByAlias)
{
    StoreTrial(0);
    // With this listing the alias stands in the first name and the last name stays empty, so the
    // two together still print as one name.
    theApp.nListClientsBy = 1;
    CReportView view;
    view.LoadTrialLines();
    EXPECT_EQ(view.Lines[0].strFirstName, "AL-1");
    EXPECT_EQ(view.Lines[0].strLastName, "");
    // A blank alias gives the name.
    theApp.curClient.ClientId = "   ";
    // bReportValid is not cleared before this call, so the new name appears only if the changed
    // client makes the kept lines stale. Three spaces count as blank, and the name then comes as
    // last name, comma, first name.
    view.LoadTrialLines();
    EXPECT_EQ(view.Lines[0].strFirstName, "Lovelace, Ada");
    EXPECT_EQ(view.Lines[0].strLastName, "");
}

TEST_F(ReportData, ATrialNotRecordedKeepsAnEmptyLineEvenAfterAnotherSession)
{
    SetProtocol(3);
    StoreTrial(0);
    StoreTrial(1);
    StoreTrial(2);
    CReportView view;
    // The first load fills all three lines, which gives the later load old content of trial 2 that
    // could wrongly survive in the same view.
    view.LoadTrialLines();
    EXPECT_EQ(view.Lines[1].strTrialName, "Trial name 2");

    // The next session lacks trial 2: its line is empty, trial 3 keeps its own.
    theApp.SessionData->Clear();
    StoreTrial(0);
    StoreTrial(2, 180, 90.0f);
    view.LoadTrialLines();
    // The gap must not shift the lines: index 2 still belongs to trial 3, so the size stays 3
    // although two trials were stored.
    ASSERT_EQ(view.Lines.size(), 3u);
    const CReportLine& gap = view.Lines[1];
    EXPECT_EQ(gap.strTrialName, "");
    EXPECT_EQ(gap.strDate, "");
    EXPECT_EQ(gap.Values[RV_HR], 0.0f);
    EXPECT_EQ(gap.Tachogram.GetSize(), 0);
    EXPECT_TRUE(gap.Psd.empty());
    const CReportLine& third = view.Lines[2];
    EXPECT_EQ(third.nTrialIndex, 2);
    EXPECT_EQ(third.strTrialName, "Trial name 3");
    EXPECT_EQ(third.strDuration, "03:00");
    EXPECT_NEAR(third.Values[RV_HR], 90.0f, 1.0f);
}

TEST_F(ReportData, LinesAreKeptWhileTheyMatchTheSession)
{
    StoreTrial(0);
    StoreTrial(1);
    CReportView view;
    view.LoadTrialLines();
    EXPECT_TRUE(view.LinesMatchSession());
    // Kept as the true value, against which every rebuild below is compared.
    const float hr = view.Lines[0].Values[RV_HR];

    // Unchanged: nothing is read again.
    view.Lines[0].Values[RV_HR] = 999.0f;
    view.LoadTrialLines();
    EXPECT_EQ(view.Lines[0].Values[RV_HR], 999.0f);
    // The Ln option does not matter to the lines.
    theApp.bShowLn = 0;
    view.LoadTrialLines();
    EXPECT_EQ(view.Lines[0].Values[RV_HR], 999.0f);

    // Each of these makes them be built again.
    const std::vector<std::function<void()>> changes = {
        [] { theApp.bReportValid = 0; },
        [] { theApp.curClient.FirstName = "Grace"; },
        [] { theApp.curClient.Sex = 0; },
        [] { SetTrialName(theApp.curProtocol.Trials[1], "Renamed"); },
        [] { theApp.curClient.Birthday = COleDateTime(1981, 5, 17, 0, 0, 0); },
        [] { CReportView other; },
        [this] { SetProtocol(3); },
    };
    // The changes are not undone between rounds, so they pile up. Each round starts from lines
    // that match again, which the last check of the round before ensures, so a rebuild is owed to
    // the newest change alone.
    for (size_t i = 0; i < changes.size(); ++i) {
        view.Lines[0].Values[RV_HR] = 999.0f;
        changes[i]();
        // Lines are kept when they match and the flag is set, so either one failing is enough.
        // Clearing bReportValid alters nothing the lines were built from, which is why the two are
        // tested together.
        EXPECT_FALSE(view.LinesMatchSession() && theApp.bReportValid) << i;
        view.LoadTrialLines();
        EXPECT_EQ(view.Lines[0].Values[RV_HR], hr) << i;
        EXPECT_TRUE(view.LinesMatchSession()) << i;
    }
    // The final SetProtocol(3) wrote the default names again, so Renamed is gone, while the
    // client's sex is still the 0 set earlier and reads Male.
    EXPECT_EQ(view.Lines[1].strTrialName, "Trial name 2");
    EXPECT_EQ(view.Lines[0].strSex, "Male");
}

TEST_F(ReportData, NotesComeFromTheSelectedSessionButARunningSessionKeepsItsOwn)
{
    // The database lies in the test's temporary folder, and its notes start out empty for the
    // selected session 7.
    CFFDbase& database = theApp.Database.Create();
    database.SetPath(folder->File("zel.mdb"));
    ASSERT_TRUE(database.Open());
    theApp.TrialNotes->UseDatabase(&database);
    theApp.nClientRecID = 1;
    theApp.nProtocolRecID = 1;
    theApp.nSessionRecID = 7;
    StoreTrial(0);
    theApp.TrialNotes->SetNote(0, "Written during the run");

    // With this flag set the notes in memory belong to the run, and loading them from the database
    // would lose the text just written.
    theApp.bSummaryFromRun = 1;
    CReportView view;
    view.LoadTrialLines();
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "Written during the run");

    // A stored session's notes are read for it (this one has none).
    theApp.bSummaryFromRun = 0;
    // Without this the lines would be kept, and the check would not cover a load that builds them.
    theApp.bReportValid = 0;
    view.LoadTrialLines();
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "");
    EXPECT_EQ(theApp.TrialNotes->SessionRecID, 7);
    // Drawn again with its lines kept, the page still has the selected session's notes,
    // not those another session left.
    ASSERT_TRUE(view.LinesMatchSession() && theApp.bReportValid);
    // Puts the notes on session 3 while 7 is still selected. The lines remain valid, so the load
    // below must bring the notes back even though it has no line to build.
    theApp.TrialNotes->Load(1, 1, 3);
    theApp.TrialNotes->SetNote(0, "Another session's note");
    view.LoadTrialLines();
    EXPECT_EQ(theApp.TrialNotes->GetNote(0), "");
    EXPECT_EQ(theApp.TrialNotes->SessionRecID, 7);
    // The notes object lives until TearDown, longer than the database, so it is detached before
    // the database is destroyed.
    theApp.TrialNotes->UseDatabase(nullptr);
    theApp.Database.reset();
}

TEST_F(ReportData, OlderFormatTrialsGetTheirSpectrumFromTheIntervals)
{
    // Must precede the StoreTrial calls, since the format is in force when the trials are stored.
    theApp.bNewFormatRow = 0;
    StoreTrial(0, 300);
    // Under a minute: no spectrum at all.
    StoreTrial(1, 50);
    CReportView view;
    view.LoadTrialLines();
    const CReportLine& full = view.Lines[0];
    // 350 intervals: the last 256 give 128 powers, at k / 128 Hz.
    ASSERT_GE(full.Tachogram.GetSize(), 256);
    // The frequencies may run past the powers, so the next check asks for more than 128 of them.
    // Index 64 is then 64 / 128 = 0.5 Hz.
    EXPECT_EQ(full.Psd.size(), 128u);
    ASSERT_GT(full.Freq.size(), 128u);
    EXPECT_FLOAT_EQ(full.Freq[64], 0.5f);
    const CReportLine& shortOne = view.Lines[1];
    // The short trial does have intervals, about 58 of them, so the empty spectrum is not due to
    // missing data.
    EXPECT_GT(shortOne.Tachogram.GetSize(), 0);
    EXPECT_TRUE(shortOne.Psd.empty());
    EXPECT_TRUE(shortOne.Freq.empty());
}

TEST_F(ReportData, NormalRangesOfTheClientAndTheFirstTrialsLength)
{
    UseNormLibrary();
    SetProtocol(2, 300.0f);
    // The second trial gets another length so that ranges chosen by it would be looked up for 600
    // s instead of 300. No trial is stored: the ranges need the client and the protocol, not
    // session data.
    theApp.curProtocol.Trials[1].DurationSec = 600.0f;
    CReportView view;
    view.LoadNormRanges();
    ASSERT_EQ(view.bNormValid, 1);
    // A woman of 43 on the day of the test, judged by the first trial's 300 s.
    CNormData expected("norm.dll", folder->Path());
    // Born on 17 May 1980, the client has not yet had the birthday of 2024 on 5 March, so the age
    // is 43 and not 44.
    expected.Load(0, 300, 43, FALSE);
    ASSERT_TRUE(expected.IsValid());
    EXPECT_EQ(view.NormLow, expected.GetLow());
    EXPECT_EQ(view.NormHigh, expected.GetHigh());
    EXPECT_EQ(view.NormMean, expected.GetMean());

    // No age, no library, a first trial of no length: no ranges.
    const std::vector<std::function<void()>> without = {
        [] { theApp.curClient.Birthday = COleDateTime(2021, 1, 1, 0, 0, 0); },
        [] { theApp.strNormDll.clear(); },
        [] { theApp.curProtocol.Trials[0].DurationSec = 0.0f; },
        [] { theApp.curProtocol.Trials.clear(); },
    };
    // Client, protocol and library name are put back after each case, so one condition is missing
    // at a time. The birthday in 2021 makes a client of three, for whom no ranges are expected.
    for (size_t i = 0; i < without.size(); ++i) {
        const auto birthday = theApp.curClient.Birthday;
        const auto protocol = theApp.curProtocol;
        without[i]();
        // Set to 1 on purpose: a load that returned early without clearing the flag would
        // otherwise pass.
        view.bNormValid = 1;
        view.LoadNormRanges();
        EXPECT_EQ(view.bNormValid, 0) << i;
        theApp.curClient.Birthday = birthday;
        theApp.curProtocol = protocol;
        theApp.strNormDll = "norm.dll";
    }
}
