// The recordset layer: queries with "any" keys, sort orders, blobs, NULL against empty,
// writes during a walk, and refused writes.
#include "CheckFixtures.h"
#include "DbFixture.h"
#include "analysis/SessionData.h"
#include "database/ClientSet.h"
#include "database/PrimDataSet.h"
#include "database/SessionSet.h"
#include "support/SqlFaults.h"

#include <functional>
#include <sqlite3.h>

using RecordsetTest = DbTest;

// The blob helpers turn a series of floats into column bytes and back. Both directions are
// checked, along with lengths that do not fit.
TEST(Blobs, FloatAndByteBlobsKeepTheirBytes)
{
    CCheckedArray<float> series;
    for (float v : {1.0f, -2.5f, 800.0f})
        series.Add(v);
    BinaryField column;
    EXPECT_TRUE(CComSet::SetFloatBlob(series, column));
    // Each float takes four bytes, lowest first: 1.0 is 0x3F800000 and is stored as 00 00 80 3F.
    const Bytes expected = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x48, 0x44};
    EXPECT_EQ(column.Get(), expected);
    EXPECT_FALSE(column.IsNull());
    EXPECT_TRUE(column.IsDirty());

    // 13 bytes read as 3 floats; the series is emptied first.
    Bytes thirteen = expected;
    // One byte more than three floats; it is too little for a fourth and is dropped on reading.
    thirteen.push_back(0x7F);
    column = thirteen;
    CCheckedArray<float> back;
    // A leftover value that would make the count four if the reader appended to it.
    back.Add(99.0f);
    CComSet::GetFloatBlob(back, column);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[1], -2.5f);

    CComSet::SetFloatBlob(CCheckedArray<float>(), column);
    EXPECT_TRUE(column.Get().empty());
    EXPECT_FALSE(column.IsNull()) << "an empty series is an empty block, not NULL";

    // A short column fills only the first bytes of the destination.
    column = Bytes{1, 2, 3};
    BYTE buffer[6] = {9, 9, 9, 9, 9, 9};
    CComSet::GetByteBlob(buffer, column, sizeof buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{1, 2, 3, 9, 9, 9}));
    // The last argument sets the length of the column: two bytes of the six are stored, in place
    // of the three it held.
    CComSet::SetByteBlob(buffer, column, 2);
    EXPECT_EQ(column.Get(), (Bytes{1, 2}));
}

TEST_F(RecordsetTest, NullAndAnEmptyBlobStayApart)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P");
    const int session = NewSession(client, protocol, COleDateTime(2024, 1, 2, 3, 4, 5));
    const int test = NewTrialRow(client, protocol, session, 0, -60.0f);
    CPrimDataSet& set = *db->pPrimDataSet;
    ASSERT_TRUE(set.Requery(0, 0, test, 0, FALSE));
    ASSERT_TRUE(set.EditRecord());
    // GSR gets an empty blob while HRT is left alone, so one row holds both cases.
    set.GSR = Bytes();
    ASSERT_TRUE(set.UpdateRecord());

    // Queries again so that the checks see what was stored and not what the fields held before the
    // update.
    ASSERT_TRUE(set.Requery(0, 0, test, 0, FALSE));
    EXPECT_TRUE(set.HRT.IsNull());
    EXPECT_FALSE(set.GSR.IsNull());
    EXPECT_TRUE(set.GSR.Get().empty());
    EXPECT_EQ(Count("Primary Data", "GSR IS NOT NULL AND length(GSR) = 0 AND HRT IS NULL"), 1);
    EXPECT_FLOAT_EQ(set.Time, -60.0f);
}

