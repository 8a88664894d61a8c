#pragma once
// How the readers and writers of the file formats keep why they failed, all alike: a job
// answers FALSE (or its own code or outcome) and keeps the first failure since it began,
// a later one being most often a consequence of it. Error() is the text for the user.
//
// Header only: the export library builds the sources of this folder it takes with it.
#include <string>

class CFormatError {
public:
    // A failure is kept.
    bool HasError() const { return !strError.empty(); }
    // Why the job failed; empty while nothing has.
    const std::string& Error() const { return strError; }
    // What a job keeps when it stopped at the user's Cancel.
    static constexpr const char* kCancelledText = "Cancelled.";
    // The job stopped at the user's Cancel, and failed at nothing before.
    bool EndedAtCancel() const { return strError == kCancelledText; }

protected:
    CFormatError() = default;
    ~CFormatError() = default;
    CFormatError(const CFormatError&) = default;
    CFormatError& operator=(const CFormatError&) = default;

    // Keeps `why` unless a failure is kept already; false, the job's answer.
    bool RaiseError(const std::string& why) { return RaiseError(why, false); }
    // The same, answering `result` (a code, an outcome).
    template <typename Result> Result RaiseError(const std::string& why, Result result)
    {
        if (strError.empty())
            strError = why;
        return result;
    }
    // A job begins: nothing has failed.
    void ClearError() { strError.clear(); }

private:
    std::string strError;
};
