#pragma once
// A database file of this program holds no trigger: one would run on the program's own
// writes (delete sessions at the next one added, change a trial as it is saved). Tables,
// views and indexes of another maker are left alone: they act on nothing the program
// writes or reads.
#include <string>

class CSqlDatabase;

// The first trigger of the open file, as the user reads it ("a trigger \"wipe\""); empty
// when there is none. When the engine cannot list the objects, the answer says so.
std::string FindForeignObject(CSqlDatabase& db);

// "`what` holds a trigger "wipe", which is not part of this program's databases."
std::string ForeignObjectText(const std::string& what, const std::string& object);
