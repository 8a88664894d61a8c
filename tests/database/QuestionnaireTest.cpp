// The questionnaire block, its fixed-width fields and its two 392-byte columns.
#include "DbFixture.h"

#include "database/Quest2Set.h"
#include "database/QuestionnaireData.h"

#include <cstring>

using QuestionnaireTest = DbTest;

TEST(QuestionnaireData, ResetFieldsAndItemTexts)
{
    QuestionnaireData q;
    // Filling the block with 'x' first makes any field that Reset leaves out visible.
    std::memset(&q, 'x', sizeof q);
    q.Reset();
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        EXPECT_EQ(q.InitialAnswers[i], -1);
        EXPECT_EQ(q.FinalAnswers[i], -1);
    }
    // Item numbers count from 1, hence the index minus 1. The value there is -1, whose bits are
    // all set, so it needs its own treatment to check no box.
    EXPECT_EQ(ConsumptionBoxes(q.InitialAnswers[kConsumptionItem - 1]), 0) << "no answer checks no box";
    // Covers everything from Ans1 to the end of the struct.
    const Bytes zeros(sizeof q - offsetof(QuestionnaireData, Ans1), 0);
    EXPECT_EQ(std::memcmp(q.Ans1, zeros.data(), zeros.size()), 0);

    // A full field has no terminator and reads back whole, never into its neighbour.
    SetQuestionnaireText(q.InitialTexts[0], std::string(20, 'a'));
    SetQuestionnaireText(q.InitialTexts[1], "next");
    EXPECT_EQ(QuestionnaireText(q.InitialTexts[0]), std::string(20, 'a'));
    SetQuestionnaireText(q.Ans1, std::string(85, 'b'));
    // Of 85 characters the field keeps 80, and the first byte of Ans2 must not have been touched
    // by the rest.
    EXPECT_EQ(QuestionnaireText(q.Ans1), std::string(80, 'b'));
    EXPECT_EQ(q.Ans2[0], '\0');
    SetQuestionnaireText(q.Ans3, "Tee für zwei");
    // The ü is one byte at index 5, after "Tee f". Reading the field turns it back into the
    // program's own text.
    EXPECT_EQ(q.Ans3[5], '\xfc') << "Windows-1252 in the block";
    EXPECT_EQ(QuestionnaireText(q.Ans3), "Tee für zwei");

    EXPECT_STREQ(QuestionnaireItems[0], "Shortness of breath");
    // Items 4 and 18 share a label, so a label alone does not identify an item; its number does.
    EXPECT_STREQ(QuestionnaireItems[3], QuestionnaireItems[17]);
    EXPECT_STREQ(QuestionnaireItems[49], "Loneliness");
    EXPECT_STREQ(QuestionnaireItems[79], "Loneliness");
    EXPECT_STREQ(QuestionnaireItems[kFavoriteFoodsItem - 1], "Favorite foods ");
    EXPECT_STREQ(QuestionnaireItems[82], "Fewer contacts with friends");
    // The sections must join without gap or overlap: each begins one past the end of the previous
    // one, starting at item 1, and the last ends at the final item.
    int next = 1;
    for (const QuestionnaireSection& s : QuestionnaireSections) {
        EXPECT_EQ(s.firstItem, next);
        next = s.lastItem + 1;
    }
    EXPECT_EQ(next, kQuestionnaireItems + 1);
    EXPECT_STREQ(QuestionnaireSections[3].resultTitle, "4. HABITS AND SUBSTANCE USE");
}

