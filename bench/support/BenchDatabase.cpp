#include "support/BenchDatabase.h"

#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string OpenBenchDatabase()
{
    char folder[] = "/tmp/zel-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        return {};
    theApp.Questionnaire.Create();
    theApp.Questionnaire->Reset();
    theApp.Database.Create();
    theApp.Database->SetPath(std::string(folder) + "/zel.mdb");
    if (!theApp.Database->Open())
        return {};
    return folder;
}

void CloseBenchDatabase(const std::string& folder)
{
    theApp.Database.reset();
    theApp.Questionnaire.reset();
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}
