#pragma once
// The text form of a client's birthday in the Client table.
#include "platform/OleDateTime.h"

#include <string>

// yyyy-MM-dd; empty for a date that is not valid.
std::string BirthdayToText(const COleDateTime& date);
// The date at midnight from yyyy-MM-dd, else from the user's short date format; marked
// invalid when the text is empty or neither form reads.
COleDateTime BirthdayFromText(const std::string& text);
