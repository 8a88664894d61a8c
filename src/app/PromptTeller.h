#pragma once
// The windows' teller of what the libraries below them say: message boxes
// through Prompt, with the texts, captions and icons as given.
#include "context/AskUser.h"
#include "platform/Prompt.h"

class CPromptTeller final : public AskUser::ITeller {
public:
    void Tell(const std::string& text, const std::string& caption, AskUser::Icon icon) override
    {
        Prompt::Show(text, caption, Prompt::Ok, PromptIcon(icon));
    }

    static Prompt::Icon PromptIcon(AskUser::Icon icon)
    {
        switch (icon) {
        case AskUser::Icon::Stop:
            return Prompt::Stop;
        case AskUser::Icon::Question:
            return Prompt::Question;
        case AskUser::Icon::Exclamation:
            return Prompt::Exclamation;
        case AskUser::Icon::Information:
            return Prompt::Information;
        case AskUser::Icon::None:
            break;
        }
        return Prompt::NoIcon;
    }

    // The one the program and the scripted prompts of the tests install.
    static CPromptTeller& Instance()
    {
        static CPromptTeller teller;
        return teller;
    }
};
