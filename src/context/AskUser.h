#pragma once
// What a library below the windows tells the user from deep inside a long job (the
// start-up checks, a device's start-up, the engine's failures): one-way messages whose
// text is formed here, shown by the windows through the teller the application installs.
// Without one, the text goes to standard error. Nothing below the windows asks: a job that
// needs an answer returns a verdict first, and the windows ask.
#include <string>

namespace AskUser {

enum class Icon { None, Stop, Question, Exclamation, Information };

class ITeller {
public:
    virtual ~ITeller() = default;
    // A message with an OK button.
    virtual void Tell(const std::string& text, const std::string& caption, Icon icon) = 0;
};

// Installs the teller used from now on (nullptr: none). Returns the previous one.
ITeller* SetTeller(ITeller* teller);

void Tell(const std::string& text, const std::string& caption = "", Icon icon = Icon::None);

} // namespace AskUser
