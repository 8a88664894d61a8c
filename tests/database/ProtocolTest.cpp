// Protocols with their 332-byte trial definitions.
#include "DbFixture.h"

#include "database/ProtocolSet.h"
#include "database/TrialDefinition.h"

#include <cstring>

using ProtocolTest = DbTest;

namespace {

// Builds a definition whose name and description also carry stray bytes behind their terminators.
// Those are put in last, after the setters have written the fields.
CTrialDefinition Trial(const char* name, float seconds, int32_t atStart, int32_t atEnd)
{
    CTrialDefinition t;
    t.ShowAtStart = atStart;
    t.ShowAtEnd = atEnd;
    t.DurationSec = seconds;
    SetTrialName(t, name);
    SetTrialDescription(t, std::string("About ") + name);
    // Bytes after the terminators, as older files have them.
    t.Name[70] = 'z';
    // Index 239 is the last byte of the description and of the whole record: 92 + 239 = 331.
    t.Description[239] = '\x7f';
    return t;
}

// Compares the two as written records, so the bytes behind the terminators count too.
bool SameBytes(const CTrialDefinition& a, const CTrialDefinition& b)
{
    Bytes x(TrialBlock::kSize), y(TrialBlock::kSize);
    TrialBlock::Write(a, x, 0);
    TrialBlock::Write(b, y, 0);
    return x == y;
}

} // namespace

TEST(TrialBlock, TheRecordLayoutIsByteExact)
{
    CTrialDefinition t = Trial("Rest é", 300.0f, 1, -1);
    // The record goes in at offset 4 of a block filled with 0xAA, so the offsets checked below are
    // 4 plus the field's own: the duration at 8 is read at 12, the name at 12 is read at 16.
    Bytes block(TrialBlock::kSize + 4, 0xAA);
    TrialBlock::Write(t, block, 4);
    BlockReader r(block);
    EXPECT_EQ(r.I32(4), 1);
    EXPECT_EQ(r.I32(8), -1);
    EXPECT_EQ(r.F32(12), 300.0f);
    // Seven bytes are compared: five for "Rest ", one for é and the terminator.
    EXPECT_EQ(std::memcmp(block.data() + 16, "Rest \xe9\0", 7), 0) << "Windows-1252 name at 12";
    EXPECT_EQ(block[16 + 70], 'z');
    EXPECT_EQ(std::memcmp(block.data() + 96, "About Rest \xe9", 12), 0) << "description at 92";
    EXPECT_EQ(block[4 + 331], 0x7f);
    EXPECT_EQ(block[0], 0xAA) << "nothing before the record";
    EXPECT_EQ(GetTrialName(t), "Rest é");

    // A name longer than its field keeps 79 characters and its terminator.
    SetTrialName(t, std::string(100, 'n'));
    EXPECT_EQ(GetTrialName(t), std::string(79, 'n'));
    EXPECT_EQ(t.Name[79], '\0');
}

TEST_F(ProtocolTest, AProtocolRoundTripsWithEveryByteOfItsTrials)
{
    CProtocolRecord p;
    p.Name = "Relax \"deep\" 'now'";
    p.Descriptor = "Three steps";
    p.Questionary = 1;
    // Differs from the 2 put into the record that is read back, so a stored running trial would
    // show.
    p.nCurTrial = 7;
    p.Trials = {Trial("Baseline", 300.0f, 1, 0), Trial("Breathing", 120.5f, 0, 1), Trial("Recovery", 60.0f, 1, 1)};
    ASSERT_TRUE(db->AddProtocol(&p));
    ASSERT_GT(p.ProtocolRecID, 0);
    // Three definitions of 332 bytes make 996.
    EXPECT_EQ(Count("Protocol", "length(Trial) = 996 AND Free IS NULL"), 1);

    CProtocolRecord back;
    back.nCurTrial = 2;
    ASSERT_TRUE(db->GetProtocol(p.ProtocolRecID, &back));
    EXPECT_EQ(back.ProtocolRecID, p.ProtocolRecID);
    EXPECT_EQ(back.Name, p.Name);
    EXPECT_EQ(back.Descriptor, p.Descriptor);
    EXPECT_EQ(back.Questionary, 1);
    EXPECT_EQ(back.nCurTrial, 2) << "the running trial is not the database's";
    ASSERT_EQ(back.Trials.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameBytes(back.Trials[i], p.Trials[i])) << i;

    // An update rewrites the four columns and leaves both dates.
    CSqlStatement before = Sql("SELECT \"Date Created\", \"Date Updated\" FROM Protocol");
    ASSERT_EQ(before.Step(), CSqlStatement::Row);
    const double created = before.Double(0), updated = before.Double(1);
    // Drops the statement that still stands on its row before the protocol is updated.
    before = CSqlStatement();
    // An hour passes, so an update that stamped either date would make the comparisons below fail.
    clock.AdvanceMs(3600 * 1000);
    p.Trials.pop_back();
    p.Name = "Relax";
    p.Questionary = 0;
    ASSERT_TRUE(db->UpdateProtocol(p.ProtocolRecID, &p));
    ASSERT_TRUE(db->GetProtocol(p.ProtocolRecID, &back));
    // The record still held three trials from the first read, so the reader must also shrink the
    // list.
    EXPECT_EQ(back.Trials.size(), 2u);
    EXPECT_EQ(back.Name, "Relax");
    EXPECT_EQ(back.Questionary, 0);
    CSqlStatement after = Sql("SELECT \"Date Created\", \"Date Updated\" FROM Protocol");
    ASSERT_EQ(after.Step(), CSqlStatement::Row);
    EXPECT_EQ(after.Double(0), created);
    EXPECT_EQ(after.Double(1), updated);
}