TEST(QuestionnaireData, ItemSixtyOneChecksOnlyItsFourBits)
{
    // Negative values check nothing, although the low four bits of -7 would give 9. 0x25 is 32 +
    // 5, so its high bit is dropped and 5 remains; 16 has none of the four bits.
    const struct {
        int32_t element;
        int boxes;
    } cases[] = { { -1, 0 }, { -7, 0 }, { 0, 0 }, { 5, ConsumptionFood | ConsumptionDrugs }, { 15, 15 },
        { 0x25, ConsumptionFood | ConsumptionDrugs }, { 16, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(ConsumptionBoxes(c.element), c.boxes) << c.element;
}

TEST(QuestionnaireData, PrePostTakesTheFinalSideOfThePostSession)
{
    QuestionnaireData pre, post;
    pre.Reset();
    post.Reset();
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        // Each side of each session gets its own constant, so a value in the result tells where it
        // came from.
        pre.InitialAnswers[i] = 1;
        pre.FinalAnswers[i] = 2;
        post.InitialAnswers[i] = 3;
        // The final answers of the post session vary by item, so a copy that is off by one place
        // would show.
        post.FinalAnswers[i] = i % 10;
    }
    SetQuestionnaireText(pre.Ans1, "pre problem");
    SetQuestionnaireText(post.Ans1, "post problem");
    SetQuestionnaireText(pre.Step5, "pre step");
    SetQuestionnaireText(pre.InitialTexts[2], "pre before");
    SetQuestionnaireText(pre.FinalTexts[0], "pre after");
    SetQuestionnaireText(post.InitialTexts[2], "post before");
    // This text fills its field with no terminator and must be copied whole.
    SetQuestionnaireText(post.FinalTexts[0], std::string(20, 'z'));
    const QuestionnaireData q = ComposePrePost(pre, post);
    // Field by field: where each part of the block comes from.
    const struct {
        const char* field;
        std::string got, want;
    } texts[] = {
        { "Ans1", QuestionnaireText(q.Ans1), "pre problem" },
        { "Step5", QuestionnaireText(q.Step5), "pre step" },
        { "InitialTexts[2]", QuestionnaireText(q.InitialTexts[2]), "pre before" },
        { "FinalTexts[0]", QuestionnaireText(q.FinalTexts[0]), std::string(20, 'z') },
        { "FinalTexts[1]", QuestionnaireText(q.FinalTexts[1]), "" },
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.got, t.want) << t.field;
    // The initial side comes from pre (1, not 3) and the final side from post (not the 2 that pre
    // held).
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        EXPECT_EQ(q.InitialAnswers[i], 1) << i;
        EXPECT_EQ(q.FinalAnswers[i], i % 10) << i;
    }
    // A Post session without answers gives an empty final side, whatever the Pre one held.
    QuestionnaireData none;
    none.Reset();
    // Taking the final side from an empty post session also clears "pre after", so an old result
    // cannot pass for a new one.
    const QuestionnaireData empty = ComposePrePost(pre, none);
    EXPECT_EQ(empty.FinalAnswers[0], -1);
    EXPECT_EQ(QuestionnaireText(empty.FinalTexts[0]), "");
    EXPECT_EQ(empty.InitialAnswers[0], 1);
}

TEST(QuestionnaireData, ShortTextsAreInterleavedInTheColumn)
{
    QuestionnaireData q;
    q.Reset();
    SetQuestionnaireText(q.InitialTexts[0], "ab");
    SetQuestionnaireText(q.InitialTexts[1], "cd");
    SetQuestionnaireText(q.InitialTexts[2], "ef");
    // Four different bytes show the byte order of the stored answer: lowest first.
    q.InitialAnswers[0] = 0x01020304;
    const Bytes blob = QuestionnaireSideToBlob(q, true);
    // 83 answers of 4 bytes make 332, and three short texts of 20 bytes add 60.
    ASSERT_EQ(blob.size(), 392u);
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 4), (Bytes{4, 3, 2, 1}));
    // Byte i of text t lies at 332 + 3 * i + t: the 'd' of "cd" is byte 1 of text 1 and so lies at
    // 336.
    EXPECT_EQ(Bytes(blob.begin() + 332, blob.begin() + 341), (Bytes{'a', 'c', 'e', 'b', 'd', 'f', 0, 0, 0}));

    QuestionnaireData back;
    back.Reset();
    // Both sides share one format, and the flag picks the side to fill. The initial side's block
    // goes into the final side here, and the initial answers must stay at -1.
    QuestionnaireSideFromBlob(blob, back, false);
    EXPECT_EQ(QuestionnaireText(back.FinalTexts[2]), "ef");
    EXPECT_EQ(back.FinalAnswers[0], 0x01020304);
    EXPECT_EQ(back.InitialAnswers[0], -1);
}

