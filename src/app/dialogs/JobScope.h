#pragma once
// What a long job of the windows takes once, before it touches anything, and gives back in
// the reverse order however it ends: nothing while another job is in hand (the job is
// refused, and the user told so once that one has ended); else the mark that answers
// whether a job is in hand (CJobInHand), what the job needs of the databases (its
// CDatabaseJob, taken within that mark) and last its window (modal and up until the job
// has stopped, whatever is pressed or asked of the window manager, with the wait cursor).
// The scope is the job's progress: its window's, or none while it has none.
//
// A new job: its command asks its questions first, then takes one scope (on the stack,
// around the work alone), hands the scope's database job to its library calls, ends the
// scope (End) and tells its outcome once the scope has gone.
#include "database/DatabaseJob.h"
#include "database/FFDbase.h"
#include "platform/JobInHand.h"
#include "platform/Progress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// The window of a job, titled, made once the rest of its scope has been taken.
using JobWindowMaker = std::function<std::unique_ptr<IProgress>(const std::string& title)>;
// The program's window of a job (CJobProgress) over `parent`: with its Cancel, or without
// for a job that runs to its end.
JobWindowMaker JobWindow(QWidget* parent, bool withCancel = true);

struct JobNeeds {
    // Names it in what a call refused meanwhile is told ("the compaction").
    const char* job = "";
    // The facade of the job's database part (CDatabaseJob); none: the job has none.
    CFFDbase* database = nullptr;
    // Alone for a job that replaces a file of the pair or deletes rows of it.
    CDatabaseJob::Pair pair = CDatabaseJob::Pair::Shared;
};

class CJobScope final : public IProgress {
public:
    // With the window titled `title` that `window` makes, or none yet without a maker.
    explicit CJobScope(const JobNeeds& needs, const std::string& title = {}, const JobWindowMaker& window = {});
    ~CJobScope() override;
    CJobScope(const CJobScope&) = delete;
    CJobScope& operator=(const CJobScope&) = delete;

    // Taken: the job may run.
    explicit operator bool() const { return bTaken; }
    // Not taken as the pair is not alone: why, for the job to tell as its failure. Empty
    // when another job was in hand (said once that one has ended).
    const std::string& Refusal() const { return strRefusal; }
    // The database part of a taken scope with a database, for the job's library calls
    // (CFFDbase::Compact, CDbBackup::Restore, StoreFileSessions, ...), which take no other.
    const CDatabaseJob& Database() const { return *database; }
    // The job over: its window gone, then its database part given back and what a call
    // refused meanwhile reported told (CDatabaseJob::End), then its mark. The destructor
    // gives back what End has not, telling nothing.
    void End();

    // The window from now on (a job whose first part shows none, as the export's offer).
    void OpenWindow(const std::string& title, const JobWindowMaker& window);
    // The window gone before the job ends (the export's records, before the export library
    // shows its own).
    void CloseWindow();

    void SetRange(int range) override { Shown().SetRange(range); }
    void SetPos(int pos) override { Shown().SetPos(pos); }
    int GetPos() const override { return Shown().GetPos(); }
    void Step() override { Shown().Step(); }
    void SetText(const std::string& text) override { Shown().SetText(text); }
    bool Cancelled() const override { return Shown().Cancelled(); }
    void RunApart(const std::function<void(IProgress&)>& work) override { Shown().RunApart(work); }

    // While a job is in hand, what is asked of the windows (a command, a click, another
    // job) is refused: true then, and the user is told so once no job is in hand (the first
    // such refusal, once). `database`: the file named, the program's main database when empty.
    static bool RefuseInsideJob(const std::string& database = {});
    // While a job is in hand a record dialog reads and writes nothing: true, and `refusal`
    // (when given) names the job, for the dialog to say why the record was not saved.
    static bool RefusesWrite(std::string* refusal);

private:
    IProgress& Shown() const { return window ? *window : none; }

    bool bTaken = false;
    std::string strRefusal;
    std::optional<CJobInHand> mark;
    std::optional<CDatabaseJob> database;
    std::unique_ptr<IProgress> window;
    mutable CNoProgress none;
};
