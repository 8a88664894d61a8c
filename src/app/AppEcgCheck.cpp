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

// Points at the screen in use without owning it. g_owned below holds the one made by
// CreateEcgCheck, and a screen attached from elsewhere stays its caller's to destroy.
CECGCheck* g_attached = nullptr;
std::unique_ptr<CEcgCheckRecheck> g_recheck;
std::unique_ptr<CECGCheck> g_owned;

} // namespace

namespace AppState {

CECGCheck* EcgCheck()
{
    return g_attached;
}

CECGDatabase* EcgDatabase()
{
    return g_attached ? &g_attached->GetDatabase() : nullptr;
}

IEcgRecheck* EcgRecheck()
{
    return g_recheck.get();
}

void AttachEcgCheck(CECGCheck* check)
{
    g_attached = check;
    // The recheck object keeps a reference to the screen, so it is replaced or dropped together
    // with it.
    g_recheck = check ? std::make_unique<CEcgCheckRecheck>(*check) : nullptr;
    // Only objects that exist at this moment get the link, so acquisition window, database and
    // session data must be created before a screen is attached. A null check unlinks all three.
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

CECGDatabase& CEcgCheckRecheck::GetDatabase()
{
    return check.GetDatabase();
}
void CEcgCheckRecheck::ClearRecords()
{
    check.ClearRecords();
}
void CEcgCheckRecheck::SetRecordKey(int id)
{
    check.SetRecordKey(id);
}
void CEcgCheckRecheck::SetTrialKey(EcgInfo key)
{
    check.SetTrialKey(key);
}
void CEcgCheckRecheck::SetTitle(const std::string& caption)
{
    check.SetTitle(caption);
}
void CEcgCheckRecheck::Setup(BOOL bLive)
{
    check.Setup(bLive);
}
void CEcgCheckRecheck::DetectArtifacts(BOOL bRedraw)
{
    check.DetectArtifacts(bRedraw);
}
void CEcgCheckRecheck::Save(BOOL bKeep)
{
    check.Save(bKeep);
}
int CEcgCheckRecheck::GetDeviceType()
{
    return theApp.pDeviceType ? theApp.pDeviceType->GetDeviceType() : 0;
}
void CEcgCheckRecheck::SetDeviceType(int type)
{
    if (theApp.pDeviceType)
        theApp.pDeviceType->SetDeviceType(type);
}

void DestroyEcgCheck()
{
    // Unlinks before the screen is destroyed, so that none of its users keeps a pointer to it. If
    // another screen has been attached meanwhile, its links stay as they are.
    if (g_owned && AppState::EcgCheck() == g_owned.get())
        AppState::AttachEcgCheck(nullptr);
    g_owned.reset();
}
