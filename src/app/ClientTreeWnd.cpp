#include "app/ClientTreeWnd.h"

#include "app/AppState.h"
#include "app/DatabaseFollow.h"
#include "app/MyListView.h"
#include "app/dialogs/JobScope.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "platform/JobInHand.h"
#include "platform/gui/QtColor.h"
#include "platform/gui/WaitCursor.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

constexpr int kProtocolImage = 0;
constexpr int kClientImage = 1;
constexpr int kListClients = 0;
constexpr int kListProtocols = 1;
// While a dialog is open the list waits; it looks again this often.
constexpr int kFollowRetryMs = 100;

QIcon ResourceIcon(UINT id)
{
    return QIcon(QString::fromStdString(IconPath(id)));
}

// The list screen is up (or no screen yet).
bool OnListScreen()
{
    const int mode = theApp.GetViewMode();
    return mode == ScreenModes::kListMode || mode == 0;
}

// From its start to its end a run keeps the client and protocol it was started on
// current: it records on that protocol's trials, its summary shows that client, and it is
// offered for saving under them, whatever the list shows, finds or the database tells
// meanwhile. Only the run changes them (the client chosen in its save, the new protocol of
// its edited trials).
bool RunInHand()
{
    return theApp.bSessionRunning != 0;
}

// The client of that id becomes current, with its graph settings; false when it cannot
// be read.
bool MakeClientCurrent(int clientRecId)
{
    if (!AppState::ReadClient(clientRecId, theApp.curClient))
        return false;
    theApp.nClientRecID = theApp.curClient.ClientRecID;
    theApp.bClientSelected = 1;
    CWaitCursor wait;
    AppState::SetGraphClient(theApp.nClientRecID);
    return true;
}

// The protocol of that id becomes current, except while a run is in hand, which keeps its
// own. Whether a protocol is current after it.
bool MakeProtocolCurrent(int protocolRecId)
{
    if (RunInHand())
        return theApp.bProtocolSelected != 0;
    if (!AppState::ReadProtocol(protocolRecId, theApp.curProtocol))
        return false;
    theApp.nProtocolRecID = theApp.curProtocol.ProtocolRecID;
    return true;
}

} // namespace

CClientTreeWnd::CClientTreeWnd(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("CClientTreeWnd");
    theApp.pClientTree = this;
    InitResources();

    wndList = new CMyListView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wndList);
    // In image-list order: protocol, client, and one no item uses.
    wndList->SetImageList(
        { ResourceIcon(IDI_LIST_PROTOCOL), ResourceIcon(IDI_LIST_CLIENT), ResourceIcon(IDI_LIST_OTHER) });
    ApplyBackground();
    wndList->setAutoFillBackground(true);

    // Databases another instance put in place since the last step are opened again first;
    // the list they fill anew takes no click meant for the one it replaced. While a job is
    // in hand the list takes no click.
    connect(wndList, &CMyListView::Clicked, this, [this] {
        if (!CJobScope::RefuseInsideJob() && !DatabaseFollow::FollowReplacedFiles())
            ApplySelection();
    });
    connect(wndList, &CMyListView::DoubleClicked, this, [this] {
        if (!CJobScope::RefuseInsideJob() && !DatabaseFollow::FollowReplacedFiles())
            OnDoubleClick();
    });

    theApp.UpdateTitle(0, 0, 0);
    setProperty("helpContextId", static_cast<uint>(HID_LIST_CLIENTS));

    followTimer.setSingleShot(true);
    connect(&followTimer, &QTimer::timeout, this, &CClientTreeWnd::FollowDatabase);
    if (theApp.Database)
        theApp.Database->SetChangeListener([this](const DbChange& change) { OnDatabaseChanged(change); });
}

CClientTreeWnd::~CClientTreeWnd()
{
    if (theApp.Database)
        theApp.Database->SetChangeListener(nullptr);
    if (theApp.pClientTree == this)
        theApp.pClientTree = nullptr;
}

void CClientTreeWnd::OnDatabaseChanged(const DbChange&)
{
    bFollowPending = true;
    if (!followTimer.isActive())
        followTimer.start(0);
}

void CClientTreeWnd::FollowDatabase()
{
    if (!bFollowPending)
        return;
    // A dialog that changes the database (an import, a Get) finishes its work first, and
    // so does a job in hand (a save under its progress window).
    if (QApplication::activeModalWidget() || CJobInHand::Any()) {
        followTimer.start(kFollowRetryMs);
        return;
    }
    bFollowPending = false;
    // The selection stays: only a client or protocol the user made in its own dialog
    // (New client, New protocol) becomes current, through AddClientItem or AddProtocolItem.
    Reload();
}

void CClientTreeWnd::Reload()
{
    Refill();
    // Elsewhere the screen up keeps its own selection state.
    if (OnListScreen())
        ApplySelection();
}

DWORD CClientTreeWnd::OnHelpHitTest() const
{
    return nListKind == kListClients ? HID_LIST_CLIENTS : HID_LIST_PROTOCOLS;
}

void CClientTreeWnd::ApplyBackground()
{
    QPalette pal = wndList->palette();
    pal.setColor(QPalette::Base, ToQColor(theApp.clrBackground));
    wndList->setPalette(pal);
}

void CClientTreeWnd::SetListFocus()
{
    wndList->setFocus();
}

void CClientTreeWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    wndList->setFocus();
}

void CClientTreeWnd::Refill()
{
    wndList->setUpdatesEnabled(false);
    wndList->clear();
    Fill();
    wndList->Arrange();
    wndList->setUpdatesEnabled(true);
    wndList->update();
}

