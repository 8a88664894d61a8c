#pragma once
// The main frame's status bar: a row of panes, each with its indicator id and width.
// Pane 0 is the message line; the frame's clock writes the others. The panes always fit
// the bar: in a bar narrower than their widths they give up the room their texts leave.
#include "platform/WinTypes.h"
#include "platform/gui/Dc.h"

#include <QStatusBar>
#include <QString>
#include <memory>
#include <span>
#include <vector>

class QImage;
class QLabel;

// The trial progress bar of status pane 2 in `rect` (the pane shrunk by one pixel): the
// time elapsed as the black upper half left of the position, the time left as the black
// lower half right of it, with a tick every 10 pixels. The fraction is limited to 1.
void DrawTrialBar(CDC& dc, const RECT& rect, float fraction);
// Status pane 5 on the on-line screen: the record indicator bitmap in a 3-D frame.
void DrawRecordIndicator(CDC& dc, const RECT& pane, const QImage& bitmap);

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent = nullptr);
    ~CStatusBar() override;
    Q_DISABLE_COPY(CStatusBar)

    // One pane per indicator id (0 is a separator pane); false when none is given.
    bool SetIndicators(std::span<const UINT> ids);
    int GetCount() const { return static_cast<int>(panes.size()); }
    UINT GetItemID(int pane) const;

    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    void SetPaneWidth(int pane, int width);
    int GetPaneWidth(int pane) const;
    QWidget* Pane(int pane) const;

    // The rectangle of a pane in its own pixels, (0, 0) at its top left.
    RECT GetItemRect(int pane) const;
    // A context that draws into a drawn pane (2 and 5); null for the text panes. The
    // pane shows what was drawn until it is drawn again.
    std::unique_ptr<CDC> GetPaneDC(int pane);
    // The picture of a drawn pane; null for the text panes.
    const QImage* PaneImage(int pane) const;

private:
    class PaneRow;
    struct PaneInfo {
        UINT id = 0;
        QWidget* widget = nullptr;
        QLabel* label = nullptr; // null for the drawn panes 2 and 5
    };
    std::vector<PaneInfo> panes;
    PaneRow* row;
    bool bArrangePending = false;
};
