#pragma once
// Helpers behind the application's start-up services, and the one progress window.
#include <memory>
#include <string>

class IProgress;
class IProgressWindow;

namespace AppServices {

// The folder of the program's run-time libraries (the breath pacer); empty means the
// program's own folder. Tests point it elsewhere.
void SetLibraryFolder(const std::string& folder);
const std::string& LibraryFolder();

// The local time zone's bias in minutes without daylight saving: UTC minus local
// standard time (300 for UTC-5).
int StandardBiasMinutes();
// The mains frequency of a time zone: 60 Hz from UTC-2 westwards, else 50 Hz.
double MainsFrequency(int biasMinutes);
// The text of device.ini with its "frq=" value set to the frequency; false when the text
// has no such line or already holds that value.
bool SetFrequencyLine(std::string& text, double frequency);

// The progress window of the application object.
IProgressWindow& ProgressWindow();
// The window of a job over the main window, for its scope (CJobScope, src/app/dialogs/
// JobScope.h): with a Cancel button for a job that may be stopped; up, modal and with the
// wait cursor for as long as the object lives, whatever is pressed meanwhile.
std::unique_ptr<IProgress> JobProgress(const std::string& title);
// The same window without Cancel, for a job that runs to its end.
std::unique_ptr<IProgress> WorkProgress(const std::string& title);

} // namespace AppServices
