#pragma once
#include "exchange/AsciiImport.h"

class CECGCheck;

// The heart-rate edit screen until the view holds it: made after the objects it works
// with and destroyed before them.
void CreateEcgCheck();
void DestroyEcgCheck();

// The edit screen's operations that the ASCII import runs on an imported trial.
class CEcgCheckRecheck final : public IEcgRecheck {
public:
    explicit CEcgCheckRecheck(CECGCheck& screen)
        : check(screen)
    {
    }
    CECGDatabase& GetDatabase() override;
    void ClearRecords() override;
    void SetRecordKey(int id) override;
    void SetTrialKey(EcgInfo key) override;
    void SetTitle(const std::string& caption) override;
    void Setup(BOOL bLive) override;
    void DetectArtifacts(BOOL bRedraw) override;
    void Save(BOOL bKeep) override;
    // The acquisition window's device type, by which the screen finds beats.
    int GetDeviceType() override;
    void SetDeviceType(int type) override;

private:
    CECGCheck& check;
};
