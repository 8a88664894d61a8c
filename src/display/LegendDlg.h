#pragma once
// The legend: a small modeless window that tells which colour belongs to which trial on
// the session summary, or lists the numbered sessions with their dates on the progress
// screen, all in the colour of the parameter shown. There is at most one; theApp.pLegend
// points to it while it exists.
#include "display/Graph.h"
#include "res/ResourceIds.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <string>
#include <vector>

// The legend's list: items of a fixed height, each a shaded colour swatch and its text,
// no selection; the scroll bar is always there, disabled while every item fits.
class CLegendListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 20;

    explicit CLegendListBox(QWidget* parent = nullptr);
    ~CLegendListBox() override;
    Q_DISABLE_COPY(CLegendListBox)

    int AddString(const std::string& text);
    void ResetContent();
    int GetCount() const { return static_cast<int>(items.size()); }
    const std::string& GetText(int index) const { return items[static_cast<size_t>(index)]; }
    void SetItemHeight(int height);
    int GetItemHeight() const { return nItemHeight; }
    // The first item shown.
    int GetTopIndex() const;

    // One item in its rectangle of the context.
    void DrawItem(CDC* dc, RECT item, int index);
    BOOL OnEraseBkgnd(CDC* dc);
    // The visible items over the background, as the window shows them.
    void OnPaint(CDC* dc);

    int nColorParam;    // the parameter whose colour the sessions' swatches take
    int bProgress = 0;  // sessions are listed
    CGraph Graph { 2 }; // paints the swatches

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollBar();

    std::vector<std::string> items;
    int nItemHeight = kItemHeight;
};

class CLegendDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = IDD_LEGEND };

    // Stores itself in theApp.pLegend; the destructor clears it.
    explicit CLegendDlg(QWidget* parent = nullptr);
    ~CLegendDlg() override;
    Q_DISABLE_COPY(CLegendDlg)

    // The template's size and caption, then OnInitDialog.
    BOOL Create();
    // The protocol's trials, or on the progress screen the loaded sessions; sized to them.
    BOOL OnInitDialog();
    // Fills the legend anew for the screen that is up and sizes it.
    void Refresh();
    // Closes the legend; it is destroyed and theApp.pLegend cleared.
    void OnClose();
    // The width of the legend's kind (trials or sessions), which the window takes.
    void SetKindWidth(int width);
    int KindWidth() const { return nKindWidth; }

    CLegendListBox& List() { return list; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Each under its caption: the numbered session dates and the parameter shown, or the
    // first `count` trial names of the protocol.
    void FillSessions();
    void FillTrials(int count);
    // The client area 20 pixels high per item and one more (2 to 10 items).
    void SetHeightFor(int count);

    int nKindWidth = 0; // the width of the trials' or the sessions' legend
    CLegendListBox list;
};
