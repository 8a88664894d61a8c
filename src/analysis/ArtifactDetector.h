#pragma once
// Artifact detection: which beat intervals of a series are artifacts, and whether a new
// beat is plausible. The application's detector also carries the settings file ZEL.ART.
#include "platform/WinTypes.h"

#include <string>
#include <vector>

// ZEL.ART: thirteen little-endian 32-bit words, 52 bytes.
struct ArtifactSettings {
    static constexpr size_t kSize = 52;

    int bEnableRejection = 0;
    int nWord1 = 1;
    int nWord2 = 1;
    int nWord3 = 18;
    int nWord4 = 3;
    float ABMAX = 1.4f;
    float ABMIN = 0.5f;
    int Alen = 10;
    int LASTEVENTS = 10;
    int LASTTIME = 30;
    int NUMEVENTS = 5;
    int PERMAX = 64;
    int PERMIN = 64;
};

class CArtifactDetector {
public:
    CArtifactDetector();
    virtual ~CArtifactDetector();

    // Words 1 to 12 of the settings; the rejection switch keeps its value.
    void SetDefaults();
    void SetFileName(const std::string& path) { strFileName = path; }
    const std::string& GetFileName() const { return strFileName; }
    // Reads the whole settings block; a missing or short file gives the defaults. The
    // program never writes the file.
    void Load();
    void Reset();

    // Flags every value (1 good, 0 artifact); TRUE when an artifact was flagged. The
    // values are not changed. With detrend the outlier test runs on the residuals of the
    // least-squares line over the index.
    BOOL Detect(const std::vector<float>& values, std::vector<BYTE>& flags, BOOL detrend);
    // |x - mean| / sd above the critical value for a series of n values.
    BOOL IsOutlier(float x, float mean, float sd, int n) const;
    static double CriticalValue(int n);

    // Detect (with detrend) over the beats' values. Only when an artifact is found are
    // the beats' flags written (1 or 0); otherwise they stay as they were.
    template <typename Beat> BOOL DetectBeats(std::vector<Beat>& beats)
    {
        if (beats.empty())
            return FALSE;
        std::vector<float> values;
        values.reserve(beats.size());
        for (const Beat& b : beats)
            values.push_back(b.value);
        std::vector<BYTE> flags;
        const BOOL found = Detect(values, flags, TRUE);
        if (found)
            for (size_t i = 0; i < beats.size(); ++i)
                beats[i].bFlag = flags[i];
        return found;
    }

    // p, x, q: the previous, tested and next value. TRUE when x was implausible and has
    // been replaced by (p + q) / 2.
    BOOL CheckInterval(float* p, float* x, float* q, BOOL inBeatsPerMinute) const;

    int nCounter = 0;
    int bEvent = 0;   // the on-line window tests it and sets it back to 0
    ArtifactSettings Settings;

private:
    std::vector<DWORD> historyWords;
    std::vector<float> historyValues;
    std::string strFileName;
};
