// The application's small services: start-up helpers and the progress window.
#include "analysis/NormRanges.h"
#include "app/AppServices.h"

#include "acquisition/AcquisitionWnd.h"
#include "app/AppState.h"
#include "app/MainFrame.h"
#include "app/dialogs/ProgressDlg.h"
#include "context/SettingsArchive.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/ECGCheck.h"
#include "platform/EventTurns.h"
#include "platform/Files.h"
#include "platform/JobInHand.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWindow>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

namespace {

// Empty until SetLibraryFolder is called; FindPacerDll then looks in the program folder.
std::string g_libraryFolder;

constexpr const char* kDeviceIni = "device.ini";
constexpr const char* kFrequencyKey = "frq=";
constexpr const char* kBlkCfg = "blk.cfg";
constexpr uint32_t kShortTimeoutsFlag = 0x0000202F;
constexpr const char* kPacerDll = "Pacer.dll";
constexpr int64_t kEcgWarningBytes = 500000000;
constexpr DWORD kBackupReminderCount = 10;
constexpr const char* kBackupQuestion = "Would you like to make a backup copy of the ZEL database?";
constexpr const char* kTooMuchEcgText
    = "Too much ECG/PPG data collected in the database.\nUse 'Remove raw data' button "
      "in 'Edit Heart Rate Data dialog box,\nthen compress database.";

class CProgressWindow final : public IProgressWindow {
public:
    void Open(const std::string& title, int range, QWidget* waitWnd) override
    {
        // A second open while the window is up changes nothing: the first title, range and cursor
        // stay.
        if (pDialog)
            return;
        inHand.emplace("another task");
        // Remembers that an override cursor was pushed. Qt stacks them, so Close must restore
        // exactly one, and only if one was set.
        bWaitCursor = waitWnd != nullptr;
        if (bWaitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        pDialog = new CProgressDlg();
        pDialog->setWindowTitle(QString::fromStdString(title));
        pDialog->CentreOnScreen();
        pDialog->show();
        // On screen before the job starts, so that its bar repaints at each step while
        // the job keeps the event loop waiting.
        QElapsedTimer waited;
        waited.start();
        const EventTurns::Turn turn;
        // Waits at most about 250 ms, in rounds of up to 25 ms, for the window to be exposed. User
        // input is held back meanwhile. Handling events can destroy the dialog, which is why
        // pDialog is tested in each round and again below.
        while (pDialog && pDialog->windowHandle() && !pDialog->windowHandle()->isExposed() && waited.elapsed() < 250)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 25);
        if (!pDialog)
            return;
        pDialog->repaint();
        pDialog->SetRange(range);
    }
    void Step() override
    {
        if (pDialog)
            pDialog->Step();
    }
    void SetRange(int range) override
    {
        if (pDialog)
            pDialog->SetRange(range);
    }
    void SetPos(int pos) override
    {
        if (pDialog)
            pDialog->SetPos(pos);
    }
    int GetPos() const override { return pDialog ? pDialog->GetPos() : 0; }
    void SetText(const std::string& text) override
    {
        if (pDialog)
            pDialog->SetText(text);
    }
    bool Cancelled() const override { return pDialog && pDialog->Cancelled(); }
    void Close() override
    {
        inHand.reset();
        // The deletion also nulls the QPointer. After it the other methods do nothing, GetPos
        // gives 0, Cancelled gives false, and the next Open makes a new dialog.
        if (pDialog)
            delete pDialog.data();
        // Also after an open that failed once the cursor was set.
        if (bWaitCursor)
            QApplication::restoreOverrideCursor();
        bWaitCursor = false;
    }

private:
    QPointer<CProgressDlg> pDialog;
    bool bWaitCursor = false;
    std::optional<CJobInHand> inHand;
};

} // namespace

