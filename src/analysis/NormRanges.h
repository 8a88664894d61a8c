#pragma once
// The folder that CZelApp::GetNormRanges loads the normative-data library from: the
// program's folder unless set (tests use their own).
#include <string>

void SetNormRangesFolder(const std::string& folder);
// That folder (empty: the program's); the report's own normative lookups use it too.
std::string NormRangesFolder();
// Forgets the ranges looked up so far.
void ClearNormRangesCache();
