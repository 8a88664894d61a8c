#include "context/ZelApp.h"

#include "context/AskUser.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <unistd.h>

CZelApp theApp;

namespace {

// A log that is not written because something other than a file of its own stands at its
// name (a planted link, symbolic or hard, a FIFO): said on standard error, once per run
// and cause.
void RefusedLog(const char* name, const std::string& why)
{
    static std::set<std::string> said;
    if (said.insert(std::string(name) + ": " + why).second)
        std::fprintf(stderr, "zel: %s is not written: %s.\n", name, why.c_str());
}

// Opens a log of the working folder; -1 when it cannot be had. A missing write access is
// skipped quietly, a refused link or special file said once.
int OpenLog(const char* name, bool truncate)
{
    std::string why;
    const int fd = Files::OpenForAppend(name, truncate, &why);
    if (fd < 0) {
        const bool hardLink = errno == EMLINK;
        const Files::Kind kind = Files::KindOf(name);
        if (hardLink || kind == Files::Kind::Link || kind == Files::Kind::Fifo || kind == Files::Kind::Device
            || kind == Files::Kind::Other)
            RefusedLog(name, why);
    }
    return fd;
}

// Opens a log, appends the text and closes it again, so that the last line before a
// crash is on disk. The first call of a run recreates the file with the date line.
void AppendLog(const char* name, int& isNew, const std::string& text)
{
    if (isNew) {
        const int fd = OpenLog(name, true);
        if (fd < 0)
            return;
        const std::string date = COleDateTime::GetCurrentTime().Format("%d/%m/%Y %H:%M:%S\n");
        const ssize_t n = write(fd, date.data(), date.size());
        (void)n;
        close(fd);
        isNew = 0;
    }
    const int fd = OpenLog(name, false);
    if (fd < 0)
        return;
    const ssize_t n = write(fd, text.data(), text.size());
    (void)n;
    close(fd);
}

} // namespace

CZelApp::CZelApp()
{
    // ZelDebug.txt, with the start time as its first line.
    const int fd = OpenLog("ZelDebug.txt", true);
    fileDebug = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (fd >= 0 && !fileDebug)
        close(fd);
    if (fileDebug) {
        bDebugFileOpen = 1;
        const std::string t = COleDateTime::GetCurrentTime().Format("%H:%M:%S\n");
        std::fputs(t.c_str(), fileDebug);
        std::fflush(fileDebug);
    }
    if (Files::Exists("japan.ver"))
        nEdition = 2;
}

CZelApp::~CZelApp()
{
    if (fileDebug) {
        std::fclose(fileDebug);
        fileDebug = nullptr;
    }
}

int CZelApp::SetDebugCode(int code)
{
    nDebugCode = code & 0xFFFF;
    System::SetCrashCheckpoint(nDebugCode);
    return nDebugCode;
}

void CZelApp::DebugCode()
{
    System::SetCrashCheckpoint(nDebugCode);
    AppendLog("Debug.log", bDebugLogNew, "Code " + std::to_string(nDebugCode) + "\n");
}

void CZelApp::Checkpoint(int code)
{
    nDebugCode = code;
    DebugCode();
}

void CZelApp::DebugText()
{
    int isNew = bDebugTextNew;
    AppendLog("DebugText.log", isNew, strDebugText);
    bDebugTextNew = static_cast<BYTE>(isNew);
}

bool CZelApp::WriteDebugLine(const std::string& text)
{
    if (!bDebugFileOpen)
        return true;
    const std::string line = text + "\n";
    return fileDebug && std::fputs(line.c_str(), fileDebug) >= 0 && std::fflush(fileDebug) == 0;
}

void CZelApp::ShowFatalError()
{
    AskUser::Error("Fatal Error encountered! Code = " + std::to_string(nDebugCode), "Exception Handler");
}

void CZelApp::NoteSettingsSave(const std::string& file, bool saved, const std::string& why)
{
    std::erase_if(unsavedSettings, [&](const auto& entry) { return entry.first == file; });
    if (!saved)
        unsavedSettings.emplace_back(file, why.empty() ? std::string("it could not be written") : why);
}

std::string CZelApp::TakeUnsavedSettingsText()
{
    if (unsavedSettings.empty())
        return {};
    std::string text = unsavedSettings.size() == 1
        ? "A settings file could not be saved in the folder " + Files::WorkingFolder() + ":\n"
        : "Settings files could not be saved in the folder " + Files::WorkingFolder() + ":\n";
    for (const auto& [file, why] : unsavedSettings)
        text += "\n" + file + ": " + why;
    text += "\n\nThe changes made to these settings in this run are lost. Check that the folder can be written "
            "and that the disk has room.";
    unsavedSettings.clear();
    return text;
}

int CZelApp::GetViewMode() const
{
    return pfnGetViewMode ? pfnGetViewMode() : 0;
}

namespace {
bool Blank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}
} // namespace

std::string ClientPersonName(const CClientRecord& record)
{
    if (!Blank(record.LastName) || !Blank(record.FirstName))
        return record.LastName + ", " + record.FirstName;
    return Blank(record.ClientId) ? std::string("(no name)") : record.ClientId;
}

std::string CZelApp::ClientDisplayName(const CClientRecord& record) const
{
    if (nListClientsBy == 1 && !Blank(record.ClientId))
        return record.ClientId;
    return ClientPersonName(record);
}

int CZelApp::GetClientAge(int& day, int& month, int& year) const
{
    day = curClient.Birthday.GetDay();
    month = curClient.Birthday.GetMonth();
    year = curClient.Birthday.GetYear();
    const COleDateTime today = COleDateTime::GetCurrentTime();
    const int thisYear = today.GetYear();
    if (year <= thisYear - 100 || year >= thisYear - 5)
        return 0;
    int age = thisYear - year;
    if (month > today.GetMonth() || (month == today.GetMonth() && day > today.GetDay()))
        --age;
    return age;
}

void CZelApp::ProgressOpen(const std::string& title, int range, QWidget* waitWnd)
{
    if (pProgressWindow)
        pProgressWindow->Open(title, range, waitWnd);
}

IProgress& CZelApp::ProgressWindow()
{
    static CNoProgress nowhere;
    return pProgressWindow ? static_cast<IProgress&>(*pProgressWindow) : nowhere;
}

void CZelApp::ProgressStep()
{
    if (pProgressWindow)
        pProgressWindow->Step();
}

void CZelApp::ProgressClose()
{
    if (pProgressWindow)
        pProgressWindow->Close();
}

namespace {
IScreenPreview* PreviewOf(const CZelApp& app)
{
    const int mode = app.GetViewMode();
    return mode >= 2 && mode <= 4 ? app.pScreenPreview[mode - 2] : nullptr;
}
} // namespace

int CZelApp::ForwardHwnd(CBackingImage* preview)
{
    IScreenPreview* p = PreviewOf(*this);
    return p ? p->SetPreviewWnd(preview) : 0;
}

int CZelApp::ForwardPaint(CDC* dc)
{
    IScreenPreview* p = PreviewOf(*this);
    return p ? p->DrawPreview(dc) : 0;
}

int CZelApp::ForwardClose()
{
    IScreenPreview* p = PreviewOf(*this);
    return p ? p->EndPreview() : 0;
}