TEST_F(RecordsetTest, QueriesTakeZeroForAnyRowAndKeepTheirSortOrders)
{
    const int a = NewClient("A");
    const int b = NewClient("B");
    const int protocol = NewProtocol("P");
    const int s1 = NewSession(a, protocol, COleDateTime(2024, 3, 1, 9, 0, 0));
    const int s2 = NewSession(b, protocol, COleDateTime(2024, 2, 1, 9, 0, 0));
    // Trials stored out of order, with starts that run the other way.
    CPrimDataSet& rows = *db->pPrimDataSet;
    for (int trial : {2, 0, 1}) {
        NewTrialRow(a, protocol, s1, trial, -30.0f);
        ASSERT_TRUE(rows.EditRecord());
        // Trial 0 starts at 12:00, trial 1 at 11:00 and trial 2 at 10:00, so the order by date is
        // 2, 1, 0, the reverse of the order by number.
        rows.DateCreated = COleDateTime(2024, 3, 1, 12 - trial, 0, 0);
        ASSERT_TRUE(rows.UpdateRecord());
    }
    NewTrialRow(b, protocol, s2, 0, -30.0f);

    std::vector<int> trials;
    // With the keys at 0 the rows of both clients come back, sorted by trial number: hence two
    // zeros, one from each client.
    ASSERT_TRUE(rows.Requery(0, 0, 0, 0, FALSE));
    do
        trials.push_back(rows.TrialNmb);
    while (rows.MoveNextRecord());
    EXPECT_EQ(trials, (std::vector<int>{0, 0, 1, 2}));

    trials.clear();
    ASSERT_TRUE(rows.Requery(a, s1, 0, 0, TRUE));
    do
        trials.push_back(rows.TrialNmb);
    while (rows.MoveNextRecord());
    EXPECT_EQ(trials, (std::vector<int>{2, 1, 0})) << "by Date Created";
    EXPECT_TRUE(rows.IsEOF());

    // The trial-row filters keep the sort of the last query.
    trials.clear();
    // FindSessionRows is given no sort argument; it returns the date order that the Requery with
    // TRUE left behind. Code that relies on the order has to set it with a Requery first.
    ASSERT_TRUE(rows.FindSessionRows(a, protocol, s1));
    do
        trials.push_back(rows.TrialNmb);
    while (rows.MoveNextRecord());
    EXPECT_EQ(trials, (std::vector<int>{2, 1, 0}));

    // Session s1 belongs to client a, so together with client b nothing matches. An empty result
    // is at its beginning and its end at once.
    EXPECT_FALSE(rows.Requery(b, s1, 0, 0, FALSE));
    EXPECT_TRUE(rows.IsBOF());
    EXPECT_TRUE(rows.IsEOF());

    CSessionSet& sessions = *db->pSessionSet;
    ASSERT_TRUE(sessions.Requery(0, protocol, 0));
    // s2 was added second but is dated a month earlier, so the order of the keys would give s1
    // here.
    EXPECT_EQ(sessions.SessionRecID.Get(), s2) << "earliest Date Updated first";
    EXPECT_TRUE(db->pClientSet->FindByClientRecID(0));
    EXPECT_FALSE(db->pClientSet->FindByClientRecID(99)) << "no message for a missing key";
}

TEST_F(RecordsetTest, AWalkThatDeletesAndEditsStillVisitsEveryRowOnce)
{
    for (int i = 0; i < 6; ++i)
        NewClient("Client" + std::to_string(i));
    CCSet& set = *db->pClientSet;
    ASSERT_TRUE(set.FindByClientRecID(0));
    std::vector<std::string> seen;
    do {
        seen.push_back(set.LastName);
        // Of the six rows the second, fourth and sixth are deleted and the others edited. A delete
        // that moved the walk on by itself would skip a row, and a rewritten row that came up
        // again would raise the count above six.
        if (seen.size() % 2 == 0) {
            ASSERT_TRUE(set.DeleteRecord());
        } else {
            ASSERT_TRUE(set.EditRecord());
            set.City = "Edited";
            ASSERT_TRUE(set.UpdateRecord());
        }
    } while (set.MoveNextRecord());
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(Count("Client"), 3);
    EXPECT_EQ(Count("Client", "City = 'Edited'"), 3);
}

TEST_F(RecordsetTest, AWalkThatFailsOnItsNextRowSaysSoWhenItGetsThere)
{
    for (int i = 0; i < 3; ++i)
        NewClient("Client" + std::to_string(i));
    SqlFaults faults;
    // The 2 makes the fault hit the second step of the query: the first row is read normally and
    // the next one fails.
    faults.FailStep("FROM \"Client\" ORDER BY", SQLITE_IOERR, 2);
    CCSet& set = *db->pClientSet;
    ASSERT_TRUE(set.FindByClientRecID(0));
    EXPECT_EQ(set.LastName.Get(), "Client0");
    EXPECT_TRUE(prompt.Shown().empty()) << "the first row is there";
    // The message is expected from here on, after the check that opening the query showed none.
    prompt.Expect("disk I/O error");
    EXPECT_FALSE(set.MoveNextRecord());
    // The failed move leaves the set at its end, just as a finished walk would. The message is
    // what tells the two apart.
    EXPECT_TRUE(set.IsEOF());
    EXPECT_EQ(prompt.Shown().size(), 1u);
}

