// Trial notes in the ZEL column and the graph-settings rows of table Adjust.
#include "DbFixture.h"

#include "database/AdjSet.h"
#include "database/PrimDataSet.h"
#include "database/TrialNotes.h"

using NotesTest = DbTest;
using AdjustTest = DbTest;

// Notes are keyed by trial number: the second SetNote for trial 2 replaces the first, so three
// calls leave two notes. Trial 1 has none and reads as an empty string.
TEST(TrialNotes, OneNotePerTrial)
{
    CTrialNotes notes;
    EXPECT_TRUE(notes.Notes.empty());
    notes.SetNote(2, "first");
    notes.SetNote(0, "zero");
    notes.SetNote(2, "second");
    ASSERT_EQ(notes.Notes.size(), 2u);
    EXPECT_EQ(notes.GetNote(2), "second");
    EXPECT_EQ(notes.GetNote(1), "");
    // Even with session 0 the client key is taken over, while the two notes set above stay.
    notes.Load(3, 4, 0);
    EXPECT_EQ(notes.Notes.size(), 2u) << "session 0 keeps the list";
    EXPECT_EQ(notes.ClientRecID, 3);
    notes.Clear();
    EXPECT_TRUE(notes.Notes.empty());
}

TEST_F(NotesTest, NotesAreStoredAsTheirCharactersInTheTrialRows)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P", 3);
    const int session = NewSession(client, protocol, COleDateTime(2024, 2, 3, 4, 5, 6));
    for (int trial = 0; trial < 3; ++trial)
        NewTrialRow(client, protocol, session, trial, -120.0f);

    CTrialNotes notes(db);
    notes.Load(client, protocol, 0);
    notes.SetNote(1, "Calm breath.");
    notes.SetNote(2, "Café");
    notes.SetNote(0, "");
    // The session has rows for trials 0 to 2, so this note finds no row at Save and is missing
    // from the list loaded later.
    notes.SetNote(5, "no such trial");
    // Whatever row another reader looked at last, these rows take notes.
    theApp.ClearNewFormatRow();
    // The notes were gathered under session 0; the session they belong to is named only here.
    notes.Save(session);
    theApp.SetNewFormatRow();
    // SQLite treats a text and a blob as unequal even when their bytes agree, so the cast is
    // needed. The length of 12 shows that no terminator is stored.
    EXPECT_EQ(Count("Primary Data", "TrialNmb = 1 AND ZEL = CAST('Calm breath.' AS BLOB) AND length(ZEL) = 12"), 1);
    EXPECT_EQ(Count("Primary Data", "TrialNmb = 2 AND ZEL = x'436166e9'"), 1) << "Windows-1252 bytes";
    EXPECT_EQ(Count("Primary Data", "TrialNmb = 0 AND ZEL IS NOT NULL AND length(ZEL) = 0"), 1);

    CTrialNotes loaded(db);
    // Loading a real session replaces the list, unlike session 0, so this note must be gone
    // afterwards.
    loaded.SetNote(9, "stale");
    theApp.ClearNewFormatRow();
    loaded.Load(client, protocol, session);
    EXPECT_EQ(loaded.SessionRecID, session);
    // Trial 0 counts as well: its note is a zero-length blob, not NULL.
    ASSERT_EQ(loaded.Notes.size(), 3u);
    EXPECT_EQ(loaded.GetNote(1), "Calm breath.");
    EXPECT_EQ(loaded.GetNote(2), "Café");
    EXPECT_EQ(loaded.GetNote(9), "");
    theApp.SetNewFormatRow();
}

