#pragma once
// The main frame's status bar: a row of panes, each with its indicator id and width.
// Pane 0 is the message line; the frame's clock writes the others.
#include "platform/WinTypes.h"

#include <QPixmap>
#include <QStatusBar>
#include <QString>
#include <span>
#include <vector>

class QLabel;

// The trial progress bar of status pane 2, drawn into the pane's rectangle shrunk by one
// pixel: the time elapsed as the black upper half left of the position, the time left as
// the black lower half right of it, with a tick every 10 pixels.
struct TrialBarGeometry {
    QRect elapsed;            // filled black
    QRect left;               // filled black
    std::vector<QLine> ticks; // one-pixel black lines

    // `rect` is the pane's inner rectangle, `fraction` the part of the trial done.
    static TrialBarGeometry Compute(const QRect& rect, float fraction);
};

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

    // Pane 2: plain grey, or the trial progress bar at that fraction (at most 1).
    void SetTrialProgress(bool shown, float fraction);
    bool TrialProgressShown() const;
    float TrialProgress() const;
    // Pane 5: the record indicator bitmap in a 3-D frame, or nothing.
    void SetRecordIndicator(bool shown, const QPixmap& bitmap);
    bool RecordIndicatorShown() const;

private:
    struct PaneInfo {
        UINT id = 0;
        QWidget* widget = nullptr;
        QLabel* label = nullptr; // null for the drawn panes 2 and 5
    };
    std::vector<PaneInfo> panes;
};
