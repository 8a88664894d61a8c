// The simulator's shipped interval file: what its generator makes, and the beats of a
// resting adult.
#include "acquisition/Simulator.h"
#include "analysis/ArtifactDetector.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numeric>

TEST(ShippedIntervals, TheFileIsWhatItsGeneratorMakesAndGoesBesideTheProgram)
{
    TempFolder dir;
    ASSERT_EQ(std::system((std::string(ZEL_MAKE_NF) + " made").c_str()), 0);
    const std::string made = ReadText("made");
    EXPECT_EQ(ReadText(ZEL_NF_SOURCE), made) << "regenerate with: zel-make-nf tools/nf/nf";
    EXPECT_EQ(ReadText(BinPath("nf")), made);
}

TEST(ShippedIntervals, HalfAnHourOfARestingAdultWithoutArtifacts)
{
    TempFolder dir;
    ScriptedPrompt prompt; // no message: the file is found and read whole
    WriteText("nf", ReadText(ZEL_NF_SOURCE));
    const CSimulator simulator(TRUE, "nf");
    const std::vector<float>& rr = simulator.SimValues;
    ASSERT_GT(rr.size(), 2000u);
    const double total = std::accumulate(rr.begin(), rr.end(), 0.0);
    EXPECT_NEAR(total / 60000.0, 30.0, 0.05) << "minutes";
    EXPECT_NEAR(60000.0 * static_cast<double>(rr.size()) / total, 70.0, 1.0) << "beats per minute";
    EXPECT_GT(*std::min_element(rr.begin(), rr.end()), 700.0f);
    EXPECT_LT(*std::max_element(rr.begin(), rr.end()), 1020.0f);

    // Five-minute stretches, as trials take them: the detector finds nothing to replace.
    CArtifactDetector detector;
    for (size_t from = 0; from + 350 <= rr.size(); from += 350) {
        const std::vector<float> part(rr.begin() + static_cast<long>(from), rr.begin() + static_cast<long>(from) + 350);
        std::vector<BYTE> flags;
        EXPECT_FALSE(detector.Detect(part, flags, TRUE)) << "beats from " << from;
    }
}
