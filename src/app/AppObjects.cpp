#include "app/AppState.h"

#include "acquisition/AcquisitionWnd.h"
#include "acquisition/OnlineData.h"
#include "analysis/ArtifactDetector.h"
#include "analysis/SessionData.h"
#include "app/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "database/TrialNotes.h"

void CreateAppObjects()
{
    theApp.TrialNotes.Create();
    theApp.Questionnaire.Create();
    // Password, GraphAdjust; Config is a plain member; DialogRegistry.
    theApp.SessionData.Create();
    theApp.ArtifactDetector.Create();
    theApp.AcqWnd.Create();
    theApp.OnlineBuf.Create();
    theApp.Database.Create();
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

bool Trial0Stored() { return theApp.SessionData && theApp.SessionData->HasTrial(0); }
bool AnyTrialStored() { return theApp.SessionData && theApp.SessionData->HasAnyTrial(); }
void SaveClientGraphSettings() {}
std::string DatabasePath() { return theApp.Database ? theApp.Database->GetPath() : std::string(); }

} // namespace AppState
