/*
 * Loads a session with a local copy of the application's row state and writes that copy back
 * afterwards, so both stay in step.
 */
#include "display/SessionInHand.h"

#include "analysis/SessionData.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"

void LoadSessionInHand(CFFDbase& database, int clientRecId, int sessionRecId)
{
    if (!theApp.SessionData)
        return;
    TrialRowState rows = theApp.GetRowState();
    database.LoadSession(clientRecId, sessionRecId, *theApp.SessionData, rows, RowLoadOfScreen(theApp.GetViewMode()),
        theApp.bRewriteTime);
    theApp.SetRowState(rows);
}
