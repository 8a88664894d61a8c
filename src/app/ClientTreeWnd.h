#pragma once
// The first screen (view mode 1): all clients or all protocols as a large-icon list.
// A click makes an item the current client or protocol of the application object; a
// double click opens it for editing. The main toolbar follows what the pane shows, and
// the list follows the database: every change the facade tells is shown once the
// dialog that made it has closed, the selection kept; a client or protocol the user makes
// in its own dialog becomes the current one. A run in hand keeps its protocol current
// whatever the list does.
#include "context/Records.h"
#include "platform/WinTypes.h"

#include <QTimer>
#include <QWidget>

struct DbChange;

class CMyListView;

class CClientTreeWnd : public QWidget {
    Q_OBJECT
public:
    explicit CClientTreeWnd(QWidget* parent = nullptr);
    ~CClientTreeWnd() override;
    Q_DISABLE_COPY(CClientTreeWnd)

    // Empties the list, fills it anew and applies its selection.
    void Refresh();
    void Fill();
    // The one place where a selection in the pane reaches the application object.
    void ApplySelection();

    void AddClientItem(const CClientRecord& record);
    void AddProtocolItem(const CProtocolRecord& record);
    void RemoveSelectedClient();
    void RemoveSelectedProtocol();
    void SelectById(int recordId);

    // The help context of the pane: the client list or the protocol list.
    DWORD OnHelpHitTest() const;
    // The list takes the background colour clrBackground.
    void ApplyBackground();
    // The keyboard focus goes to the list.
    void SetListFocus();
    // A change the database told: the list is filled anew when no dialog is open, the
    // current records selected.
    void OnDatabaseChanged(const DbChange& change);
    // The pending change shown now (unless a dialog is still open).
    void FollowDatabase();
    bool IsFollowPending() const { return bFollowPending; }

    CMyListView& List() const { return *wndList; }

    int nListKind = 0; // 0 clients, 1 protocols

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnDoubleClick();
    // Emptied and filled anew, the current records selected.
    void Refill();
    // The list filled anew with the current records selected; on the list screen the
    // selection is applied as a click would.
    void Reload();

    CMyListView* wndList = nullptr;
    QTimer followTimer;
    bool bFollowPending = false;
};
