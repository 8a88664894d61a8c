#pragma once
// The questionnaire columns of the Session table.
//
// PreTestData (the initial side) and PostTestData (the final side) are 392 bytes each:
// the 83 answers as little-endian int32 (bytes 0-331), then 20 triplets: for i = 0 to 19,
// byte i of the first, second and third item-62 text. Ans1 to Ans5 and Step1 to Step5
// hold the block's texts.
#include "database/ComSet.h"
#include "database/QuestionnaireData.h"

constexpr size_t kQuestionnaireBlobSize = 392;

// One side of the block as its 392-byte column.
Bytes QuestionnaireSideToBlob(const QuestionnaireData& block, bool initial);
// The parts of one side that the column reaches (nothing when it holds under 4 bytes);
// the rest of the block stays.
void QuestionnaireSideFromBlob(const Bytes& column, QuestionnaireData& block, bool initial);

class CQuest2Set : public CComSet {
public:
    explicit CQuest2Set(CSqlDatabase* database);

    // The Session rows of that client, session and protocol (0: any).
    BOOL Select(int client, int session, int protocol);
    // Stores the block into the session's row. FALSE when there is no such row or the
    // write failed (the engine's message has been shown).
    BOOL Write(int client, int session, int protocol, const QuestionnaireData& block);
    // Loads the row's columns into the block; FALSE and the block unchanged without a row.
    BOOL Read(int client, int session, int protocol, QuestionnaireData& block);

    LongField ClientRecID;
    LongField SessionRecID;
    LongField ProtocolRecID;
    BinaryField PreTestData;
    BinaryField PostTestData;
    TextField Ans1;
    TextField Ans2;
    TextField Ans3;
    TextField Ans4;
    TextField Ans5;
    TextField Step1;
    TextField Step2;
    TextField Step3;
    TextField Step4;
    TextField Step5;

protected:
    void DoFieldExchange(CFieldExchange& fx) override;
};
