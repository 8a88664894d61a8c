#include "platform/DynamicLibrary.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The folder the build puts the sample library in (not the program's folder).
const std::string kSampleFolder = ZEL_SAMPLE_LIB_DIR;
const std::string kSampleName = "sample.dll";

using AnswerFn = int (*)();

} // namespace

TEST(DynamicLibrary, LoadsByNameFromTheGivenFolderAndFindsExports)
{
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Load(kSampleName, kSampleFolder)) << lib.Error();
    EXPECT_EQ(lib.Path(), kSampleFolder + "/" + kSampleName);
    auto answer = lib.Function<AnswerFn>("SampleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.Symbol("NoSuchExport"), nullptr);
    lib.Free();
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Symbol("SampleAnswer"), nullptr);
    // The name is found regardless of case, as on the system the names come from.
    ASSERT_TRUE(lib.Load("SAMPLE.DLL", kSampleFolder)) << lib.Error();
}

TEST(DynamicLibrary, NeverLoadsFromTheWorkingFolderNorByAPathInTheName)
{
    TempFolder dir;
    std::filesystem::copy_file(kSampleFolder + "/" + kSampleName, dir.File(kSampleName));
    DynamicLibrary lib;
    // By default only the program's folder counts, and the library is not there.
    ASSERT_FALSE(Files::Exists(kSampleName, Files::ProgramFolder()));
    EXPECT_FALSE(lib.Load(kSampleName));
    EXPECT_FALSE(lib.Error().empty());

    struct Case {
        const char* name;
        std::string folder;
    };
    const Case refused[] = {
        {"./sample.dll", dir.Path()},       // a name that carries a path
        {"../dir/sample.dll", dir.Path()},
        {"", dir.Path()},
        {"sample.dll", "."},                // a relative folder
        {"sample.dll", "relative/dir"},
        {"missing.dll", dir.Path()},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(lib.Load(c.name, c.folder)) << c.name << " in " << c.folder;
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_FALSE(lib.Error().empty());
    }
}

TEST(DynamicLibrary, AFileThatIsNoLibraryFailsWithAReason)
{
    TempFolder dir;
    WriteText("broken.dll", "not a shared object");
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Load("broken.dll", dir.Path()));
    EXPECT_FALSE(lib.Error().empty());
}