TEST_F(ProtocolTest, TheTrialColumnGivesOneDefinitionPerWhole332Bytes)
{
    const int key = NewProtocol("Short", 0);
    EXPECT_EQ(Count("Protocol", "Trial IS NOT NULL AND length(Trial) = 0"), 1) << "no trials: an empty block";
    CProtocolRecord back;
    // Four leftover trials must disappear when the stored block is empty.
    back.Trials.resize(4);
    ASSERT_TRUE(db->GetProtocol(key, &back));
    EXPECT_TRUE(back.Trials.empty());

    // 700 bytes are two records of 332 and 36 bytes left over, which give no third definition.
    Bytes blob(700, 0);
    BlockWriter(blob).PutF32(8, 30.0f);
    // The second record begins at 332 and its duration lies 8 bytes further on, at 340.
    BlockWriter(blob).PutF32(332 + 8, 45.0f);
    CProtocolSet& set = *db->pProtocolSet;
    // The block is written through the recordset because its length is no multiple of a record.
    // Requery puts the set on the row before the edit.
    ASSERT_TRUE(set.Requery(key));
    ASSERT_TRUE(set.EditRecord());
    set.Trial = blob;
    ASSERT_TRUE(set.UpdateRecord());
    ASSERT_TRUE(db->GetProtocol(key, &back));
    ASSERT_EQ(back.Trials.size(), 2u);
    EXPECT_EQ(back.Trials[1].DurationSec, 45.0f);
}

TEST_F(ProtocolTest, ListsSelectionAndSearchByName)
{
    EXPECT_FALSE(db->HasProtocols());
    EXPECT_FALSE(db->pProtocolSet->HasRecords());
    long selected = 77;
    // True does not mean that a protocol was chosen: the call also returns true when there are
    // none. With exactly one it sets the key, and with two it returns false and leaves the key
    // alone.
    EXPECT_TRUE(db->SelectSingleProtocol(selected));
    EXPECT_EQ(selected, 77) << "none: the selection stays";

    const int first = NewProtocol("Say \"cheese\"");
    EXPECT_TRUE(db->SelectSingleProtocol(selected));
    EXPECT_EQ(selected, first);
    const int second = NewProtocol("It's mine");
    selected = 0;
    EXPECT_FALSE(db->SelectSingleProtocol(selected));
    EXPECT_EQ(selected, 0);

    // The three blank items must not remain ahead of the two protocols.
    std::vector<ProtocolListItem> list(3);
    db->GetProtocolList(list);
    ASSERT_EQ(list.size(), 2u) << "emptied first";
    EXPECT_EQ(list[1].Name, "It's mine");
    EXPECT_EQ(list[1].ProtocolRecID, second);
    EXPECT_EQ(list[1].Reserved, "");

    CProtocolRecord found;
    EXPECT_TRUE(db->FindProtocolByName("Say \"cheese\"", &found));
    EXPECT_EQ(found.ProtocolRecID, first);
    EXPECT_EQ(found.Trials.size(), 1u);
    EXPECT_TRUE(db->FindProtocolByName("it's MINE", &found)) << "names compare regardless of case";
    EXPECT_EQ(found.ProtocolRecID, second);
    EXPECT_TRUE(db->pProtocolSet->FindByName("It's mine"));
    // The whole name has to match; a beginning such as "It's" finds nothing.
    EXPECT_FALSE(db->FindProtocolByName("It's", &found));
    // Quotes and SQL words in the text are looked up as a name, which no protocol has.
    EXPECT_FALSE(db->FindProtocolByName("' OR 1=1 --", &found));

    // After a query for one missing protocol the table still has rows.
    EXPECT_FALSE(db->GetProtocol(999, &found));
    EXPECT_TRUE(db->pProtocolSet->HasRecords());
    EXPECT_FALSE(db->UpdateProtocol(999, &found));
    EXPECT_FALSE(db->DeleteProtocol(999));
    // Key 0 stands for any row in the queries, so a delete must refuse it and not take the first
    // protocol it meets.
    EXPECT_FALSE(db->DeleteProtocol(0));
    EXPECT_EQ(Count("Protocol"), 2);
}

TEST_F(ProtocolTest, DeletingAProtocolRemovesTheSessionsOfEveryClientThatRanIt)
{
    const int a = NewClient("A"), b = NewClient("B");
    const int gone = NewProtocol("Gone"), stays = NewProtocol("Stays");
    // Two clients and two protocols give four sessions with one trial row each. Deleting one
    // protocol takes a session and its row from both clients, leaving two of each.
    for (int client : {a, b})
        for (int protocol : {gone, stays}) {
            const int s = NewSession(client, protocol, COleDateTime(2024, 6, 1, 10, 0, 0));
            NewTrialRow(client, protocol, s, 0, -10.0f);
        }
    EXPECT_TRUE(db->DeleteProtocol(gone));
    EXPECT_EQ(Count("Session"), 2);
    EXPECT_EQ(Count("Session", "ProtocolRecID = " + std::to_string(gone)), 0);
    EXPECT_EQ(Count("Primary Data"), 2);
    // Clients stay, even though a session of theirs went.
    EXPECT_EQ(Count("Client"), 2);
}
