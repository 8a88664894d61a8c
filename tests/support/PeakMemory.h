#pragma once
// The peak memory of what runs between Reset() and PeakMB(), beyond what the process held
// before: the kernel's high-water mark of resident memory, reset through clear_refs.
#include <fstream>
#include <string>

class PeakMemory {
public:
    void Reset()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        nBefore = Read("VmRSS:");
    }
    double PeakMB() const { return static_cast<double>(Read("VmHWM:") - nBefore) / 1024.0; }
    // The same with what the process held before: the whole process's peak.
    double PeakWholeMB() const { return static_cast<double>(Read("VmHWM:")) / 1024.0; }

private:
    static long Read(const char* key)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == key) {
                long kb = 0;
                status >> kb;
                return kb;
            }
        return 0;
    }
    long nBefore = 0;
};