namespace AppServices {

std::unique_ptr<IProgress> JobProgress(const std::string& title)
{
    return std::make_unique<CJobProgress>(title, theApp.m_pMainWnd);
}

std::unique_ptr<IProgress> WorkProgress(const std::string& title)
{
    return std::make_unique<CJobProgress>(title, theApp.m_pMainWnd, false);
}

void SetLibraryFolder(const std::string& folder)
{
    g_libraryFolder = folder;
}
const std::string& LibraryFolder()
{
    return g_libraryFolder;
}

int StandardBiasMinutes()
{
    // tzset must come first, as it fills `timezone` with the seconds west of UTC, without daylight
    // saving. UTC-5 gives 18000 / 60 = 300, UTC+1 gives -60.
    tzset();
    return static_cast<int>(timezone / 60);
}

double MainsFrequency(int biasMinutes)
{
    // Whole hours decide: 300 minutes give 5 and so 60 Hz, while 119 minutes give 1 and -60 gives
    // -1, both 50 Hz.
    return biasMinutes / 60 >= 2 ? 60.0 : 50.0;
}

// Returns true only when the text was changed, which tells the caller whether the file needs
// writing. Text without the key is left alone.
bool SetFrequencyLine(std::string& text, double frequency)
{
    const size_t key = text.find(kFrequencyKey);
    if (key == std::string::npos)
        return false;
    const size_t start = key + std::char_traits<char>::length(kFrequencyKey);
    size_t number = start;
    while (number < text.size() && (text[number] == ' ' || text[number] == '\t'))
        ++number;
    // Takes in the whole run of digits, dots and signs, so that a longer number is replaced
    // completely and leaves no tail behind.
    size_t end = number;
    while (end < text.size()
        && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '+'
            || text[end] == '-'))
        ++end;
    // The value as read from the line's first 8 characters.
    const size_t valueEnd = std::min(end, key + 8);
    // NAN equals nothing, so a value that cannot be read is never taken for the right one and gets
    // replaced.
    double value = NAN;
    // With several blanks the number may begin beyond the first 8 characters. The smaller position
    // keeps the range from running backwards; it is then empty and the value stays NAN.
    const char* first = text.data() + std::min(number, valueEnd);
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (first < text.data() + valueEnd && *first == '+')
        ++first;
    std::from_chars(first, text.data() + valueEnd, value);
    // For 60 Hz, "frq= 50.0 x" reads as 50 and becomes "frq=60.0 x", while "frq=60" already
    // matches and keeps its spelling.
    if (value == frequency)
        return false;
    // Only the value is replaced: the rest of the line and the lines after it stay.
    text.replace(key, end - key, frequency == 60.0 ? "frq=60.0" : "frq=50.0");
    return true;
}

IProgressWindow& ProgressWindow()
{
    static CProgressWindow window;
    return window;
}

} // namespace AppServices

void CZelApp::GetNormRanges(float* lnHfLow, float* lnHfHigh, float* lnLfLow, float* lnLfHigh)
{
    ::GetNormRanges(*this, lnHfLow, lnHfHigh, lnLfLow, lnLfHigh);
}

void CZelApp::UpdateMainsFrequency()
{
    const double frequency = AppServices::MainsFrequency(AppServices::StandardBiasMinutes());
    const std::string path = Files::Find(kDeviceIni);
    Bytes data;
    // A file that is absent or cannot be read is left alone; none is created.
    if (path.empty() || !Files::Read(path, data, SIZE_MAX, nullptr, Files::Links::Refuse))
        return;
    std::string text(data.begin(), data.end());
    if (AppServices::SetFrequencyLine(text, frequency))
        Files::WriteAtomic(path, text.data(), text.size(), nullptr, Files::Access::Shared);
}

void CZelApp::ReadBlkCfg()
{
    const std::string path = Files::Find(kBlkCfg);
    Bytes data;
    if (path.empty() || !Files::Read(path, data, 4, nullptr, Files::Links::Refuse) || data.size() < 4)
        return;
    // The setting goes straight to the acquisition window, so this has to run after
    // CreateAppObjects has made it; earlier it has no effect.
    if (BlockReader(data).U32(0) == kShortTimeoutsFlag && AcqWnd)
        AcqWnd->SetShortPortTimeouts();
}

void CZelApp::FindPacerDll()
{
    const std::string& folder = AppServices::LibraryFolder();
    // Stores the bare file name, not the path. An empty string means that there is no pacer.
    strPacerDll = Files::Exists(kPacerDll, folder.empty() ? Files::ProgramFolder() : folder) ? kPacerDll : "";
}

void CZelApp::CheckDatabaseSize()
{
    if (!pView)
        return;
    // Both an absent database and a size that cannot be had end up negative, and then the size and
    // the backup count stay as they are.
    const int64_t dbSize = Database ? Files::Size(Database->GetPath()) : -1;
    if (dbSize >= 0) {
        dwDbSize = SaturateToDword(dbSize);
        // The question comes once the count has passed 10, so at 11. The count restarts whatever
        // the answer is, which puts off the next question equally after a No.
        if (nBackupCount > kBackupReminderCount) {
            nBackupCount = 0;
            if (Prompt::Show(kBackupQuestion, "", Prompt::YesNo, Prompt::Question) == Prompt::IdYes && m_pMainWnd)
                m_pMainWnd->SendCommand(ID_DATABASE_BACKUP);
        }
    }
    // The ECG database is a file of its own and is checked even if the main one could not be
    // measured. The warning needs more than 500,000,000 bytes; exactly that many gives none.
    const CECGCheck* check = AppState::EcgCheck();
    if (check && Files::Size(check->dbEcg.GetPath()) > kEcgWarningBytes)
        Prompt::Show(kTooMuchEcgText, "", Prompt::Ok);
}