TEST_F(NotesTest, RowsOfTheOlderFormatKeepTheirResultsAndRefuseNotes)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P", 2);
    const int session = NewSession(client, protocol, COleDateTime(2024, 2, 3, 4, 5, 6));
    for (int trial = 0; trial < 2; ++trial) {
        // Time is positive here, where the rows that took notes above had -120.
        NewTrialRow(client, protocol, session, trial, 300.0f);
        CPrimDataSet& set = *db->pPrimDataSet;
        ASSERT_TRUE(set.EditRecord());
        // These are the bytes of the float 1.0, lowest byte first. The refused save must leave
        // them as they are.
        set.ZEL = Bytes{0, 0, 0x80, 0x3F};
        ASSERT_TRUE(set.UpdateRecord());
    }
    CTrialNotes notes(db);
    notes.Load(client, protocol, 0);
    notes.SetNote(0, "a");
    notes.SetNote(1, "b");
    // Two notes meet two rows that refuse them, so two messages are expected.
    prompt.Expect("No trial notes allowed for sessions recorded with pervious versions of this program.");
    prompt.Expect("No trial notes allowed");
    notes.Save(session);
    EXPECT_EQ(Count("Primary Data", "ZEL = x'0000803f'"), 2);

    notes.Load(client, protocol, session);
    EXPECT_TRUE(notes.Notes.empty()) << "the results of an older row are no note";
}

TEST_F(AdjustTest, GraphSettingsRowsHoldTheirBytesPerClientAndGraph)
{
    const int a = NewClient("A"), b = NewClient("B");
    AdjustBlock data{};
    // Each byte holds its own index, so a shifted or shortened copy shows up in the checks.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    for (int graph : {1, 0, 41}) {
        // Byte 0 carries the graph and byte 1 tells the clients apart (1 for a, 0xEE for b), so a
        // read from the wrong row is noticed.
        data[0] = static_cast<BYTE>(graph);
        EXPECT_TRUE(db->AddAdjust(a, graph, data));
        data[1] = 0xEE;
        EXPECT_TRUE(db->AddAdjust(b, graph, data));
        // Restores the value for client a in the next round.
        data[1] = 1;
    }
    AdjustBlock got{};
    ASSERT_TRUE(db->GetAdjust(a, 0, got));
    EXPECT_EQ(got[0], 0) << "graph 0 is a graph like the others";
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[123], 123);
    EXPECT_FALSE(db->GetAdjust(a, 2, got));

    // An update rewrites the row that GetAdjust selected, both dates now.
    clock.AdvanceMs(7200 * 1000);
    ASSERT_TRUE(db->GetAdjust(b, 41, got));
    got[5] = 0x55;
    ASSERT_TRUE(db->UpdateAdjust(b, 41, got));
    // substr counts from 1, so got[5] is the sixth byte.
    EXPECT_EQ(Count("Adjust", "ClientRecID = " + std::to_string(b) + " AND Graph = 41 AND substr(Data1, 6, 1) = x'55'"),
              1);
    // Dates count in days: 0.001 is about 86 seconds, and the clock moved two hours, so the five
    // untouched rows fall outside.
    EXPECT_EQ(Count("Adjust", "\"Date Created\" = \"Date Updated\" AND \"Date Created\" > " +
                                  std::to_string(COleDateTime::GetCurrentTime().m_dt - 0.001)),
              1);
    // Something else moved the recordset in between: still that client's and graph's row.
    ASSERT_TRUE(db->GetAdjust(a, 1, got));
    ASSERT_TRUE(db->pAdjSet->Find(b, 0));
    got[7] = 0x77;
    ASSERT_TRUE(db->UpdateAdjust(a, 1, got));
    // The count over the whole table shows that no second row was changed; the next one shows it
    // was the right row.
    EXPECT_EQ(Count("Adjust", "substr(Data1, 8, 1) = x'77'"), 1);
    EXPECT_EQ(Count("Adjust", "ClientRecID = " + std::to_string(a) + " AND Graph = 1 AND substr(Data1, 8, 1) = x'77'"),
              1);
    // An update of a missing row fails and adds none, as the final count confirms.
    EXPECT_FALSE(db->UpdateAdjust(a, 7, got));

    // A short Data1 fills only the first bytes.
    ASSERT_TRUE(db->dbDVX->Exec("UPDATE Adjust SET Data1 = x'0909' WHERE Graph = 41"));
    AdjustBlock buffer;
    buffer.fill(0xCC);
    ASSERT_TRUE(db->GetAdjust(a, 41, buffer));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(buffer[2], 0xCC);
    // Six rows were added and the short Data1 went to graph 41 of both clients, which leaves four
    // at full length.
    EXPECT_EQ(Count("Adjust", "length(Data1) = 124 AND Data2 IS NULL AND FreeMemo IS NULL"), 4);
}
