#pragma once
// What a library below the windows tells the user or asks of them, from deep inside a
// long job (the start-up checks, a device's start-up, the engine's failures): the text is
// formed here, the windows show it through the teller the application installs. Without
// one, the text goes to standard error and a question is answered Yes.
#include <string>

namespace AskUser {

enum class Icon { None, Stop, Question, Exclamation, Information };

class ITeller {
public:
    virtual ~ITeller() = default;
    // A message with an OK button.
    virtual void Tell(const std::string& text, const std::string& caption, Icon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool YesNo(const std::string& text, const std::string& caption, Icon icon) = 0;
};

// Installs the teller used from now on (nullptr: none). Returns the previous one.
ITeller* SetTeller(ITeller* teller);

void Tell(const std::string& text, const std::string& caption = "", Icon icon = Icon::None);
// An error the user is told of: the stop icon.
void Error(const std::string& text, const std::string& caption = "");
bool YesNo(const std::string& text, const std::string& caption = "", Icon icon = Icon::Question);

} // namespace AskUser
