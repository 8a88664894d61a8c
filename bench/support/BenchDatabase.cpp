/*
 * Gives a benchmark a questionnaire and a database in theApp, the database file lying in a fresh
 * folder that is also the working folder until the close.
 */
#include "support/BenchDatabase.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "support/BenchMain.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string OpenBenchDatabase()
{
    std::string folder = Bench::Folder() + "/database-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0)
        return {};
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    theApp.Database.Create();
    theApp.Database->SetPath(folder + "/zel.mdb");
    if (!theApp.Database->Open())
        return {};
    return folder;
}

void CloseBenchDatabase(const std::string& folder)
{
    theApp.Database.reset();
    theApp.Questionnaire.reset();
    if (folder.empty())
        return;
    std::error_code ignored;
    // Steps back to the run's folder first, so that the process does not stay in a folder that is
    // being removed.
    std::filesystem::current_path(Bench::Folder(), ignored);
    std::filesystem::remove_all(folder, ignored);
}
