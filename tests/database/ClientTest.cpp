// Clients: every field, widths, birthdays, the searches and the cascade of a deletion.
#include "DbFixture.h"

#include "database/ClientRecord.h"
#include "database/QuestionnaireData.h"

#include <QDate>
#include <QLocale>

using ClientTest = DbTest;

namespace {

// Gives each text field a value of its own, down to two phone numbers that differ only in their
// last digits, so two columns swapped in the reading or writing show up as a mismatch. ClientRecID
// is not set here: AddClient fills it in.
CClientRecord FullClient()
{
    CClientRecord r;
    r.Birthday = COleDateTime(1961, 3, 3, 0, 0, 0);
    r.City = "Köln";
    r.ClientId = "ALIAS-1";
    r.FirstName = "Anna";
    r.HomePhone = "555-0100";
    r.LastName = "Smith";
    r.NoCnildren = "2";
    // Far longer than the 20 characters most text columns hold. It has to come back whole, so a
    // width limit on this column would fail the round trip.
    r.ParentsName = std::string(300, 'p');
    r.ReferredBy = "Dr. Who";
    r.SpouseName = "Bob";
    r.State = "NRW";
    r.Street = "Main Street 1";
    r.WorkPhone = "555-0199";
    r.Zip = "50667";
    r.Marital = 3;
    r.Sex = 1;
    return r;
}

} // namespace

TEST_F(ClientTest, EveryFieldRoundTripsAndAnUpdateKeepsTheCreationDate)
{
    CClientRecord r = FullClient();
    // AddClient both returns the new key and writes it into the record it was given; later calls
    // in this file rely on either.
    const int key = db->AddClient(0, &r);
    ASSERT_GT(key, 0);
    EXPECT_EQ(r.ClientRecID, key);

    CClientRecord back;
    ASSERT_TRUE(db->GetClient(key, &back));
    EXPECT_EQ(back.ClientRecID, key);
    EXPECT_EQ(back.Birthday.m_dt, r.Birthday.m_dt);
    EXPECT_TRUE(back.Birthday.IsValid());
    // Member pointers let one loop compare the texts of both records. A text field added to
    // CClientRecord goes unchecked until it is listed here and filled in FullClient.
    const std::string CClientRecord::*texts[] = {
        &CClientRecord::City,       &CClientRecord::ClientId,  &CClientRecord::FirstName,   &CClientRecord::HomePhone,
        &CClientRecord::LastName,   &CClientRecord::NoCnildren, &CClientRecord::ParentsName, &CClientRecord::ReferredBy,
        &CClientRecord::SpouseName, &CClientRecord::State,     &CClientRecord::Street,      &CClientRecord::WorkPhone,
        &CClientRecord::Zip};
    for (auto field : texts)
        EXPECT_EQ(back.*field, r.*field);
    EXPECT_EQ(back.Marital, 3);
    EXPECT_EQ(back.Sex, 1);
    // Looks at the raw row, past GetClient: the birthday is stored as ISO text, and DOB and
    // Settings stay NULL, not empty or zero.
    EXPECT_EQ(Count("Client", "Birthday = '1961-03-03' AND DOB IS NULL AND Settings IS NULL"), 1);
    // Both stamps are equal because the test's clock stands still until it is advanced below.
    EXPECT_EQ(Count("Client", "\"Date Created\" = \"Date Updated\""), 1);

    // One day in milliseconds, 86,400,000, which still fits an int.
    clock.AdvanceMs(86400 * 1000);
    r.LastName = "Jones";
    r.Sex = 0;
    // A negative value has to survive as it is, neither clamped nor turned into 0.
    r.Marital = -2;
    ASSERT_TRUE(db->UpdateClient(key, &r));
    ASSERT_TRUE(db->GetClient(key, &back));
    EXPECT_EQ(back.LastName, "Jones");
    EXPECT_EQ(back.Sex, 0);
    EXPECT_EQ(back.Marital, -2);
    // The date columns count in days, so the advanced clock makes a difference of 1. The range
    // leaves room for floating-point rounding. A creation date rewritten by the update would give
    // 0.
    EXPECT_EQ(Count("Client", "\"Date Updated\" - \"Date Created\" BETWEEN 0.99 AND 1.01"), 1);
}