TEST_F(RecordsetTest, AfterEveryReadAnotherConnectionCanWriteTheFile)
{
    const int client = NewClient("Adams"), other = NewClient("Baker");
    const int protocol = NewProtocol("P", 2);
    // Three sessions with two trials each, so that reads by client alone have more rows to come
    // when they stop.
    for (int day = 1; day <= 3; ++day) {
        const int session = NewSession(client, protocol, COleDateTime(2024, 5, day, 10, 0, 0));
        NewTrialRow(client, protocol, session, 0, -120.0f);
        NewTrialRow(client, protocol, session, 1, -120.0f);
    }
    AdjustBlock block{};
    ASSERT_TRUE(db->AddAdjust(client, 0, block));
    // Reads that stop at the first of several rows, or find one, as the windows make them.
    struct Case {
        const char* what;
        std::function<void()> read;
    };
    CClientRecord c;
    CProtocolRecord p;
    CSessionRecord s;
    std::vector<IdTextItem> clients;
    CSessionData model;
    TrialRowState rows;
    const Case cases[] = {
        { "a client", [&] { db->GetClient(client, &c); } },
        { "the client list", [&] { db->GetClientList(clients, theApp.nListClientsBy == 1); } },
        { "a protocol", [&] { db->GetProtocol(protocol, &p); } },
        { "any session of the client", [&] { db->GetSession(client, protocol, 0, &s, theApp.Questionnaire.get()); } },
        { "a session's trial count", [&] { db->GetTrialCount(client, 1); } },
        { "a session's trial rows", [&] { db->LoadSession(client, 2, model, rows, RowLoad::Append, FALSE); } },
        { "graph settings", [&] { db->GetAdjust(client, 0, block); } },
        { "whether any client is there", [&] { db->ClientExists(0); } },
        { "whether any protocol is there", [&] { db->HasProtocols(); } },
        { "the first client of all", [&] { db->GetClient(0, &c); } },
    };
    CSqlDatabase second;
    // Stands for another program that has the same file open.
    ASSERT_TRUE(second.Open(db->GetPath(), false));
    // With no waiting time a lock still held by the first connection fails the write at once,
    // where a timeout could hide it.
    sqlite3_busy_timeout(second.Handle(), 0);
    int written = 0;
    // A read that leaves its statement unfinished keeps a lock on the file and would block the
    // write that follows. Writing after each case shows which read is at fault, and k.what names
    // it.
    for (const Case& k : cases) {
        k.read();
        // The text changes from round to round, so the last check can tell the latest write from
        // an earlier one.
        EXPECT_TRUE(second.Exec("UPDATE Client SET City = 'Written " + std::to_string(++written)
            + "' WHERE ClientRecID = " + std::to_string(other)))
            << k.what << ": " << second.LastError();
    }
    CClientRecord back;
    // Goes through the first connection again, which must show the tenth and last write.
    ASSERT_TRUE(db->GetClient(other, &back));
    EXPECT_EQ(back.City, "Written " + std::to_string(written)) << "the program reads what the other wrote";
}

TEST_F(RecordsetTest, ARefusedWriteShowsTheEngineMessageOnceAndLeavesNoKey)
{
    const int kept = NewClient("Kept");
    // From here on an insert into Client fails in the engine.
    Refuse("Client", "INSERT");
    prompt.Expect("refused by test");
    CClientRecord r;
    r.LastName = "Refused";
    // A refused insert returns 0 and leaves the record's key at 0, so a caller cannot go on with a
    // key that has no row.
    EXPECT_EQ(db->AddClient(0, &r), 0);
    EXPECT_EQ(r.ClientRecID, 0);
    EXPECT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(db->pClientSet->GetLastModifiedKey(), kept) << "the last modified row is still the earlier one";

    Refuse("Client", "UPDATE");
    prompt.Expect("refused by test");
    r.LastName = "Changed";
    EXPECT_FALSE(db->UpdateClient(kept, &r));
    CClientRecord back;
    // Reads the row again: the refused change must not have reached it.
    ASSERT_TRUE(db->GetClient(kept, &back));
    EXPECT_EQ(back.LastName, "Kept");

    // Update without Edit or AddNew is refused too.
    prompt.Expect("without AddNew or Edit");
    EXPECT_FALSE(db->pClientSet->UpdateRecord());
}

