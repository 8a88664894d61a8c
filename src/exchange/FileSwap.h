#pragma once
// Files put in place together, so that a kill at any moment leaves all of them old or all
// of them new. Each new file is complete and on disk beside its target first; then a plan
// naming them all goes to disk, each old file is kept aside under a second name (a link)
// and the new files are renamed in; the plan goes when all are in, and the old files
// after it. A run cut off is finished from its plan at the next start, or undone when it
// was being undone.
#include <string>
#include <vector>

class CFileSwap {
public:
    // `plan`: where the plan lives while the files are put in place.
    explicit CFileSwap(std::string plan);
    ~CFileSwap();
    CFileSwap(const CFileSwap&) = delete;
    CFileSwap& operator=(const CFileSwap&) = delete;

    // `replacement`, a complete file named beside `target` in its folder
    // (WorkNames::Beside: an atomic file's temporary, a work file of the target's name),
    // goes in place of `target`; without one, `target` goes. From now on the swap owns the
    // replacement: it is renamed in or removed.
    void Add(const std::string& target, const std::string& replacement = {});
    // Every replacement in place. FALSE: `why` says what failed, and everything is as it
    // was.
    bool Put(std::string& why);
    // After Put: the old files back in place, the new ones gone.
    void Undo();
    // After Put: the swap is done for good; the old files go.
    void Finish();

    enum class Recovered {
        None,     // no plan
        Finished, // the new files are in place
        Undone,   // the old files are back
        Busy,     // a run still at work holds the plan
        Failed,   // the plan cannot be read or carried out (`why`); it stays
    };
    // Carries out the plan that a run cut off left at `plan`.
    static Recovered Recover(const std::string& plan, std::string& why);

    struct Entry {
        std::string target;
        std::string replacement; // empty: the target is removed
        std::string aside;       // where the old file is kept meanwhile
        bool hadOld = false;
        bool put = false;
    };

private:
    bool WritePlan(std::string& why);
    void MarkUndoing();
    void DropPlan();

    std::string strPlan;
    std::vector<Entry> entries;
    int planFd = -1;
    bool bPut = false;
};
