/*
 * Checks the table of frequency bands, the lookup of a band's power by name, and the band set that
 * starts with its own copy of the table and owns two auxiliary objects.
 */
#include "analysis/SpectralBand.h"

#include <gtest/gtest.h>

TEST(SpectralBand, TableHoldsTheFourBandsInOrder)
{
    const std::vector<SpectralBand> bands = MakeBandTable();
    ASSERT_EQ(bands.size(), 4u);
    const struct {
        const char* name;
        float low, high;
    } expected[] = {{"HF", 0.15f, 0.4f}, {"LF", 0.04f, 0.15f}, {"VLF", 0.0033f, 0.04f}, {"TP", 0.0f, 0.4f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bands[i].strName, expected[i].name);
        EXPECT_EQ(bands[i].fLow, expected[i].low);
        EXPECT_EQ(bands[i].fHigh, expected[i].high);
        EXPECT_EQ(bands[i].fPower, 0.0f);
    }
}

TEST(SpectralBand, PowerIsLookedUpByName)
{
    std::vector<SpectralBand> bands = MakeBandTable();
    bands[1].fPower = 7.5f;
    EXPECT_EQ(BandPower(bands, "LF"), 7.5f);
    // An unknown name reads as 0, just like a band without power.
    EXPECT_EQ(BandPower(bands, "XX"), 0.0f);
}

TEST(SpectralBand, BandSetCopiesTheTableAndClearDeletesItsObjects)
{
    // Static because a member function of a local class cannot use the function's automatic
    // variables.
    static int deleted = 0;
    struct Aux : CBandAux {
        ~Aux() override { ++deleted; }
    };
    {
        CBandSet set;
        ASSERT_EQ(set.Bands.size(), 4u);
        EXPECT_EQ(set.Bands[3].strName, "TP");
        set.Clear();   // nothing to delete
        EXPECT_EQ(deleted, 0);
        set.pAux1 = std::make_unique<Aux>();
        set.pAux2 = std::make_unique<Aux>();
        set.Clear();
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(set.pAux1);
        // Left in place on purpose: the end of the block has to delete it, which takes the count
        // from 2 to 3.
        set.pAux2 = std::make_unique<Aux>();
    }
    EXPECT_EQ(deleted, 3);   // the destructor clears too
}