// A column whose value its 32-bit field cannot hold (left so by another program) is never
// read cut, as if it named another row: the read fails and says which row and column.
TEST_F(RecordsetTest, AValueItsFieldCannotHoldFailsTheReadAndNamesNoOtherRow)
{
    const int a = NewClient("A"), b = NewClient("B");
    const int protocol = NewProtocol("Rest");
    const int first = NewSession(a, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
    const int second = NewSession(b, protocol, COleDateTime(2024, 5, 2, 9, 0, 0));
    // Adding 4294967296, which is 2 to the power of 32, leaves the low 32 bits equal to a. Cut to
    // 32 bits the session would seem to belong to client a.
    ASSERT_TRUE(Sql("UPDATE \"Session\" SET \"ClientRecID\" = 4294967296 + " + std::to_string(a)
        + " WHERE \"SessionRecID\" = " + std::to_string(second))
                    .Run());
    const std::string said = "The row " + std::to_string(second) + " of the table Session holds "
        + std::to_string(4294967296LL + a) + " in its column ClientRecID, which does not fit this program's 32-bit numbers.";
    // Read by its key, and reached on a walk.
    prompt.Expect(said);
    CSessionRecord r;
    // Looks up the session by its own key, which is intact; the value that does not fit is in
    // another column of that row.
    EXPECT_FALSE(db->GetSession(0, 0, second, &r, nullptr));
    EXPECT_NE(r.ClientRecID, a);
    CSessionSet& set = *db->pSessionSet;
    // The good session is a day older and so comes first. The walk starts well and meets the bad
    // row on its first move.
    ASSERT_TRUE(set.Requery(0, protocol, 0));
    EXPECT_EQ(set.SessionRecID.Get(), first);
    // The message has to be expected a second time, because the walk reports the row again.
    prompt.Expect(said);
    EXPECT_FALSE(set.MoveNextRecord());
    EXPECT_TRUE(set.IsEOF());
    EXPECT_TRUE(prompt.Done());
}

// The lists read straight from a table take no row whose key or reference another program
// left beyond the program's 32-bit numbers, or not a whole number, for another's: a trial
// row of session 1 + 2^32, 1.5 or '1x' is counted to no session (session 1 keeps its
// count), a client of key 1 + 2^32 is not listed as client 1.
TEST_F(RecordsetTest, ListsReadStraightFromATableTakeNoRowBeyondTheProgramsNumbersForAnothers)
{
    const int client = NewClient("Real", "Anna");
    // The SQL below writes 1 as the client and session key, so both keys must really be 1.
    ASSERT_EQ(client, 1);
    const int protocol = NewProtocol("Rest");
    const int session = NewSession(client, protocol, COleDateTime(2024, 5, 1, 9, 0, 0));
    ASSERT_EQ(session, 1);
    NewTrialRow(client, protocol, session, 0, -1.0f);
    // 4294967297 is 1 + 2 to the power of 32. Cut to 32 bits, rounded down or read up to the first
    // letter, these values would all become 1 and raise the count of session 1 from one to five.
    ASSERT_TRUE(Sql("INSERT INTO \"Primary Data\" (\"ClientRecID\", \"SessionRecID\", \"ProtocolRecID\", "
                    "\"TrialNmb\", \"Time\") VALUES (1, 4294967297, 1, 1, -1), (1, 4294967297, 1, 2, -1), "
                    "(1, 1.5, 1, 3, -1), (1, '1x', 1, 4, -1)")
                    .Run());
    ASSERT_TRUE(Sql("INSERT INTO \"Client\" (\"ClientRecID\", \"LastName\") VALUES (4294967297, 'Foreign')").Run());

    std::unordered_map<int, int> counts;
    db->GetTrialCounts(client, counts);
    // The map has a single entry; the four other rows do not appear under another key either.
    EXPECT_EQ(counts, (std::unordered_map<int, int> { { session, 1 } }));
    std::vector<IdTextItem> list;
    db->GetClientList(list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, client);
    EXPECT_EQ(list[0].text.find("Foreign"), std::string::npos) << list[0].text;
    // One row of the program's own and the four foreign ones: leaving them out of the list must
    // not delete them.
    EXPECT_EQ(Count("Primary Data"), 5) << "nothing removed";

    // Read through a recordset: the row is refused, as one beyond the program's numbers.
    const int other = NewSession(client, protocol, COleDateTime(2024, 5, 2, 9, 0, 0));
    ASSERT_TRUE(
        Sql("UPDATE \"Session\" SET \"ProtocolRecID\" = 1.5 WHERE \"SessionRecID\" = " + std::to_string(other)).Run());
    prompt.Expect("The row " + std::to_string(other)
        + " of the table Session holds 1.5 in its column ProtocolRecID, which does not fit this program's 32-bit "
          "numbers.");
    CSessionRecord r;
    // The session's key is good, but its protocol key of 1.5 refuses the whole row, so it is not
    // cut to a whole number and taken for a protocol.
    EXPECT_FALSE(db->GetSession(0, 0, other, &r, nullptr));
    EXPECT_NE(r.ProtocolRecID, protocol);
    EXPECT_TRUE(prompt.Done());
}

// A row is added only under a key the program's 32-bit fields hold: with the sequence at
// their end, or a key moved there by another program just before the insert, nothing is
// added (a row the engine added is taken away again) and the refusal says why.
TEST_F(RecordsetTest, ARowIsAddedOnlyUnderAKeyThatFitsTheProgramsKeys)
{
    const int kept = NewClient("Kept");
    // Lists keys and names as stored in the file, so a row left behind by a refused insert would
    // show up.
    const auto clients = [this] {
        return CheckFixtures::Query(
            db->GetPath(), "SELECT group_concat(\"ClientRecID\" || ' ' || \"LastName\") FROM \"Client\"");
    };
    CClientRecord r;
    r.LastName = "New";
    // sqlite_sequence holds the highest key given out so far. At 2147483647, the largest signed
    // 32-bit number, the next key would no longer fit.
    ASSERT_TRUE(Sql("UPDATE sqlite_sequence SET \"seq\" = 2147483647 WHERE \"name\" = 'Client'").Run());
    prompt.Expect("No row can be added to the table Client: its keys have reached 2147483647, and this program's "
                  "keys go up to 2147483647.");
    EXPECT_EQ(db->AddClient(0, &r), 0);
    EXPECT_EQ(clients(), std::to_string(kept) + " Kept");
    // The refusal has not moved the sequence on.
    EXPECT_EQ(CheckFixtures::Query(db->GetPath(), "SELECT \"seq\" FROM sqlite_sequence WHERE \"name\" = 'Client'"),
        "2147483647");

    // Puts the sequence back to the last real key. Otherwise the next insert would be refused for
    // the same reason as before and the second case would not be reached.
    ASSERT_TRUE(
        Sql("UPDATE sqlite_sequence SET \"seq\" = " + std::to_string(kept) + " WHERE \"name\" = 'Client'").Run());
    // The trigger fires during the insert and moves the existing row to a key of 2 to the power of
    // 32. The sequence still looks fine beforehand, so the key can be found too large only once
    // the engine has added the row.
    ASSERT_TRUE(
        db->dbDVX->Exec("CREATE TEMP TRIGGER \"moves a key\" BEFORE INSERT ON \"Client\" BEGIN UPDATE \"Client\" "
                        "SET \"ClientRecID\" = 4294967296 WHERE \"ClientRecID\" = "
            + std::to_string(kept) + "; END"));
    prompt.Expect("No row can be added to the table Client: its keys have reached 4294967296");
    EXPECT_EQ(db->AddClient(0, &r), 0);
    // The existing row keeps the key the trigger gave it; just the new row is taken back.
    EXPECT_EQ(clients(), "4294967296 Kept") << "the row the engine added went again";
    EXPECT_TRUE(prompt.Done());
}
