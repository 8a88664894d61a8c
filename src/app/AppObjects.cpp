#include "app/AppState.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/ArtifactDetector.h"
#include "app/ZelApp.h"

void CreateAppObjects()
{
    // TrialNotes, Questionnaire, Password, GraphAdjust; Config is a plain member;
    // DialogRegistry, SessionData, ArtifactDetector, AcqWnd, OnlineBuf, Database.
    theApp.ArtifactDetector.Create();
    theApp.AcqWnd.Create();
    theApp.OnlineBuf.Create();
}

void DestroyAppObjects()
{
    theApp.Config.Save();
    theApp.Database.reset();
    theApp.OnlineBuf.reset();
    theApp.pDeviceType = nullptr;
    theApp.AcqWnd.reset();
    theApp.ArtifactDetector.reset();
    theApp.SessionData.reset();
    theApp.DialogRegistry.reset();
    theApp.GraphAdjust.reset();
    theApp.Password.reset();
    theApp.Questionnaire.reset();
    theApp.TrialNotes.reset();
}

namespace AppState {

namespace {
std::string g_databasePath;
}

bool Trial0Stored() { return false; }
bool AnyTrialStored() { return false; }
void SaveClientGraphSettings() {}
std::string DatabasePath() { return g_databasePath; }
void SetDatabasePath(const std::string& path) { g_databasePath = path; }

} // namespace AppState
