#pragma once
// The folder that CZelApp::GetNormRanges loads the normative-data library from: the
// program's folder unless set (tests use their own).
#include <string>

void SetNormRangesFolder(const std::string& folder);
// Forgets the ranges looked up so far.
void ClearNormRangesCache();
