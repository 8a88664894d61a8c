#include "app/dialogs/JobScope.h"

#include "app/dialogs/ProgressDlg.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace {

// How often a refusal that waits looks whether the job in hand has ended, in ms.
constexpr int kLookMs = 100;

// The refusal to tell once no job is in hand and no prompt is up; while one waits, others
// are not told.
std::string g_refusal;

void TellWhenFree()
{
    if (CJobInHand::Any() || Prompt::Showing() > 0) {
        QTimer::singleShot(kLookMs, qApp, TellWhenFree);
        return;
    }
    const std::string text = std::exchange(g_refusal, {});
    if (!text.empty())
        Prompt::Show(text);
}

// The file named, or the program's main database.
std::string DatabaseNamed(const std::string& database)
{
    return !database.empty() ? database : theApp.Database ? theApp.Database->GetPath() : std::string();
}

} // namespace

JobWindowMaker JobWindow(QWidget* parent, bool withCancel)
{
    return [parent, withCancel](const std::string& title) -> std::unique_ptr<IProgress> {
        return std::make_unique<CJobProgress>(title, parent, withCancel);
    };
}

CJobScope::CJobScope(const JobNeeds& needs, const std::string& title, const JobWindowMaker& window)
{
    if (RefuseInsideJob(needs.database ? needs.database->GetPath() : std::string()))
        return;
    mark.emplace(needs.job);
    if (needs.database) {
        database.emplace(*needs.database, *mark, needs.pair);
        if (!*database) {
            strRefusal = database->Refusal();
            database.reset();
            mark.reset();
            return;
        }
    }
    if (window)
        OpenWindow(title, window);
    bTaken = true;
}

CJobScope::~CJobScope() = default;

void CJobScope::End()
{
    bTaken = false;
    window.reset();
    if (database)
        database->End();
    database.reset();
    mark.reset();
}

void CJobScope::OpenWindow(const std::string& title, const JobWindowMaker& maker)
{
    window.reset();
    window = maker(title);
}

void CJobScope::CloseWindow()
{
    window.reset();
}

bool CJobScope::RefuseInsideJob(const std::string& database)
{
    if (!CJobInHand::Any())
        return false;
    if (g_refusal.empty()) {
        g_refusal = CJobInHand::Refusal(DatabaseNamed(database));
        QTimer::singleShot(kLookMs, qApp, TellWhenFree);
    }
    return true;
}

bool CJobScope::RefusesWrite(std::string* refusal)
{
    if (!CJobInHand::Any())
        return false;
    if (refusal)
        *refusal = CJobInHand::Refusal(DatabaseNamed({}));
    return true;
}