TEST_F(QuestionnaireTest, ABlockRoundTripsThroughItsSession)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P");
    // Refers to the application's own block, which is filled before NewSession because the session
    // is stored with it.
    QuestionnaireData& q = *theApp.Questionnaire;
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        q.InitialAnswers[i] = i % 10;
        q.FinalAnswers[i] = 9 - i % 10;
    }
    q.InitialAnswers[kConsumptionItem - 1] = ConsumptionFood | ConsumptionDrugs;
    SetQuestionnaireText(q.Ans1, "Sleep");
    SetQuestionnaireText(q.Ans2, "Two years");
    SetQuestionnaireText(q.Ans5, "SUD 7");
    SetQuestionnaireText(q.Step3, "Walk daily");
    // Answers that fill their fields come back whole.
    SetQuestionnaireText(q.Ans4, std::string(80, 'm'));
    // In Windows-1252 these two characters are the bytes C3 A9, which read as UTF-8 would be a
    // single é. The comparison below fails if the two encodings get mixed up.
    SetQuestionnaireText(q.Step1, std::string(79, 's') + "Ã©");
    SetQuestionnaireText(q.InitialTexts[0], std::string(20, 'p'));
    SetQuestionnaireText(q.FinalTexts[1], "Süßes");
    const QuestionnaireData saved = q;
    const int session = NewSession(client, protocol, COleDateTime(2024, 2, 3, 4, 5, 6));

    q.Reset();
    CSessionRecord s;
    ASSERT_TRUE(db->GetSession(client, protocol, session, &s, theApp.Questionnaire.get()));
    // Compares the whole struct with the copy taken before the reset, so fields without a check of
    // their own are covered too.
    EXPECT_EQ(std::memcmp(&q, &saved, sizeof q), 0) << "answers, texts and short texts";

    // The menu's questionnaire run stores into an existing session.
    SetQuestionnaireText(q.Step5, "Revised");
    EXPECT_TRUE(db->UpdateQuestionnaire(client, protocol, session, theApp.Questionnaire.get()));
    q.Reset();
    db->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
    EXPECT_EQ(QuestionnaireText(q.Step5), "Revised");
    // An empty answer is stored as an empty text and not as NULL.
    EXPECT_EQ(Count("Session", "Ans2 = 'Two years' AND Ans3 = '' AND Step5 = 'Revised'"), 1);

    // A missing session leaves the block as it is.
    q.Reset();
    db->LoadQuestionnaire(client, 999, protocol, theApp.Questionnaire.get());
    // The value is the one Reset put there, so the failed load wrote nothing over it.
    EXPECT_EQ(q.InitialAnswers[5], -1);
    std::string reason;
    EXPECT_FALSE(db->UpdateQuestionnaire(client, protocol, 999, theApp.Questionnaire.get(), &reason));
    EXPECT_EQ(reason, "The session is no longer in the database (it was removed or moved meanwhile).");
}

TEST_F(QuestionnaireTest, StoredColumnsAreReadWithinTheirWidths)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P");
    const int session = NewSession(client, protocol, COleDateTime(2024, 2, 3, 4, 5, 6));
    // As another program may have stored them: full-width texts, short or missing blobs.
    ASSERT_TRUE(db->dbDVX->Exec("UPDATE Session SET Ans1 = '" + std::string(80, 'a') + "', Ans2 = '" +
                                std::string(25, 'b') + "', Step1 = NULL, PreTestData = x'010203', "
                                "PostTestData = x'0700000008000000' || zeroblob(324) || x'41424300'"));
    QuestionnaireData& q = *theApp.Questionnaire;
    q.Reset();
    SetQuestionnaireText(q.Step1, "kept");
    // Marks byte 1 of the first short text, to show later how far the reader got.
    q.FinalTexts[0][1] = 'x';
    db->LoadQuestionnaire(client, session, protocol, theApp.Questionnaire.get());
    EXPECT_EQ(QuestionnaireText(q.Ans1), std::string(80, 'a')) << "a full column is read whole";
    EXPECT_EQ(QuestionnaireText(q.Ans2), std::string(20, 'b')) << "a longer one up to its field's width";
    EXPECT_EQ(q.Ans3[0], '\0') << "never into the next field";
    EXPECT_EQ(QuestionnaireText(q.Step1), "kept") << "a NULL column leaves its field";
    EXPECT_EQ(q.InitialAnswers[0], -1) << "under 4 bytes: the initial side stays";
    EXPECT_EQ(q.FinalAnswers[0], 7);
    EXPECT_EQ(q.FinalAnswers[1], 8);
    // The last answer ends exactly at byte 332. Its 0 comes from the stored zeros, as Reset had
    // left -1.
    EXPECT_EQ(q.FinalAnswers[82], 0);
    // 336 bytes reach one triplet: byte 0 of each text.
    EXPECT_EQ(q.FinalTexts[0][0], 'A');
    EXPECT_EQ(q.FinalTexts[1][0], 'B');
    EXPECT_EQ(q.FinalTexts[2][0], 'C');
    // The stored block has one more byte after "ABC", but it begins a triplet that is not
    // complete, so the mark set above survives.
    EXPECT_EQ(q.FinalTexts[0][1], 'x');
}
