// The readers and writers keep the first failure of a job: what fails after it is most
// often its consequence and says less. A new job begins without the old failure.
#include "database/FFDbase.h"
#include "exchange/ExportLines.h"
#include "exchange/ExportMDB.h"
#include "exchange/Workbook.h"
#include "support/DatabaseJobs.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

TEST(FormatErrors, AJobKeepsItsFirstFailure)
{
    TempFolder dir;
    const std::string nowhere = dir.File("missing/folder/file");
    CFFDbase closed;
    struct Case {
        const char* name;
        // The job's steps, each failing; what the object says at the end.
        std::function<std::string()> run;
        const char* says;
    };
    const Case cases[] = {
        { "an exchange file not created, then written and closed",
            [&] {
                CExchangeFile file;
                EXPECT_FALSE(file.Create(nowhere));
                EXPECT_FALSE(file.Write("1;A;2;d;\n"));
                file.Close();
                return file.Error();
            },
            "cannot be created: No such file or directory" },
        { "a workbook not created, then filled and saved",
            [&] {
                CWorkbook book;
                EXPECT_FALSE(book.Create(nowhere + ".xlsx"));
                EXPECT_FALSE(book.AddSheet("Client 1"));
                EXPECT_FALSE(book.WriteText(0, 0, "Name"));
                EXPECT_FALSE(book.Save());
                return book.Error();
            },
            "no file can be made there: No such file or directory" },
        { "a transfer that failed, then a session copied",
            [&] {
                CExportMDB transfer(closed, nullptr);
                EXPECT_FALSE(transfer.Export(Putting(closed), 1, 1, { 1 }));
                EXPECT_EQ(transfer.Error(), "The database is not open.");
                EXPECT_FALSE(transfer.CopySessionTo(1, 1, 1));
                return transfer.Error();
            },
            "could not be copied: the database is not open." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = c.run();
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}
