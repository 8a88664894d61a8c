#pragma once
// The program started in-process, headless, in a fresh working folder: the application
// objects, start-up and the main window. Help pages open nowhere; they are recorded.
#include "app/AppState.h"
#include "app/MainFrame.h"
#include "context/ZelApp.h"
#include "database/ECGDatabase.h"
#include "database/FFDbase.h"
#include "platform/gui/Help.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

// The stored client and protocol become the selection, as the list pane makes it.
inline void SelectStored(int client, int protocol)
{
    EXPECT_TRUE(AppState::ReadClient(client, theApp.curClient));
    EXPECT_TRUE(AppState::ReadProtocol(protocol, theApp.curProtocol));
    theApp.nClientRecID = client;
    theApp.nProtocolRecID = protocol;
    theApp.bClientSelected = theApp.bProtocolSelected = 1;
}

// Brings the menus of a command up to date, as opening them does.
inline void UpdateMenusOf(CMainFrame& frame, UINT id)
{
    for (QObject* o : frame.Action(id)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            frame.UpdateMenu(menu);
}

// Chooses a menu command: its menu is brought up to date, as opening it does, and its
// item triggered.
inline void ChooseMenu(CMainFrame& frame, UINT id)
{
    ASSERT_NE(frame.Action(id), nullptr) << id;
    UpdateMenusOf(frame, id);
    ASSERT_TRUE(frame.Action(id)->isEnabled()) << id;
    frame.Action(id)->trigger();
}

// A command, and whether it is to be enabled in the state at hand.
struct CommandEnabled {
    UINT id;
    const char* what;
    bool enabled;
};
inline void ExpectEnabled(CMainFrame& frame, std::initializer_list<CommandEnabled> rows)
{
    for (const CommandEnabled& r : rows)
        EXPECT_EQ(frame.Commands().IsEnabled(r.id, CurrentUiState()), r.enabled) << r.what;
}

class StartedApp {
public:
    // `fill` puts records into the database before the program starts; without a
    // protocol, start-up says that one is needed.
    explicit StartedApp(const std::function<void(CFFDbase&)>& fill = {})
    {
        ResetAppState();
        bool anyProtocol = false, recorded = false;
        {
            CFFDbase db;
            db.SetPath(dir.File("zel.mdb"));
            EXPECT_TRUE(db.Open());
            if (fill)
                fill(db);
            anyProtocol = db.HasProtocols() != 0;
            recorded = db.CountRecordedSessions() > 0;
        }
        if (recorded) {
            // The ECG database of those sessions beside it, as the program has left it.
            CECGDatabase ecg;
            ecg.SetPath(dir.File("zelecg.mdb"));
            EXPECT_TRUE(ecg.Open());
        }
        if (!anyProtocol)
            prompt.Expect("Please create at least one protocol to run session.");
        Help::SetFolder(BinPath("help"));
        previousOpener = Help::SetOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
        CreateAppObjects();
        // No splash: it would take the tests' first key or click for itself.
        static char name[] = "zel";
        static char noSplash[] = "--no-splash";
        char* argv[] = { name, noSplash, nullptr };
        started = theApp.InitInstance(2, argv) != 0;
        EXPECT_TRUE(prompt.Done());
    }
    ~StartedApp()
    {
        theApp.ExitInstance();
        DestroyAppObjects();
        Help::SetOpener(previousOpener);
        Help::SetFolder({});
        ResetAppState();
    }
    StartedApp(const StartedApp&) = delete;
    StartedApp& operator=(const StartedApp&) = delete;

    CMainFrame& Frame() const { return *theApp.m_pMainWnd; }

    // The start values of the members the screens change.
    static void ResetAppState()
    {
        theApp.nToolbarId = 0;
        theApp.bZoomed = 0;
        theApp.nSelectMode = 0;
        theApp.bClientSelected = theApp.bProtocolSelected = theApp.bSessionSelected = 0;
        theApp.curClient = {};
        theApp.curProtocol = {};
        theApp.curSession = {};
        theApp.nClientRecID = theApp.nProtocolRecID = theApp.nSessionRecID = 0;
        theApp.bFilterClients = theApp.bFilterProtocols = theApp.bPermitFilter = 0;
        theApp.bColorPrint = 0;
        theApp.nElapsedSec = theApp.nLeftSec = 0;
        theApp.fTrialProgress = 0.0f;
        theApp.bExiting = 0;
        theApp.nAccessLevel = 0;
        theApp.bClientReadTried = theApp.bProtocolReadTried = 0;
        theApp.nListClientsBy = 0;
    }

    TempFolder dir;
    ScriptedPrompt prompt;
    bool started = false;
    std::vector<std::string> opened; // the help pages shown

private:
    Help::Opener previousOpener;
};