TEST_F(ClientTest, TextsKeepTheirColumnWidthsAndTheStreetNineteenCharacters)
{
    struct Case {
        std::string in;
        std::string stored;   // in every Text 20 field but Street
        std::string street;
    };
    // Widths count characters, not bytes. An ü takes two bytes in UTF-8, so these 21 characters
    // are 42 bytes; cutting at 20 bytes would keep only 10 of them.
    std::string umlauts;
    for (int i = 0; i < 21; ++i)
        umlauts += "ü";
    // A text of exactly 20 characters fits everywhere but in Street, which loses the last one. In
    // the third row 40 bytes are 20 umlauts and 38 bytes are 19, so no character is cut in half.
    const Case table[] = {
        {std::string(20, 'x'), std::string(20, 'x'), std::string(19, 'x')},
        {std::string(25, 'y'), std::string(20, 'y'), std::string(19, 'y')},
        {umlauts, umlauts.substr(0, 40), umlauts.substr(0, 38)},
    };
    for (const Case& c : table) {
        CClientRecord r;
        r.FirstName = r.LastName = r.City = r.Zip = r.Street = c.in;
        r.ReferredBy = c.in + c.in;   // a Memo keeps everything
        const int key = db->AddClient(0, &r);
        CClientRecord back;
        ASSERT_TRUE(db->GetClient(key, &back));
        EXPECT_EQ(back.FirstName, c.stored);
        EXPECT_EQ(back.LastName, c.stored);
        EXPECT_EQ(back.City, c.stored);
        EXPECT_EQ(back.Zip, c.stored);
        EXPECT_EQ(back.Street, c.street);
        EXPECT_EQ(back.ReferredBy, c.in + c.in);
    }
}

TEST_F(ClientTest, BirthdaysAreWrittenAsIsoDatesAndReadInEitherForm)
{
    // The time of day is dropped; reading the text back gives midnight, as the next comparison of
    // m_dt needs.
    EXPECT_EQ(BirthdayToText(COleDateTime(2005, 7, 9, 15, 30, 0)), "2005-07-09");
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(BirthdayToText(invalid), "");

    EXPECT_EQ(BirthdayFromText("2005-07-09").m_dt, COleDateTime(2005, 7, 9, 0, 0, 0).m_dt);
    const QString shortDate = QLocale::system().toString(QDate(1961, 3, 3), QLocale::ShortFormat);
    const COleDateTime fromLocale = BirthdayFromText(shortDate.toStdString());
    EXPECT_TRUE(fromLocale.IsValid()) << shortDate.toStdString();
    // The year is left out of the comparison, since a locale's short format may write only two
    // digits of it, and 61 can be read as more than one century.
    EXPECT_EQ(fromLocale.GetMonth(), 3);
    EXPECT_EQ(fromLocale.GetDay(), 3);
    // The last two have the right form but name no day of the calendar. They must be refused, not
    // rolled over into a day of March or of the next year.
    for (const char* bad : {"", "someday", "2005-02-30", "2005-13-01"})
        EXPECT_FALSE(BirthdayFromText(bad).IsValid()) << bad;

    // A stored text that is no date leaves the record's date invalid.
    const int key = NewClient("NoDate");
    // No WHERE is needed: the client just added is the only row.
    ASSERT_TRUE(db->dbDVX->Exec("UPDATE Client SET Birthday = 'unknown'"));
    CClientRecord back;
    ASSERT_TRUE(db->GetClient(key, &back));
    EXPECT_FALSE(back.Birthday.IsValid());
}

TEST_F(ClientTest, AMissingClientIsReportedAndChangesNothing)
{
    CClientRecord r = FullClient();
    EXPECT_FALSE(db->GetClient(42, &r));
    // A failed read leaves the caller's record as it was.
    EXPECT_EQ(r.LastName, "Smith");
    EXPECT_EQ(theApp.nDebugCode, 180003) << "the read is traced";
    EXPECT_FALSE(db->UpdateClient(42, &r));
    EXPECT_FALSE(db->ClientExists(42));
    // The refusal is handed back for the command to show; nothing is shown here.
    std::string refusal;
    EXPECT_FALSE(db->DeleteClient(42, &refusal));
    EXPECT_EQ(refusal, "Cannot delete selected user record!");
    // A key of 0 never picks some client to change or delete.
    NewClient("Safe");
    // A client is stored by now, so a key of 0 taken as "any" or "the first" would have a row to
    // hit.
    EXPECT_FALSE(db->UpdateClient(0, &r));
    // Emptied so that the text checked below can only come from the second refusal.
    refusal.clear();
    EXPECT_FALSE(db->DeleteClient(0, &refusal));
    EXPECT_EQ(refusal, "Cannot delete selected user record!");
    // One count covers both calls: the update would have renamed the client to Smith, the deletion
    // would have removed it.
    EXPECT_EQ(Count("Client", "LastName = 'Safe'"), 1);
}

