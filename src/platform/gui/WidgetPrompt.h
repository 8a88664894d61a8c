#pragma once
// The program's prompt handler: real message boxes, file pickers and modal dialogs.
#include "platform/Prompt.h"

class WidgetPromptHandler final : public Prompt::Handler {
public:
    int Message(const Prompt::Request& request) override;
    std::string File(const Prompt::FileRequest& request) override;
    int Dialog(const Prompt::DialogRequest& request) override;
};

// While withdrawn, message boxes are not shown: each answers with its cancelling button
// (the program is being ended from outside).
void SetPromptsWithdrawn(bool withdrawn);

// Everything a GUI process sets up once QApplication exists: the prompt handler and
// numbers with a decimal point (LC_NUMERIC "C").
void InstallGuiPlatform();
