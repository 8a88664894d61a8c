// Sessions: the open-session rule, the lists, moves and deletions, and the save that
// writes all or nothing.
#include "DbFixture.h"

#include "database/QuestionnaireData.h"

using SessionTest = DbTest;

namespace {
// Keeps the order of the list, so a comparison checks the sorting as well as the content.
std::vector<int> Keys(const std::vector<CSessionRecord>& list)
{
    std::vector<int> keys;
    for (const CSessionRecord& s : list)
        keys.push_back(s.SessionRecID);
    return keys;
}
} // namespace

TEST_F(SessionTest, AKeptOpenSessionIsListedFirstUntilItIsClosed)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P");
    const COleDateTime start(2024, 5, 6, 7, 8, 9);
    CSessionRecord open;
    // TRUE keeps the session open. The mark for that is Date Updated, set to 1 January 1990, while
    // Date Created holds the real start.
    ASSERT_TRUE(db->AddSession(client, protocol, &open, start, TRUE, theApp.Questionnaire.get()));
    EXPECT_EQ(open.ClientRecID, client);
    EXPECT_EQ(open.ProtocolRecID, protocol);
    EXPECT_EQ(open.DateCreated.m_dt, start.m_dt);
    EXPECT_EQ(Count("Session", "\"Date Updated\" = " + std::to_string(COleDateTime(1990, 1, 1, 0, 0, 0).m_dt)), 1);

    // The later session is added before the earlier one, so an order by key would differ from the
    // expected order by date.
    const int late = NewSession(client, protocol, COleDateTime(2024, 6, 1, 10, 0, 0));
    const int early = NewSession(client, protocol, COleDateTime(2024, 4, 1, 10, 0, 0));
    // Saved complete, but its start lies in 1990: it counts as open all the same.
    const int old = NewSession(client, protocol, COleDateTime(1990, 7, 1, 10, 0, 0));
    NewSession(NewClient("Other"), protocol, COleDateTime(2024, 4, 2, 10, 0, 0));

    // The list starts with one blank record of key 0. It must still be in front afterwards,
    // because GetSessionList appends and leaves clearing to the caller. By Date Updated the rest
    // follow as January 1990 (open), July 1990 (old), April 2024 and June 2024.
    std::vector<CSessionRecord> list(1);
    EXPECT_FALSE(db->GetSessionList(client, protocol, list));
    EXPECT_EQ(Keys(list), (std::vector<int>{0, open.SessionRecID, old, early, late})) << "appended, by Date Updated";
    EXPECT_EQ(list[1].DateCreated.m_dt, start.m_dt);

    list.clear();
    db->GetOpenSessionList(client, protocol, list);
    EXPECT_EQ(Keys(list), (std::vector<int>{open.SessionRecID, old}));

    // Closing copies Date Created into Date Updated. This start lies in 2024, so the session
    // leaves the open list; one that started in 1990 would stay in it.
    ASSERT_TRUE(db->CloseSession(client, protocol, open.SessionRecID));
    list.clear();
    db->GetOpenSessionList(client, protocol, list);
    EXPECT_EQ(Keys(list), (std::vector<int>{old}));
    EXPECT_EQ(Count("Session", "SessionRecID = " + std::to_string(open.SessionRecID) +
                                   " AND \"Date Updated\" = \"Date Created\""),
              1);
    EXPECT_FALSE(db->CloseSession(client, protocol, 999));
    EXPECT_FALSE(db->CloseSession(client, protocol, 0)) << "a write names its row";
}

TEST_F(SessionTest, GetMoveAndDeleteWorkOnOneRow)
{
    const int a = NewClient("A"), b = NewClient("B");
    const int p = NewProtocol("P"), q = NewProtocol("Q");
    const int s = NewSession(a, p, COleDateTime(2024, 1, 1, 9, 0, 0));
    NewTrialRow(a, p, s, 0, -30.0f);
    const int other = NewSession(a, p, COleDateTime(2024, 1, 2, 9, 0, 0));
    // Each session gets a trial row, so that the counts below show whose row a deletion took.
    NewTrialRow(a, p, other, 0, -30.0f);

    CSessionRecord got;
    ASSERT_TRUE(db->GetSession(a, p, s, &got, theApp.Questionnaire.get()));
    EXPECT_EQ(got.SessionRecID, s);
    // For a read, session key 0 matches any session of the pair. Writes do not share this rule, as
    // CloseSession with 0 shows in the test above.
    EXPECT_TRUE(db->GetSession(a, p, 0, &got, theApp.Questionnaire.get())) << "any session of the client and protocol";
    EXPECT_FALSE(db->GetSession(b, p, 0, &got, theApp.Questionnaire.get()));

    CSessionRecord target;
    // The target supplies just the new client and protocol; the session keeps its key s.
    target.ClientRecID = b;
    target.ProtocolRecID = q;
    ASSERT_TRUE(db->MoveSession(a, p, s, &target));
    EXPECT_FALSE(db->GetSession(a, p, s, &got, theApp.Questionnaire.get()));
    EXPECT_TRUE(db->GetSession(b, q, s, &got, theApp.Questionnaire.get()));
    // The old client and protocol are part of the condition, so repeating the move finds no row.
    EXPECT_FALSE(db->MoveSession(a, p, s, &target));

    prompt.Expect("Cannot delete selected session!", Prompt::IdOk, Prompt::NoIcon);
    // The session still exists, but under b and q. Naming its former owners deletes nothing, and
    // the last argument decides whether that is shown.
    EXPECT_FALSE(db->DeleteSession(a, p, s, TRUE));
    EXPECT_FALSE(db->DeleteSession(a, p, s, FALSE)) << "silent when asked to be";
    prompt.Expect("The selected session has been deleted!");
    EXPECT_TRUE(db->DeleteSession(b, q, s, TRUE));
    EXPECT_EQ(Count("Primary Data"), 1) << "its trial rows went with it";
    EXPECT_TRUE(db->DeleteSession(a, p, other, FALSE));
    EXPECT_EQ(Count("Primary Data"), 0);
}