void CClientTreeWnd::Refresh()
{
    Refill();
    wndList->setFocus();
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest()));
    ApplySelection();
    theApp.SetModeToolbar();
}

void CClientTreeWnd::Fill()
{
    std::vector<AppState::ListEntry> entries;
    int current = 0;
    int image = 0;
    if (nListKind == kListClients) {
        AppState::ListClients(entries, theApp.bFilterClients != 0, theApp.curProtocol.ProtocolRecID);
        current = theApp.curClient.ClientRecID;
        image = kClientImage;
    } else if (nListKind == kListProtocols) {
        AppState::ListProtocols(entries, theApp.bFilterProtocols != 0, theApp.curClient.ClientRecID);
        current = theApp.curProtocol.ProtocolRecID;
        image = kProtocolImage;
    } else {
        return;
    }
    // Appended in their sorted order, so the sort after filling finds them in place.
    std::vector<std::pair<QString, int>> items;
    items.reserve(entries.size());
    for (const AppState::ListEntry& e : entries)
        items.emplace_back(QString::fromStdString(e.text), e.id);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QStringView(a.first).left(199).compare(QStringView(b.first).left(199), Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, id] : items)
        wndList->InsertEntry(text, id, image, id == current ? 2 : 0);
    wndList->SortItems();
}

void CClientTreeWnd::ApplySelection()
{
    // The list's toolbars belong to the list screen: a client or protocol added from a
    // dialog over another screen (the save of a run) leaves that screen's toolbar up.
    const bool listScreen = OnListScreen();
    if (nListKind == kListClients) {
        // On the screens of a run in hand the run's client stays, whatever item the list
        // selects (none, when the filter leaves it out; the one Find found).
        if (RunInHand() && !listScreen)
            return;
        theApp.bClientSelected = 0;
        if (listScreen && theApp.nToolbarId != IDR_CLIENT_TOOLBAR)
            theApp.SetToolbar(IDR_CLIENT_TOOLBAR);
    } else if (nListKind == kListProtocols) {
        if (listScreen && theApp.nToolbarId != IDR_PROTOCOL_TOOLBAR)
            theApp.SetToolbar(IDR_PROTOCOL_TOOLBAR);
    }
    const int index = wndList->GetLastSelectedIndex();
    if (index < 0)
        return;
    const int id = wndList->ItemId(index);
    int protocolRead = 0;
    if (nListKind == kListProtocols)
        protocolRead = MakeProtocolCurrent(id) ? 1 : 0;
    else if (nListKind == kListClients)
        MakeClientCurrent(id);
    theApp.UpdateTitle(theApp.bClientSelected, nListKind == kListProtocols ? protocolRead : theApp.bProtocolSelected,
        theApp.bSessionSelected);
    wndList->SortItems();
}

// A record added is selected on the list of its own kind. On the other list an id names
// another kind of record: the client (or protocol) becomes current without it.
void CClientTreeWnd::AddClientItem(const CClientRecord& record)
{
    setFocus();
    theApp.curClient.ClientRecID = record.ClientRecID;
    if (nListKind == kListClients) {
        wndList->InsertEntry(
            QString::fromStdString(theApp.ClientDisplayName(record)), record.ClientRecID, kClientImage, 2);
        SelectById(record.ClientRecID);
    } else {
        MakeClientCurrent(record.ClientRecID);
        theApp.UpdateTitle(theApp.bClientSelected, theApp.bProtocolSelected, theApp.bSessionSelected);
    }
    wndList->update();
}

void CClientTreeWnd::AddProtocolItem(const CProtocolRecord& record)
{
    setFocus();
    if (nListKind == kListProtocols) {
        wndList->InsertEntry(QString::fromStdString(record.Name), record.ProtocolRecID, kProtocolImage, 2);
        if (!RunInHand())
            theApp.curProtocol.ProtocolRecID = record.ProtocolRecID;
        SelectById(record.ProtocolRecID);
    } else {
        if (MakeProtocolCurrent(record.ProtocolRecID))
            theApp.bProtocolSelected = 1;
        theApp.UpdateTitle(theApp.bClientSelected, theApp.bProtocolSelected, theApp.bSessionSelected);
    }
    wndList->update();
}

void CClientTreeWnd::RemoveSelectedClient()
{
    const int index = wndList->GetSelectedIndex();
    if (index < 0)
        return;
    delete wndList->takeItem(index);
    theApp.UpdateTitle(0, theApp.bProtocolSelected, theApp.bSessionSelected);
    // The first item of the sorted list becomes current.
    wndList->SelectOnly(0);
    ApplySelection();
    wndList->update();
}

void CClientTreeWnd::RemoveSelectedProtocol()
{
    const int index = wndList->GetSelectedIndex();
    if (index < 0)
        return;
    delete wndList->takeItem(index);
    theApp.UpdateTitle(theApp.bClientSelected, 0, theApp.bSessionSelected);
    wndList->update();
    wndList->SelectOnly(0);
    ApplySelection();
}

void CClientTreeWnd::SelectById(int recordId)
{
    for (int i = 0; i < wndList->count(); ++i) {
        if (wndList->ItemId(i) != recordId)
            continue;
        // Only looked at: the selection applied below makes the record current.
        CProtocolRecord protocol;
        CClientRecord client;
        const bool readable = nListKind == kListProtocols ? AppState::ReadProtocol(recordId, protocol)
                                                          : AppState::ReadClient(recordId, client);
        if (readable) {
            wndList->SelectOnly(i);
            break;
        }
    }
    ApplySelection();
}

void CClientTreeWnd::OnDoubleClick()
{
    if (nListKind == kListClients)
        AppState::EditClient();
    else if (nListKind == kListProtocols)
        AppState::EditProtocol();
}
