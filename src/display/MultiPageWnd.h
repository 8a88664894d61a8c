#pragma once
// The base of the screens of several pages (the review and the progress window): it holds
// the page windows, of which one is shown at a time, paints a row of numbered page
// buttons along its bottom edge and, with the header flag, a 30-pixel strip along its top
// edge with up to two captioned combo boxes. The derived window supplies the pages and
// decides what selecting a page shows.
#include "display/CaptionCombo.h"
#include "platform/gui/Dc.h"

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

class CMultiPageWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 30;
    static constexpr int kButtonBand = 40;    // below the page windows
    static constexpr int kButtonPitch = 90;   // buttons are 92 wide: neighbours overlap
    static constexpr int kCaptionWidth = 180; // a combo's caption, left of it

    explicit CMultiPageWnd(QWidget* parent = nullptr);
    ~CMultiPageWnd() override;
    Q_DISABLE_COPY(CMultiPageWnd)

    // Creation, once the derived window has set the page count, the flags and the
    // captions: the button bitmaps and the wanted combos. The derived window adds its
    // page windows after it. -1 when it failed.
    virtual int OnCreate();
    // Every page window moved to the page area and hidden; the page becomes the current
    // one. The derived window shows the page's window afterwards.
    virtual void SelectPage(int page);
    // Combo 1: the parameters (item data the parameter index; GSR and TMP only while
    // their channel is on); combo 2: the current protocol's trials. Item 0 selected.
    void FillCombos();

    // All painting of the window itself: header, page frame and buttons.
    BOOL OnEraseBkgnd(CDC* dc);
    // Button i of the window at its size; the button under a point, -1 for none.
    RECT ButtonRect(int i) const;
    int ButtonAt(POINT pt) const;
    // Where the page windows lie.
    RECT PageArea() const;
    // The caption's rectangle of a combo (0 or 1) at the combo's closed height.
    RECT CaptionRect(int combo) const;

    std::string strCaption1, strCaption2;
    int nCurrentPage = 0;
    BOOL bHeader = 0;
    BOOL bCombo1 = 0, bCombo2 = 0;
    BOOL bBusy = 1; // until creation has finished, and while the background is painted
    CCaptionCombo Combo1;
    CCaptionCombo Combo2;
    RECT rcPageFrame {};
    RECT rcInnerFrame {};
    COLORREF clrBackground;
    COLORREF clrBevel;
    int nPageCount = 1;
    std::vector<QWidget*> Pages;
    std::vector<QImage> Bitmaps;
    std::vector<RECT> ButtonRects;
    int nPressed = -1; // the button the mouse holds down

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateCombo(
        CCaptionCombo& combo, int index, const std::string& caption, DWORD helpId, UINT id, int left, int width);
    void DrawButton(CDC* dc, int i, bool selected);
    void PlacePages();

    QImage picture;
};
