#pragma once
// Hands written files to the desktop's mail program as attachments of a new message,
// through xdg-email: the program composes no text and names no recipient. When no mail
// program answers, the same message is saved as a .eml file that the user can open and
// send by hand. The program cannot tell whether a message was sent.
#include "exchange/FormatError.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

class QObject;

class CSendEmail : public CFormatError {
public:
    // Results of LoadMapi and Open.
    enum { kLoaded = 0, kNoMailProgram = 2 };

    CSendEmail() = default;
    virtual ~CSendEmail() = default;
    CSendEmail(const CSendEmail&) = delete;
    CSendEmail& operator=(const CSendEmail&) = delete;

    // Finds "xdg-email" on the search path: 0, or 2 when there is none.
    int LoadMapi();
    // 0, or 2 when LoadMapi did not answer 0; keeps the owner for the calls below.
    int Open(QObject* owner);
    // Nothing to log on to or off from: 0.
    int Logon() { return 0; }
    int Logoff() { return 0; }
    // Runs the mail program once with one "--attach" per path, each path one argument,
    // and waits for it to end. 0 when it ran and answered 0; else its answer, or -1 when
    // it could not start or did not end normally (Error() says why). `names` are what
    // the receiver sees; the mail program takes the files' own names.
    int SendDocuments(const std::vector<std::string>& paths, const std::vector<std::string>& names);
    void Close();

    // The message with the same (no) recipients, subject and text and these attachments
    // (base64, the names in RFC 2231 form), written whole into a new .eml file in the
    // working folder named after the first attachment. TRUE with its path in `emlPath`;
    // FALSE when it could not be written (Error() says why).
    BOOL SaveMessage(
        const std::vector<std::string>& paths, const std::vector<std::string>& names, std::string& emlPath);

    const std::string& Program() const { return strProgram; }

private:
    std::string strProgram;
    QObject* pOwner = nullptr;
};

// The mail step of the Put dialog: Open, Logon, SendDocuments, Logoff, Close. When the
// mail program is missing, cannot start or fails, the message is saved (SaveMessage) and
// `message` holds what to tell the user: "Send Mail Error." and the saved file's path,
// or why it could not be saved. TRUE when the mail program took the files.
BOOL MailDocuments(CSendEmail& mail, QObject* owner, const std::vector<std::string>& paths,
    const std::vector<std::string>& names, std::string& message);
