// Writes of stored rows that another instance of the program, on the same folder, removed
// or moved meanwhile: none is taken for done, and each says which row is gone.
#include "DbFixture.h"

#include "context/ZelApp.h"
#include "database/PrimDataSet.h"
#include "database/QuestionnaireData.h"
#include "database/SessionSave.h"
#include "database/TrialNotes.h"

#include <functional>

namespace {

// Adds a second writer on the fixture's own zel.mdb, so a test can change rows without the
// fixture's connection `db` taking part.
class GoneRowsTest : public DbTest {
protected:
    // Straight SQL through a connection of its own, as another instance writes.
    void Elsewhere(const std::string& sql)
    {
        CSqlDatabase other;
        // A failed ASSERT returns only from this helper, not from the test that called it: the
        // failure is recorded, but the caller still goes on to its write.
        ASSERT_TRUE(other.Open(dir.File("zel.mdb"), false)) << other.LastError();
        ASSERT_TRUE(other.Exec(sql)) << other.LastError() << " in " << sql;
    }
};

} // namespace

// Runs a table of cases. Each gets rows of its own, lets the other instance delete or move one of
// them, then tries a write with the keys from before that change. The write has to return false
// and name the missing row in `reason`.
TEST_F(GoneRowsTest, AWriteWhoseRowAnotherInstanceRemovedFailsAndSaysSo)
{
    struct Keys {
        int client, protocol, session;
    };
    struct Case {
        const char* what;
        // Takes the keys as an argument because they exist only once the loop has made the rows. A
        // std::function is needed since the lambdas below capture their SQL text and so don't
        // convert to a plain function pointer.
        std::function<std::string(const Keys&)> elsewhere; // the other instance's statement
        // The write; `reason` gets what the user is told.
        std::function<BOOL(CFFDbase&, const Keys&, std::string& reason)> write;
        // Searched for within `reason`, so the full message may say more than this.
        const char* told;
        const char* unchanged; // a count that must stay 1 afterwards (a Count() condition), or none
    };
    // Each of these three helpers appends one key to the end of the statement, so the SQL has to
    // end in "= ". With client key 3, the first case runs "DELETE FROM Client WHERE ClientRecID =
    // 3".
    const auto byClient = [](const char* sql) {
        return [sql](const Keys& k) { return sql + std::to_string(k.client); };
    };
    const auto byProtocol = [](const char* sql) {
        return [sql](const Keys& k) { return sql + std::to_string(k.protocol); };
    };
    const auto bySession = [](const char* sql) {
        return [sql](const Keys& k) { return sql + std::to_string(k.session); };
    };
    const Case cases[] = {
        { "a client's edit", byClient("DELETE FROM Client WHERE ClientRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                CClientRecord r;
                r.LastName = "Renamed";
                return db.UpdateClient(k.client, &r, &reason);
            },
            "The client is no longer in the database", nullptr },
        { "a protocol's edit", byProtocol("DELETE FROM Protocol WHERE ProtocolRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                CProtocolRecord p;
                p.Name = "Renamed";
                return db.UpdateProtocol(k.protocol, &p, &reason);
            },
            "The protocol is no longer in the database", nullptr },
        { "a protocol's removal", byProtocol("DELETE FROM Protocol WHERE ProtocolRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                return RemoveProtocolRows(db, nullptr, k.protocol, reason);
            },
            "The protocol is no longer in the database", nullptr },
        { "a session's questionnaire", bySession("DELETE FROM Session WHERE SessionRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                return db.UpdateQuestionnaire(k.client, k.protocol, k.session, theApp.Questionnaire.get(), &reason);
            },
            "The session is no longer in the database", nullptr },
        { "a session closed", bySession("DELETE FROM Session WHERE SessionRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                return db.CloseSession(k.client, k.protocol, k.session, &reason);
            },
            "The session is no longer in the database", nullptr },
        { "a session moved after it was moved elsewhere",
            bySession("UPDATE Session SET ProtocolRecID = (SELECT max(ProtocolRecID) FROM Protocol) WHERE SessionRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                // These are the keys from before the other instance's update. The session row
                // still exists, but under the other protocol, so finding it by SessionRecID alone
                // is not enough for this move to succeed.
                CSessionRecord s { k.session, k.client, k.protocol, {} };
                return MoveSessionRows(db, nullptr, s, k.client, k.protocol, reason);
            },
            "The session is no longer in the database", "ProtocolRecID = (SELECT max(ProtocolRecID) FROM Protocol)" },
        { "a session's trial notes", bySession("DELETE FROM Session WHERE SessionRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                // The removal has already run when the notes are loaded, so it is Save that has to
                // notice that the session is gone.
                CTrialNotes notes(&db);
                notes.Load(k.client, k.protocol, k.session);
                notes.SetNote(0, "A note typed after the removal");
                return notes.Save(k.session, &reason);
            },
            "The session is no longer in the database", nullptr },
        { "a session's trial notes after it was moved",
            bySession("UPDATE Session SET ProtocolRecID = (SELECT max(ProtocolRecID) FROM Protocol) WHERE SessionRecID = "),
            [](CFFDbase& db, const Keys& k, std::string& reason) {
                // The other instance's statement names only the Session table, so a trial row
                // still carrying the old keys must not be enough for Save to succeed.
                CTrialNotes notes(&db);
                notes.Load(k.client, k.protocol, k.session);
                notes.SetNote(0, "A note typed after the move");
                return notes.Save(k.session, &reason);
            },
            "The session is no longer in the database", nullptr },
    };
    // All cases share one database, and what earlier ones left stays in it, hence the new rows on
    // each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keys k {};
        k.client = NewClient("Client");
        k.protocol = NewProtocol("Protocol " + std::to_string(k.client));
        // Made after k.protocol so that max(ProtocolRecID) in the move cases picks this one, and
        // the session really changes protocol.
        NewProtocol("Other " + std::to_string(k.client));
        k.session = NewSession(k.client, k.protocol, COleDateTime(2024, 3, 4, 5, 6, 7));
        // Gives trial 0 a row, so a note that wrongly got through would show in the count of ZEL
        // values below.
        NewTrialRow(k.client, k.protocol, k.session, 0, -60.0f);
        Elsewhere(c.elsewhere(k));
        std::string reason;
        EXPECT_FALSE(c.write(*db, k, reason));
        EXPECT_NE(reason.find(c.told), std::string::npos) << reason;
        EXPECT_TRUE(prompt.Done()) << "nothing shown below the windows";
        // Counts over the whole table, so an edit that inserted a new row or hit a different one
        // would be caught too.
        EXPECT_EQ(Count("Client", "LastName = 'Renamed'"), 0);
        EXPECT_EQ(Count("Protocol", "Name = 'Renamed'"), 0);
        EXPECT_EQ(Count("Primary Data", "ZEL IS NOT NULL"), 0) << "no note written";
        if (c.unchanged) {
            // The session has to stay where the other instance put it: the refused move must not
            // pull it back to k.protocol.
            EXPECT_EQ(Count("Session", std::string("SessionRecID = ") + std::to_string(k.session) + " AND "
                          + c.unchanged),
                1);
        }
    }
}

// A note of a trial that was not recorded has no row to go into, in a session that is
// there: that is no failure.
TEST_F(GoneRowsTest, ANoteOfATrialNotRecordedIsNoFailure)
{
    const int client = NewClient("Client");
    const int protocol = NewProtocol("Protocol", 2);
    const int session = NewSession(client, protocol, COleDateTime(2024, 3, 4, 5, 6, 7));
    // Only trial 0 gets a row, while notes are set for trials 0 and 1.
    NewTrialRow(client, protocol, session, 0, -60.0f);
    CTrialNotes notes(db);
    notes.Load(client, protocol, session);
    notes.SetNote(0, "Recorded");
    notes.SetNote(1, "Not recorded");
    std::string reason;
    EXPECT_TRUE(notes.Save(session, &reason)) << reason;
    EXPECT_TRUE(reason.empty()) << reason;
    // One note is stored, that of trial 0. A count of 2 would mean that Save had made a row for
    // the trial that was never recorded.
    EXPECT_EQ(Count("Primary Data", "ZEL IS NOT NULL"), 1);
}
