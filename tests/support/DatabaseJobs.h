#pragma once
// The database jobs as the windows take them (database/DatabaseJob.h), for the library calls
// that run within one: CFFDbase::Compact(Compaction(db)), CDbBackup::Restore(Restoring(db)),
// CDbBackup::Backup(BackingUp(db)), CExportMDB::Export(Putting(db)) and
// Import(GettingFromDatabase(db)), StoreFileSessions(Getting(db)). A job made so lasts to
// the end of its statement: a second one in the same statement is refused as a job inside
// the first.
#include "database/DatabaseJob.h"

inline CDatabaseJob Compaction(CFFDbase& database)
{
    return CDatabaseJob(database, "the compaction", CDatabaseJob::Pair::Alone);
}

inline CDatabaseJob Restoring(CFFDbase& database)
{
    return CDatabaseJob(database, "the restore", CDatabaseJob::Pair::Alone);
}

inline CDatabaseJob BackingUp(CFFDbase& database)
{
    return CDatabaseJob(database, "the backup");
}

inline CDatabaseJob Getting(CFFDbase& database)
{
    return CDatabaseJob(database, "the Get from File");
}

inline CDatabaseJob Putting(CFFDbase& database)
{
    return CDatabaseJob(database, "the Put to Other Database");
}

inline CDatabaseJob GettingFromDatabase(CFFDbase& database)
{
    return CDatabaseJob(database, "the Get from Other Database");
}