// Each search text may stand anywhere in its name field, in either letter case, and both must
// match. An empty text sets no condition.
TEST_F(ClientTest, SearchesMatchTheUsersTextLiterally)
{
    const int plain = NewClient("Miller", "Ann", "a1");
    const int quote = NewClient("O'Brien", "Sean \"Jr\"", "q\"1");
    const int percent = NewClient("100% Fit", "Max", "p%");
    const int under = NewClient("Under_Score", "Una", "u_1");
    const int upper = NewClient("MILLERSON", "ANNA", "A1");
    struct Case {
        const char* first;
        const char* last;
        std::vector<int> found;
    };
    // As wildcards, "%" and "_" would each find all five clients; taken literally they find one.
    // "r_S" is found inside "Under_Score" and "0% F" inside "100% Fit". No name holds a backslash
    // or an asterisk, so those find nothing.
    const Case cases[] = {
        {"", "", {plain, quote, percent, under, upper}},
        {"", "mill", {plain, upper}},
        {"ann", "Miller", {plain, upper}},
        {"", "'", {quote}},
        {"\"", "", {quote}},
        {"", "%", {percent}},
        {"", "_", {under}},
        {"", "r_S", {under}},
        {"", "0% F", {percent}},
        {"\\", "", {}},
        {"", "*", {}},
    };
    for (const Case& c : cases) {
        // The stale entry must be gone after each search, even one without a hit: a search
        // replaces the list.
        std::vector<IdTextItem> list{{7, "stale"}};
        EXPECT_EQ(db->FindClients(list, c.first, c.last), !c.found.empty()) << c.first << "|" << c.last;
        std::vector<int> ids;
        for (const IdTextItem& i : list)
            ids.push_back(i.id);
        // Compares the order too: hits come in the order in which the clients were added.
        EXPECT_EQ(ids, c.found) << c.first << "|" << c.last;
    }
    std::vector<IdTextItem> list;
    EXPECT_TRUE(db->FindClients(list, "Sean", "Brien"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "O'Brien, Sean \"Jr\"");

    // The whole alias, regardless of case; always listed by name.
    theApp.nListClientsBy = 1;
    EXPECT_TRUE(db->FindClientsByAlias(list, "a1"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "Miller, Ann");
    // "a" is only the beginning of two aliases, so it finds nobody, and the two earlier hits are
    // cleared from the list.
    EXPECT_FALSE(db->FindClientsByAlias(list, "a"));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(db->FindClientsByAlias(list, "q\"1"));
    EXPECT_TRUE(db->FindClientsByAlias(list, "p%"));
    EXPECT_EQ(list.size(), 1u);

    // The client list names clients by alias when asked to, unless the alias is blank.
    NewClient("Blank", "Alias", "   ");
    // Unlike the searches, GetClientList appends: the kept entry and six clients make 7, so the
    // first client stands at index 1 and the last at 6.
    std::vector<IdTextItem> all{{0, "kept"}};
    db->GetClientList(all, theApp.nListClientsBy == 1);
    ASSERT_EQ(all.size(), 7u) << "appended to what the list held";
    EXPECT_EQ(all[1].text, "a1");
    EXPECT_EQ(all[6].text, "Blank, Alias");
    // Back to listing by name, so the aliases expected below can only come from the fallback for
    // rows without names.
    theApp.nListClientsBy = 0;

    // Rows without names, as another program may leave them: by alias, or "(no name)".
    ASSERT_TRUE(db->dbDVX->Exec("INSERT INTO Client (ClientId) VALUES ('Z-1'); INSERT INTO Client (City) VALUES ('X')"));
    std::vector<IdTextItem> named;
    db->GetClientList(named, theApp.nListClientsBy == 1);
    ASSERT_EQ(named.size(), 8u);
    EXPECT_EQ(named[6].text, "Z-1");
    EXPECT_EQ(named[7].text, "(no name)");
    EXPECT_TRUE(db->FindClientsByAlias(list, "z-1"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].text, "Z-1");
}

// The client every import and transfer takes for a record that comes in: the one of the
// same alias (its letter case aside, nothing else trimmed), whatever the names; a record
// without an alias, or with one of spaces only, only the same person of the same
// birthday, never a stored client of a blank alias and other names.
TEST_F(ClientTest, AClientComingInIsTakenByItsAliasAndABlankAliasIsNone)
{
    struct Person {
        const char* alias;
        const char* last;
        const char* first;
        int year; // of the birthday, 0: none
    };
    struct Case {
        const char* what;
        Person stored;
        Person coming;
        bool taken;
    };
    // In each row the stored client comes first, then the one coming in. "s1" against "S1" is
    // taken although names and birthday differ, while "S1 " against "S1" is not, although
    // everything else agrees. With blank aliases on both sides, Stone/Ann and STONE/ann of 1950
    // are the same person, but 1950 against 1951 are two.
    const Case cases[] = {
        { "one space each, other names and birthday", { " ", "Stone", "Ann", 1950 }, { " ", "Brown", "Al", 1960 },
            false },
        { "spaces each, the same names, another birthday", { "  ", "Stone", "Ann", 1950 },
            { " ", "Stone", "Ann", 1951 }, false },
        { "spaces each, the same person", { " ", "Stone", "Ann", 1950 }, { "   ", "STONE", "ann", 1950 }, true },
        { "spaces and none, the same person", { " ", "Stone", "Ann", 0 }, { "", "Stone", "Ann", 0 }, true },
        { "none and spaces, other names", { "", "Stone", "Ann", 1950 }, { " ", "Brown", "Ann", 1950 }, false },
        { "spaces and an alias, the same person", { " ", "Stone", "Ann", 1950 }, { "S1", "Stone", "Ann", 1950 },
            false },
        { "an alias and spaces, the same person", { "S1", "Stone", "Ann", 1950 }, { " ", "Stone", "Ann", 1950 },
            false },
        { "the same alias in other case, other names", { "s1", "Stone", "Ann", 1950 }, { "S1", "Brown", "Al", 0 },
            true },
        { "an alias with a space behind it is another", { "S1 ", "Stone", "Ann", 1950 }, { "S1", "Stone", "Ann", 1950 },
            false },
        { "an alias with a space before it is another", { " S1", "Stone", "Ann", 1950 }, { "S1", "Stone", "Ann", 1950 },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table, as a Stone left over from an earlier case could
        // match the next one.
        ASSERT_TRUE(db->dbDVX->Exec("DELETE FROM Client"));
        const auto record = [](const Person& p) {
            CClientRecord r;
            r.ClientId = p.alias;
            r.LastName = p.last;
            r.FirstName = p.first;
            // Day and month are fixed, so birthdays differ by year alone. Year 0 leaves the date
            // unset, and two records without a birthday count as agreeing in it.
            if (p.year)
                r.Birthday.SetDate(p.year, 3, 3);
            return r;
        };
        // A bystander who fits none of the cases; a lookup that takes just any stored client would
        // return this one or too many.
        NewClient("Other", "Somebody", "O1");
        CClientRecord stored = record(c.stored);
        ASSERT_GT(db->AddClient(0, &stored), 0);
        std::vector<IdTextItem> found { { 9, "stale" } };
        EXPECT_EQ(db->FindSameClients(found, record(c.coming)), c.taken);
        ASSERT_EQ(found.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(found[0].id, stored.ClientRecID);
        }
    }
}

TEST_F(ClientTest, DeletingAClientRemovesItsSessionsTrialRowsAndGraphSettings)
{
    const int gone = NewClient("Gone");
    const int stays = NewClient("Stays");
    const int protocol = NewProtocol("P");
    // Both clients get the same rows: one session, two trial rows and two graph settings. The
    // tables hold 2, 4 and 4 rows before the deletion, and exactly half must remain.
    for (int client : {gone, stays}) {
        const int session = NewSession(client, protocol, COleDateTime(2024, 4, 1, 8, 0, 0));
        NewTrialRow(client, protocol, session, 0, -60.0f);
        NewTrialRow(client, protocol, session, 1, -60.0f);
        AdjustBlock data{};
        EXPECT_TRUE(db->AddAdjust(client, 0, data));
        EXPECT_TRUE(db->AddAdjust(client, 1, data));
    }
    std::string refusal;
    EXPECT_TRUE(db->DeleteClient(gone, &refusal));
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(Count("Client"), 1);
    EXPECT_EQ(Count("Session"), 1);
    EXPECT_EQ(Count("Primary Data"), 2);
    EXPECT_EQ(Count("Adjust"), 2);
    // The total alone would also fit if the wrong client's session had gone; this shows that the
    // one left is not the deleted client's.
    EXPECT_EQ(Count("Session", "ClientRecID = " + std::to_string(gone)), 0);
    // The protocol is used by both clients' sessions and belongs to neither, so the cascade must
    // stop short of it.
    EXPECT_EQ(Count("Protocol"), 1);
}
