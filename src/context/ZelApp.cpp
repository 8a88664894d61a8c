/*
 * Keeps the application object's own services: the statistics log's lifetime, the list of failed
 * settings saves, client names and age, and the forwarding to the progress and preview windows.
 * Those windows are reached through pointers and a callback that may be null, and then a call does
 * nothing or gives 0. GetViewMode decides which preview receives a forwarded call.
 */
#include "context/ZelApp.h"

#include "platform/Files.h"

CZelApp theApp;

CZelApp::CZelApp()
{
    // ZelDebug.txt, with the start time as its first line.
    Trace::OpenStatisticsLog();
    if (Files::Exists("japan.ver"))
        nEdition = 2;
}

CZelApp::~CZelApp()
{
    Trace::CloseStatisticsLog();
}

void CZelApp::NoteSettingsSave(const std::string& file, bool saved, const std::string& why)
{
    // Dropping the file's old entry first leaves at most one per file, with the latest reason; a
    // file that fails again moves to the end.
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

bool HasAlias(const CClientRecord& record)
{
    return !Blank(record.ClientId);
}

std::string ClientPersonName(const CClientRecord& record)
{
    // One of the two names is enough; the comma stays even when the other is blank.
    if (!Blank(record.LastName) || !Blank(record.FirstName))
        return record.LastName + ", " + record.FirstName;
    return HasAlias(record) ? record.ClientId : std::string("(no name)");
}

std::string ClientDisplayName(const CClientRecord& record, bool byAlias)
{
    if (byAlias && HasAlias(record))
        return record.ClientId;
    return ClientPersonName(record);
}

std::string CZelApp::ClientDisplayName(const CClientRecord& record) const
{
    // The leading :: is needed because this member hides the free function of the same name.
    return ::ClientDisplayName(record, nListClientsBy == 1);
}

int CZelApp::GetClientAge(int& day, int& month, int& year) const
{
    day = curClient.Birthday.GetDay();
    month = curClient.Birthday.GetMonth();
    year = curClient.Birthday.GetYear();
    const COleDateTime today = COleDateTime::GetCurrentTime();
    const int thisYear = today.GetYear();
    // In 2024 this lets birth years 1925 to 2018 through; day, month and year are already filled
    // in when 0 is returned.
    if (year <= thisYear - 100 || year >= thisYear - 5)
        return 0;
    int age = thisYear - year;
    // Born 15 June 2000: on 14 June 2024 the 24 drops to 23, a day later it stays 24.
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
    // Static, so the returned reference stays valid after the call.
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
    // Modes 2 to 4 use slots 0 to 2; the range test keeps the index inside the array.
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
