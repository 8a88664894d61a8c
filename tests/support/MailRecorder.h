#pragma once
// A recording xdg-email first on the search path (or none at all), for the tests of the
// mail step: it writes its arguments, each ended by NUL, to a log and answers the code
// it was given.
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// A search path whose first folder holds a recording xdg-email (or none), for as long as
// the object lives. The recorder writes its arguments, each ended by NUL, to `log` and
// answers ZEL_MAIL_EXIT.
class MailProgram {
public:
    MailProgram(const std::string& folder, bool present, int answer)
        : strPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        std::filesystem::create_directories(folder);
        log = folder + "/arguments";
        if (present) {
            const std::string script = folder + "/xdg-email";
            WriteText(script,
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$ZEL_MAIL_LOG\"; done\n"
                "exit \"$ZEL_MAIL_EXIT\"\n");
            chmod(script.c_str(), 0755);
        }
        // Missing: the folder alone, so that the system's xdg-email is not found either.
        setenv("PATH", present ? (folder + ":" + strPath).c_str() : folder.c_str(), 1);
        setenv("ZEL_MAIL_LOG", log.c_str(), 1);
        setenv("ZEL_MAIL_EXIT", std::to_string(answer).c_str(), 1);
    }
    ~MailProgram()
    {
        setenv("PATH", strPath.c_str(), 1);
        unsetenv("ZEL_MAIL_LOG");
        unsetenv("ZEL_MAIL_EXIT");
    }
    MailProgram(const MailProgram&) = delete;
    MailProgram& operator=(const MailProgram&) = delete;

    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> out;
        const std::string text = Files::Size(log) >= 0 ? ReadText(log) : std::string();
        size_t at = 0;
        for (size_t end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
            out.push_back(text.substr(at, end - at));
        return out;
    }

    std::string log;

private:
    std::string strPath;
};
