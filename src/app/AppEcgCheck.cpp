// The heart-rate edit screen's place in the application and its wiring.
#include "app/AppEcgCheck.h"

#include "acquisition/AcquisitionWnd.h"
#include "analysis/SessionData.h"
#include "app/AppState.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"

#include <memory>

namespace {
CECGCheck* g_attached = nullptr;
std::unique_ptr<CECGCheck> g_owned;
} // namespace

namespace AppState {

CECGCheck* EcgCheck()
{
    return g_attached;
}

void AttachEcgCheck(CECGCheck* check)
{
    g_attached = check;
    if (theApp.AcqWnd)
        theApp.AcqWnd->SetEcgFeed(check);
    if (theApp.Database)
        theApp.Database->SetEcgStore(check);
    if (theApp.SessionData)
        theApp.SessionData->Links.pBeats = check;
}

} // namespace AppState

void CreateEcgCheck()
{
    g_owned = std::make_unique<CECGCheck>();
    AppState::AttachEcgCheck(g_owned.get());
}

void DestroyEcgCheck()
{
    if (g_owned && AppState::EcgCheck() == g_owned.get())
        AppState::AttachEcgCheck(nullptr);
    g_owned.reset();
}
