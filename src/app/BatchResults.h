#pragma once
// The results step of the batch import, once per file read and stored: each listed
// record's session becomes the selection and is loaded, a "ZEL Profile Test" page is
// printed for it (one job "test" per file), and the file's results go to a workbook.
#include "exchange/BatchImport.h"

#include <vector>

class CComplexImportDlg;

// With "Print results" the print dialog comes first; cancelled, nothing of the file is
// loaded, printed or written. A record whose client, protocol or session cannot be read is
// left out (no page, no row) and the file's message says how many were. The rows of every
// other record are collected whether or not a page prints, and exported with "Excel
// export". The selection and the session data keep the last record read.
void RunBatchResults(CComplexImportDlg& dialog, const std::vector<ImportRecordItem>& stored);
