/*
 * Turns the stored records of one imported file into printed pages and result rows. The printer is
 * chosen first, then each record is read into local copies, made the application's selection and
 * loaded as the session in hand before its page object is built. The page works through that
 * shared state and one row list, so the order of these steps matters. A small job class hands out
 * a drawing context per page, and a null context sends the record down the path that only adds its
 * row.
 */
#include "app/BatchResults.h"

#include "app/ZelView.h"
#include "app/dialogs/ComplexImportDlg.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "display/SessionInHand.h"
#include "platform/Prompt.h"
#include "platform/gui/Dc.h"
#include "reports/ReportRows.h"
#include "reports/WndPrintResult.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

namespace {

// The print dialog of one file's job: pages 1 to 1. The import's wait cursor gives way
// while it is up.
bool ChoosePrinter(QPrinter& printer, QWidget* parent)
{
    printer.setFromTo(1, 1);
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, 1);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer
        = Prompt::Dialog(IDD_PRINT, &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? 1 : 0; });
    QApplication::restoreOverrideCursor();
    return answer == 1;
}

// The job starts at its first page, so a file without a record prints nothing.
class CResultJob {
public:
    // A null printer leaves dc empty, so StartPage gives null for each record and no job begins.
    explicit CResultJob(QPrinter* printer)
    {
        if (printer)
            dc = std::make_unique<CPrinterDC>(*printer);
    }
    ~CResultJob() { EndDoc(); }
    CResultJob(const CResultJob&) = delete;
    CResultJob& operator=(const CResultJob&) = delete;

    // The page's drawing context once a page has started; null while nothing prints.
    CDC* StartPage()
    {
        // A failure is remembered for the rest of the file: if page 2 of 3 is refused, records 2
        // and 3 both get null here, and the message appears once.
        if (!dc || failed)
            return nullptr;
        if (!started) {
            if (dc->StartDoc("test") < 0) {
                failed = true;
                Prompt::Show("The printer could not be started.", "", Prompt::Ok, Prompt::Stop);
                return nullptr;
            }
            started = true;
        }
        if (dc->StartPage() < 0) {
            failed = true;
            Prompt::Show("The printer did not take the next page: printing stopped.", "", Prompt::Ok, Prompt::Stop);
            return nullptr;
        }
        return dc.get();
    }
    // Call this only after StartPage has returned a context, since dc is used unchecked.
    void EndPage() { dc->EndPage(); }
    void EndDoc()
    {
        // Clearing started makes a second call do nothing, so the explicit call and the
        // destructor's can both run. A job whose later page failed is still ended.
        if (started)
            dc->EndDoc();
        started = false;
    }

private:
    std::unique_ptr<CPrinterDC> dc;
    bool started = false;
    bool failed = false;
};

// The client, the chosen protocol and the session of a record, all three or none.
bool ReadRecord(CFFDbase& db, const ImportRecordItem& item, CClientRecord& client, CProtocolRecord& protocol,
    CSessionRecord& session)
{
    // A key of 0 would name any row.
    if (item.ClientRecID <= 0 || item.ProtocolRecID <= 0 || item.SessionRecID <= 0)
        return false;
    // The reads stop at the first failure, so the questionnaire object is handed over only once
    // client and protocol have been read.
    return db.GetClient(item.ClientRecID, &client) && db.GetProtocol(item.ProtocolRecID, &protocol)
        && db.GetSession(item.ClientRecID, item.ProtocolRecID, item.SessionRecID, &session, theApp.Questionnaire.get());
}

} // namespace

void RunBatchResults(CComplexImportDlg& dialog, const std::vector<ImportRecordItem>& stored)
{
    if (!theApp.Database)
        return;
    CFFDbase& db = *theApp.Database;
    const bool printing = dialog.bPrintResults != 0;
    QPrinter& printer = AppPrinter();
    if (printing && !ChoosePrinter(printer, &dialog))
        return;

    CResultJob job(printing ? &printer : nullptr);
    std::vector<ProfileResultRecord> rows;
    rows.reserve(stored.size());
    int skipped = 0;
    for (const ImportRecordItem& item : stored) {
        CClientRecord client;
        CProtocolRecord protocol;
        CSessionRecord session;
        if (!ReadRecord(db, item, client, protocol, session)) {
            ++skipped;
            continue;
        }
        // Copied only after all three reads succeeded, so a skipped record leaves the previous
        // selection whole.
        theApp.curClient = client;
        theApp.curProtocol = protocol;
        theApp.curSession = session;
        theApp.nProtocolRecID = item.ProtocolRecID;
        theApp.nClientRecID = item.ClientRecID;
        theApp.nSessionRecID = item.SessionRecID;
        theApp.UpdateTitle(1, 1, 1);
        LoadSessionInHand(db, item.ClientRecID, item.SessionRecID);

        CWndPrintResult page(item.ClientRecID, item.SessionRecID);
        page.pResults = &rows;
        if (CDC* dc = printing ? job.StartPage() : nullptr) {
            page.Print(dc, 1);
            job.EndPage();
        } else {
            page.AppendResult();
        }
    }
    // A count above 0 means stored has at least one item, so front() exists.
    if (skipped > 0)
        Prompt::Show(ReportPrintf("%d of the records of %s could not be read and were left out of its results.",
                         skipped, (stored.front().strStem + ".txt").c_str()),
            "", Prompt::Ok, Prompt::Exclamation);
    if (dialog.bExcelExport && !rows.empty())
        dialog.ExportResults(rows);
    job.EndDoc();
}
