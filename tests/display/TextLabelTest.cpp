/*
 * Draws labels into a recording device context and checks the logged "DrawText" calls, where entry
 * 0 is the shadow and entry 1 the text over it.
 */
#include "display/TextLabel.h"

#include "DisplayTestSupport.h"

namespace {

using TextLabel = GraphTest;

TEST_F(TextLabel, DrawsTheShadowThenTheTextOnePixelUpAndLeft)
{
    struct Case {
        int align;
        UINT horizontal;
    };
    for (const Case& c : { Case { 1, DT_LEFT }, Case { 2, DT_RIGHT }, Case { 3, DT_CENTER } }) {
        // A fresh context for each alignment keeps the log at exactly two entries.
        CRecordingDC dc;
        CTextLabel::Draw(&dc, 10, 20, 210, 44, "Heart Rate", 0xFFFFFF, 0x000000, TRUE, 0, 0, 16, "Arial", c.align);
        const auto texts = dc.Log().Find("DrawText");
        ASSERT_EQ(texts.size(), 2u);
        // The sides are inset by 5: 10 to 210 becomes 15 to 205, and the text then moves by -1 to
        // 14 and 204.
        EXPECT_EQ(texts[0]->v, (std::vector<int> { 15, 20, 205, 44 }));
        EXPECT_EQ(texts[0]->color, 0x000000u);
        EXPECT_EQ(texts[1]->v, (std::vector<int> { 14, 19, 204, 43 }));
        EXPECT_EQ(texts[1]->color, 0xFFFFFFu);
        // DT_LEFT is 0, so only an exact comparison shows that no right or centre bit is set.
        EXPECT_EQ(static_cast<UINT>(texts[1]->style), DT_SINGLELINE | DT_BOTTOM | c.horizontal) << c.align;
        // On the bottom of the rectangle.
        EXPECT_EQ(texts[0]->box.top, 44 - texts[0]->width);
        // The log's `width` holds the text's height here, so bottom less height gives the top.
        EXPECT_EQ(texts[1]->box.top, 43 - texts[1]->width);
        EXPECT_EQ(texts[1]->weight, FW_BOLD);
        EXPECT_EQ(texts[1]->fill, CLR_INVALID) << "transparent";
        EXPECT_EQ(dc.GetBkMode(), OPAQUE) << "the background mode is put back";
        EXPECT_EQ(dc.GetCurrentFont().Log().lfFaceName, "System") << "the font is put back";
    }
    EXPECT_NE(ReadText("Debug.log").find("Code 11030\nCode 11031\nCode 11032\nCode 11033\n"), std::string::npos);
}

TEST_F(TextLabel, AWideTextLosesCharactersAtItsEndOnly)
{
    CRecordingDC dc;
    // The limit of 60, not the 400 wide rectangle, forces the cut.
    CTextLabel::Draw(&dc, 0, 0, 400, 20, "Autonomic Balance Diagram", 0, 0, FALSE, 0, 60, 0, nullptr, 1);
    const auto texts = dc.Log().Find("DrawText");
    ASSERT_EQ(texts.size(), 2u);
    const std::string shown = texts[1]->text;
    // An empty text would pass both the length and the prefix check below.
    EXPECT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), std::string("Autonomic Balance Diagram").size());
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string("Autonomic Balance Diagram").rfind(shown, 0), 0u) << shown;
    EXPECT_LE(texts[1]->box.right - texts[1]->box.left, 60);
    EXPECT_EQ(texts[1]->face, "MS Sans Serif");
    // A font height of 0 fills the label's height.
    EXPECT_NEAR(texts[1]->width, 20, 1);
}

} // namespace
