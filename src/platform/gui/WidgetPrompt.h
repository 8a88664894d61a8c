#pragma once
// The program's prompt handler: real message boxes, file pickers and modal dialogs.
#include "platform/Prompt.h"

class WidgetPromptHandler final : public Prompt::Handler {
public:
    int Message(const Prompt::Request& request) override;
    std::string File(const Prompt::FileRequest& request) override;
    int Dialog(const Prompt::DialogRequest& request) override;
};

class QWidget;

// The window that owns every message box and file picker: the main window once it exists,
// else none. Never the window that happens to be active, which may go away (and take a
// box on the stack with it) while the box is up.
void SetPromptOwner(QWidget* window);
QWidget* PromptOwner();

// While withdrawn, message boxes, dialogs and file pickers are not shown: each answers
// with its cancelling button (the program is being ended from outside); a box's text goes
// to standard error.
void SetPromptsWithdrawn(bool withdrawn);

// Everything a GUI process sets up once QApplication exists: the prompt handler and
// numbers with a decimal point (LC_NUMERIC "C").
void InstallGuiPlatform();
