/*
 * Looks up the trigger with the lowest rowid in sqlite_master and words it for ForeignObjectText
 * to put into a sentence; a failed listing is worded too, so only an empty answer means no
 * trigger.
 */
#include "database/ForeignObjects.h"

#include "database/SqlDatabase.h"

std::string FindForeignObject(CSqlDatabase& db)
{
    CSqlStatement s = db.Prepare("SELECT \"name\" FROM sqlite_master WHERE \"type\" = 'trigger' ORDER BY rowid");
    if (!s)
        return "objects that cannot be listed (" + db.LastError() + ")";
    // One step is enough, as a single trigger already decides the answer.
    switch (s.Step()) {
    case CSqlStatement::Row:
        return "a trigger \"" + s.Text(0) + "\"";
    case CSqlStatement::Done:
        return {};
    default:
        return "objects that cannot be listed (" + db.LastError() + ")";
    }
}

std::string ForeignObjectText(const std::string& what, const std::string& object)
{
    return what + " holds " + object + ", which is not part of this program's databases.";
}
