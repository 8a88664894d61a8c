/*
 * Checks that a document loads and saves settings of theApp and decides whether the program may
 * close. OnCloseDocument writes the settings, OnNewDocument reads them back from vsr.dat, and a
 * bad archive leaves the values set before. theApp is shared by the tests, so StartValues puts
 * four settings back to known values before each load.
 */
#include "app/ZelDoc.h"

#include "app/dialogs/CloseRules.h"
#include "context/SettingsArchive.h"
#include "context/ZelApp.h"
#include "platform/Files.h"
#include "res/ResourceIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
void StartValues()
{
    theApp.bShowLn = 1;
    theApp.dwDbSize = 0;
    theApp.nBackupCount = 0;
    theApp.bAutoSearchHardware = 1;
}
} // namespace

TEST(ZelDoc, SettingsArchiveRoundTripsThroughTheDocument)
{
    TempFolder dir;
    StartValues();
    CZelDoc doc;
    // Each value differs from its start value, so a field lost on the way would show after the
    // reload.
    theApp.bShowLn = 0;
    theApp.dwDbSize = 4096;
    theApp.nBackupCount = 12;
    theApp.bAutoSearchHardware = 0;
    doc.OnCloseDocument();
    StartValues();
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(theApp.bShowLn, 0);
    EXPECT_EQ(theApp.dwDbSize, 4096u);
    EXPECT_EQ(theApp.nBackupCount, 12u);
    EXPECT_EQ(theApp.bAutoSearchHardware, 0);
}

TEST(ZelDoc, ShortOrCorruptArchiveIsReportedAndKeepsTheStartValues)
{
    TempFolder dir;
    SettingsArchive v;
    v.nBackupCount = 9;
    Bytes good = WriteSettingsArchive(v);
    // A cut end, two stray bytes and an empty file are reported alike, and OnNewDocument still
    // succeeds.
    const Bytes cases[] = { Bytes(good.begin(), good.end() - 3), Bytes { 0xFF, 0xFF }, Bytes {} };
    for (const Bytes& c : cases) {
        ASSERT_TRUE(Files::WriteAtomic("vsr.dat", c));
        StartValues();
        ScriptedPrompt prompt;
        prompt.Expect("Unexpected file format.");
        CZelDoc doc;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(theApp.bShowLn, 1);
        EXPECT_EQ(theApp.dwDbSize, 0u);
        EXPECT_EQ(theApp.nBackupCount, 0u);
        EXPECT_EQ(theApp.bAutoSearchHardware, 1);
    }
}

TEST(ZelDoc, RefusesToCloseOnTheOnlineScreenWhileTheTrialClockRuns)
{
    TempFolder dir;
    CZelDoc doc;
    theApp.nToolbarId = IDR_ONLINE_TOOLBAR;
    theApp.bOnlineRunning = 1;
    theApp.bExiting = 1; // also after the exit has begun
    {
        ScriptedPrompt prompt;
        prompt.Expect("You cannot quit program while running session!.\nTerminate session,then quit!", Prompt::IdOk,
            Prompt::NoIcon);
        EXPECT_FALSE(doc.SaveModified());
    }
    // With bExiting still 1, the stopped clock and another toolbar let the document close.
    theApp.bOnlineRunning = 0;
    theApp.nToolbarId = 128;
    EXPECT_TRUE(doc.SaveModified());
    theApp.bExiting = 0;
}
