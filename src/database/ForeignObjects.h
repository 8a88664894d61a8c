#pragma once
// A database file holds only what the program's schema defines: its tables, their
// indexes and the engine's own bookkeeping. A trigger, a view or a table or index of
// another name would run or be read as if it were the program's own.
#include <string>

class CSqlDatabase;

// The first object of the open file that the schema does not define, as the user reads
// it ("a trigger \"wipe\""); empty when there is none. When the engine cannot list the
// objects, the answer says so.
std::string FindForeignObject(CSqlDatabase& db);

// "`what` holds a trigger "wipe", which is not part of this program's databases."
std::string ForeignObjectText(const std::string& what, const std::string& object);
