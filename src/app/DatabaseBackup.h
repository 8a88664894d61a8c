#pragma once
// The Database menu's Backup and Restore: the question, the picker in Archive, the work
// under its progress window and the outcome told.
#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CECGDatabase;
class CFFDbase;
class IProgress;

// The window of the work, made by the job's scope once the questions have been answered
// and gone with it before the outcome is told; it may be cancelled.
using ProgressMaker = std::function<std::unique_ptr<IProgress>(const std::string& title)>;

// Asks, lets the user name the pair and writes it; tells the outcome.
void AskBackup(CFFDbase& database, CECGDatabase& ecg, const ProgressMaker& progress);
// Asks, lets the user choose a backup and puts it in place of both databases; tells the
// outcome. TRUE when the databases were replaced.
BOOL AskRestore(CFFDbase& database, CECGDatabase& ecg, const ProgressMaker& progress);
