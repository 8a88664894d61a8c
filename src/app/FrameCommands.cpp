/*
 * Fills the command table with the frame's, the view's and the screens' commands. Each entry ties
 * a command id to the code it runs, and may add a rule for when it is enabled and one for its
 * check mark. CMainFrame looks entries up by id when a menu item, toolbar button or shortcut
 * fires, and asks the rules again as a menu opens and on its idle timer. The actions mostly change
 * state in theApp or call the view.
 */
#include "app/FrameCommands.h"

#include "app/ClientTreeWnd.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/PrePostToolBar.h"
#include "app/StatusBar.h"
#include "app/ZelView.h"
#include "app/dialogs/CommandRules.h"
#include "context/ZelApp.h"
#include "platform/Prompt.h"
#include "res/ResourceIds.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// These values are stored in the pane's nListKind and compared with it.
constexpr int kListClients = 0;
constexpr int kListProtocols = 1;

void ShowList(int kind)
{
    // Without a list pane the command does nothing.
    if (!theApp.pClientTree)
        return;
    theApp.pClientTree->nListKind = kind;
    theApp.pClientTree->Refresh();
}

// The list pane is refreshed when it lists that kind.
void RefreshListOf(int kind)
{
    if (theApp.pClientTree && theApp.pClientTree->nListKind == kind)
        theApp.pClientTree->Refresh();
}

// The dialog works on the printer AppPrinter() refers to, so accepted settings stay there after
// the dialog is gone.
void PrintSetup(CMainFrame& frame)
{
    QPrintDialog dialog(&AppPrinter(), &frame);
    dialog.setWindowTitle("Print Setup");
    Prompt::Dialog(IDD_PRINT_SETUP, &dialog, [&dialog] { return dialog.exec() == QDialog::Accepted ? 1 : 0; });
}

} // namespace

// The actions keep a reference to the frame and a copy of the view's pointer, so the view must
// exist before this runs, as in the CMainFrame constructor, and the table must not be used after
// either is gone.
void RegisterFrameCommands(CCommandTable& t, CMainFrame& frame)
{
    using namespace Rules;
    CZelView* view = frame.View();

    // Mode menu and the list screens.
    t.Add(
        ID_MODE_CLIENT, [] { ShowList(kListClients); }, Idle, ClientListShown);
    t.Add(
        ID_MODE_PROTOCOL, [] { ShowList(kListProtocols); }, Idle, ProtocolListShown);
    t.Add(
        ID_MODE_PRINT, [view] { view->OnFilePrint(); }, Print);
    t.Add(
        ID_FILE_PRINT, [view] { view->OnFilePrint(); }, Print);
    t.Add(
        ID_MODE_PRINT_PREVIEW, [view] { view->OnFilePrintPreview(); }, Print);
    t.Add(
        ID_FILE_PRINT_DIRECT, [view] { view->OnFilePrintDirect(); }, PrintDirect);
    t.Add(
        ID_FILE_PRINT_PREVIEW, [view] { view->OnFilePrintPreview(); }, PrintPreview);
    t.Add(
        ID_FILE_PRINT_SETUP, [&frame] { PrintSetup(frame); }, Idle);
    t.Add(
        ID_MODE_FULL_COLOR_PRINT, [] { theApp.bColorPrint = !theApp.bColorPrint; }, Idle, ColorPrint);
    t.Add(ID_APP_EXIT, [] { theApp.OnAppExit(); });
    t.Add(ID_TOOLBAR_EXIT, [] { theApp.OnAppExit(); });

    // Select menu and the Tab key.
    t.Add(
        ID_SELECT_WINDOW, [] { theApp.nSelectMode = 0; }, Always, SelectMode<0>);
    // The number stored and the one in the mark rule belong together: 1 here goes with
    // SelectMode<1>.
    t.Add(
        ID_SELECT_PAGE, [] { theApp.nSelectMode = 1; }, Always, SelectMode<1>);
    t.Add(
        ID_SELECT_TRIAL, [] { theApp.nSelectMode = 2; }, Always, SelectMode<2>);
    t.Add(
        ID_SELECT_PARAMETER, [] { theApp.nSelectMode = 3; }, Always, SelectMode<3>);
    // Tab gets here through CMainFrame's event filter, not through a shortcut.
    t.Add(ID_NEXT_SELECTION, [] { theApp.StepScreen(); });

    // View menu.
    t.Add(
        ID_VIEW_TOOLBAR, [&frame] { frame.ToolBar().setVisible(frame.ToolBar().isHidden()); }, Always, ToolbarVisible);
    // isHidden() tells the bar's own state, whereas isVisible() would also be false while the
    // frame itself is not shown.
    t.Add(
        ID_VIEW_STATUS_BAR, [&frame] { frame.StatusBar().setVisible(frame.StatusBar().isHidden()); }, Always,
        StatusBarVisible);
    t.Add(
        ID_VIEW_FILTER_PROTOCOLS,
        [] {
            // Flipped before the refresh, so that the list is refreshed with the new setting; a
            // pane showing clients is left alone.
            theApp.bFilterProtocols = !theApp.bFilterProtocols;
            RefreshListOf(kListProtocols);
        },
        PermitFilter, FilterProtocols);
    t.Add(
        ID_VIEW_FILTER_CLIENTS,
        [] {
            theApp.bFilterClients = !theApp.bFilterClients;
            RefreshListOf(kListClients);
        },
        PermitFilter, FilterClients);

    // The graph screens.
    t.Add(
        ID_COMMAND_ZOOM, [] { theApp.ToggleZoom(); }, Zoom, Zoomed);
    t.Add(
        ID_COMMAND_ADJUST_SCALES, [] { theApp.AdjustScales(); }, Scalable);
    // Not while a session runs: the run ends through its own Back to Main Mode
    // (ID_MODE_BACK_TO_MAIN). The list screen would come up under the run, where a
    // double-click edits the protocol the run is stored under.
    t.Add(
        ID_BACK_TO_MAIN, [] { theApp.ReturnToMain(); }, NoSession);
    t.Add(ID_QUESTIONNAIRE_BACK, [] { theApp.ReturnToMain(); });
    t.Add(ID_STATISTICS_BACK, [view] { view->CloseStatistics(); });

    // Help.
    t.Add(ID_HELP_FINDER, [] { theApp.WinHelp(0, HELP_FINDER); });
    t.Add(ID_DEFAULT_HELP, [] { theApp.WinHelp(0, HELP_FINDER); });
    t.Add(ID_HELP, [&frame] { frame.OnHelp(); });
    t.Add(ID_CONTEXT_HELP, [&frame] { frame.OnContextHelp(); });
}
