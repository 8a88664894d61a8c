#pragma once
// The text form of a client's birthday in the Client table, and when two client records
// are one person.
#include "context/Records.h"
#include "platform/OleDateTime.h"

#include <string>

// yyyy-MM-dd; empty for a date that is not valid.
std::string BirthdayToText(const COleDateTime& date);
// The date at midnight from yyyy-MM-dd, else from the user's short date format; marked
// invalid when the text is empty or neither form reads.
COleDateTime BirthdayFromText(const std::string& text);
// Whether the record holds a birthday: a valid date other than day 0 (30 December 1899),
// which a record made without one holds.
bool HasBirthday(const CClientRecord& client);
// Whether two records are one client: the same alias (letter case of A to Z ignored, as
// the database compares it) whatever the names; two without an alias (or with a blank
// one, HasAlias) only when first and last names (regardless of case) and the birthday (or
// its lack) are the same.
bool IsSameClient(const CClientRecord& a, const CClientRecord& b);