TEST_F(SessionTest, KeyListsCoverTheirWholeScope)
{
    const int a = NewClient("A"), b = NewClient("B");
    const int p = NewProtocol("P"), q = NewProtocol("Q");
    const int s1 = NewSession(a, p, COleDateTime(2024, 3, 1, 9, 0, 0));
    const int s2 = NewSession(b, p, COleDateTime(2024, 1, 1, 9, 0, 0));
    const int s3 = NewSession(a, q, COleDateTime(2024, 2, 1, 9, 0, 0));

    // Filled beforehand, and to different lengths, to show that the call replaces both vectors.
    // They run in parallel: clients[i] owns sessions[i], sorted by start, so January (s2) comes
    // before March (s1).
    std::vector<int> clients{9}, sessions{9, 9};
    db->GetProtocolSessions(p, clients, sessions);
    EXPECT_EQ(sessions, (std::vector<int>{s2, s1}));
    EXPECT_EQ(clients, (std::vector<int>{b, a}));
    db->GetProtocolSessions(NewProtocol("Unused"), clients, sessions);
    EXPECT_TRUE(clients.empty());
    EXPECT_TRUE(sessions.empty());

    std::vector<CSessionRecord> list;
    db->GetSessionList(a, q, list);
    std::vector<int> all{7};
    // Covers every client and protocol, in key order and not by date, and replaces what the vector
    // held.
    db->GetSessionIds(all);
    EXPECT_EQ(all, (std::vector<int>{s1, s2, s3}));
}

TEST_F(SessionTest, TheSessionRowAndItsQuestionnaireAreWrittenTogetherOrNotAtAll)
{
    const int client = NewClient("C");
    const int protocol = NewProtocol("P");
    SetQuestionnaireText(theApp.Questionnaire->Ans1, "Back pain");
    theApp.Questionnaire->InitialAnswers[0] = 4;

    CSessionRecord s;
    ASSERT_TRUE(
        db->AddSession(client, protocol, &s, COleDateTime(2024, 1, 1, 9, 0, 0), FALSE, theApp.Questionnaire.get()));
    EXPECT_EQ(Count("Session", "Ans1 = 'Back pain' AND length(PreTestData) = 392 AND length(PostTestData) = 392"), 1);

    // The questionnaire columns are refused: the new row goes too.
    Refuse("Session", "UPDATE");
    // The insert is let through and the following update refused, so the failure falls between the
    // two steps of the save. The row count of 1 and the key back at 0 show that the insert was
    // undone.
    prompt.Expect("refused by test");
    CSessionRecord failed;
    EXPECT_FALSE(db->AddSession(
        client, protocol, &failed, COleDateTime(2024, 1, 2, 9, 0, 0), FALSE, theApp.Questionnaire.get()));
    EXPECT_EQ(failed.SessionRecID, 0);
    EXPECT_EQ(Count("Session"), 1);
    EXPECT_EQ(prompt.Shown().size(), 1u);
    // The trigger would otherwise refuse the saves that follow.
    ASSERT_TRUE(db->dbDVX->Exec("DROP TRIGGER \"refuse UPDATE\""));

    // Inside a caller's transaction the save nests, and the caller's rollback undoes it.
    {
        // Leaving the block without Commit rolls back to the savepoint. The inner save has
        // succeeded and its row is counted inside the block, yet it goes with the outer savepoint.
        CSqlSavepoint outer(*db->dbDVX);
        ASSERT_TRUE(outer.Started());
        EXPECT_GT(NewSession(client, protocol, COleDateTime(2024, 1, 3, 9, 0, 0)), 0);
        EXPECT_EQ(Count("Session"), 2);
    }
    EXPECT_EQ(Count("Session"), 1);
    {
        CSqlSavepoint outer(*db->dbDVX);
        NewSession(client, protocol, COleDateTime(2024, 1, 4, 9, 0, 0));
        // With Commit the nested save stays, so the count after the block is 2.
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Count("Session"), 2);
}
