#pragma once
// The application's questionnaire block kept while a job reads or writes other sessions'
// answers through it (reading a session loads its answers there, adding one stores what
// is there): the block in hand is back when the object goes.
#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"

#include <optional>

class CQuestionnaireInHand {
public:
    CQuestionnaireInHand()
    {
        if (theApp.Questionnaire)
            kept = *theApp.Questionnaire;
    }
    ~CQuestionnaireInHand()
    {
        if (theApp.Questionnaire && kept)
            *theApp.Questionnaire = *kept;
    }
    CQuestionnaireInHand(const CQuestionnaireInHand&) = delete;
    CQuestionnaireInHand& operator=(const CQuestionnaireInHand&) = delete;

    // The block holds no answers until the object goes (a session that has none).
    void Reset()
    {
        if (theApp.Questionnaire)
            theApp.Questionnaire->Reset();
    }

private:
    std::optional<QuestionnaireData> kept;
};
