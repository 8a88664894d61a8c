/*
 * Builds, paints and hit-tests the frame around a set of page widgets, leaving the showing of a
 * page to the derived window. OnCreate loads the bitmaps and combos from settings made beforehand
 * and then clears bBusy, which until then makes the background painting return at once. A paint
 * event draws header, frame and buttons into an off-screen picture and copies that to the window.
 * Mouse events turn a point into a button index, and the release hands it to the virtual
 * SelectPage. Painting and hit-testing share ButtonRect, so the drawn and the clickable buttons
 * stay the same.
 */
#include "display/MultiPageWnd.h"

#include "analysis/ParamIndex.h"
#include "context/ZelApp.h"
#include "database/TrialDefinition.h"
#include "display/Bitmaps.h"
#include "display/GraphMath.h"
#include "display/TextLabel.h"
#include "res/ResourceIds.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kCaptionShadow = 0xC0C0C0;
constexpr UINT kButtonBitmaps[] = { IDB_PAGE_BUTTON1, IDB_PAGE_BUTTON2, IDB_PAGE_BUTTON3, IDB_PAGE_BUTTON4,
    IDB_PAGE_BUTTON5, IDB_PAGE_BUTTON6, IDB_PAGE_BUTTON7 };

void Outline(CDC* dc, const RECT& rc)
{
    dc->Draw3dRect(Collapsed(rc), kBlack, kBlack);
}

RECT Inset(const RECT& rc, int by)
{
    return Collapsed(RECT { rc.left + by, rc.top + by, rc.right - by, rc.bottom - by });
}

// Left and top edges belong to the rectangle, right and bottom do not: a button from 8 to 100
// takes x = 8 to 99.
bool Contains(const RECT& rc, POINT pt)
{
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

} // namespace

CMultiPageWnd::CMultiPageWnd(QWidget* parent)
    : QWidget(parent)
    , Combo1(this)
    , Combo2(this)
    , clrBackground(theApp.clrBackground)
    , clrBevel(theApp.clrPageFrame)
{
    Combo1.hide();
    Combo2.hide();
    // The paint event covers the whole widget from the picture, so Qt need not clear it first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMultiPageWnd::~CMultiPageWnd() = default;

int CMultiPageWnd::OnCreate()
{
    Bitmaps.clear();
    // Bitmap i belongs to page i. A page past the end of the table gets a null image as a
    // placeholder, which keeps the indexes in step.
    for (int i = 0; i < nPageCount; ++i)
        Bitmaps.push_back(i < static_cast<int>(std::size(kButtonBitmaps)) ? LoadBitmap(kButtonBitmaps[i]) : QImage());
    if (bCombo1)
        CreateCombo(Combo1, 0, strCaption1, HID_PARAM_COMBO, IDW_PARAM_COMBO, 180, 120);
    if (bCombo2)
        CreateCombo(Combo2, 1, strCaption2, HID_TRIAL_COMBO, IDW_TRIAL_COMBO, 520, 240);
    bBusy = 0;
    update();
    return 0;
}

void CMultiPageWnd::CreateCombo(
    CCaptionCombo& combo, int index, const std::string& caption, DWORD helpId, UINT id, int left, int width)
{
    combo.nIndex = index;
    combo.strCaption = caption;
    combo.dwHelpId = helpId;
    combo.setObjectName(index == 0 ? "Combo1" : "Combo2");
    combo.setProperty("controlId", id);
    combo.setProperty("helpContextId", static_cast<uint>(helpId));
    // The combo keeps its natural height, 4 pixels below the top edge. Its left must leave room
    // for the caption, kCaptionWidth pixels wide: 180 puts that caption at x = 0, 520 puts it at
    // 340.
    combo.setGeometry(left, 4, width, combo.sizeHint().height());
    combo.show();
}

void CMultiPageWnd::FillCombos()
{
    if (bCombo1) {
        Combo1.clear();
        for (int p = PARAM_HR; p <= PARAM_HF_NORM; ++p) {
            if ((p == PARAM_GSR && !theApp.bGsrEnable) || (p == PARAM_TMP && !theApp.bTmpEnable))
                continue;
            std::string name;
            GetParamName(p, name);
            // The parameter index goes along as item data because skipped channels shift the rows:
            // a row number cannot be used as a parameter.
            Combo1.addItem(QString::fromStdString(name), p);
        }
        Combo1.setCurrentIndex(0);
    }
    if (bCombo2) {
        Combo2.clear();
        for (const CTrialDefinition& t : theApp.curProtocol.Trials)
            Combo2.addItem(QString::fromStdString(GetTrialName(t)));
        // A protocol without trials leaves the combo with no selection, index -1.
        Combo2.setCurrentIndex(Combo2.count() > 0 ? 0 : -1);
    }
}

// The full width between the header and the button band: a window 400 high with a header gives 30
// to 360, without one 0 to 360.
RECT CMultiPageWnd::PageArea() const
{
    const int top = bHeader ? kHeaderHeight : 0;
    return Collapsed(RECT { 0, top, width(), height() - kButtonBand });
}

void CMultiPageWnd::PlacePages()
{
    const RECT area = PageArea();
    for (QWidget* page : Pages)
        if (page)
            page->setGeometry(area.left, area.top, area.Width(), area.Height());
}

// Hides every page, the chosen one too, so an override has to call this first and show its page
// afterwards. The index is stored as given, without a range check; entries of Pages may be null.
void CMultiPageWnd::SelectPage(int page)
{
    PlacePages();
    for (QWidget* w : Pages)
        if (w)
            w->hide();
    nCurrentPage = page;
    update();
}

RECT CMultiPageWnd::ButtonRect(int i) const
{
    const int B = height();
    // Button 0 spans x = 8 to 100 and button 1 spans 98 to 190, so neighbours share two pixel
    // columns.
    return RECT { 8 + kButtonPitch * i, B - 30, 100 + kButtonPitch * i, B - 4 };
}

// The first match wins, so the two columns shared by neighbours go to the left button: x = 98
// gives 0, x = 100 gives 1.
int CMultiPageWnd::ButtonAt(POINT pt) const
{
    for (int i = 0; i < nPageCount; ++i)
        if (Contains(ButtonRect(i), pt))
            return i;
    return -1;
}

RECT CMultiPageWnd::CaptionRect(int combo) const
{
    const QRect g = (combo == 0 ? Combo1 : Combo2).geometry();
    return RECT { g.left() - kCaptionWidth, g.top() - 1, g.left(), g.top() + g.height() - 1 };
}

// Takes its rectangle from ButtonRects, which OnEraseBkgnd must have filled before. A pressed
// button has the two bevel colours swapped, which makes it look sunken.
void CMultiPageWnd::DrawButton(CDC* dc, int i, bool selected)
{
    const RECT r = ButtonRects[static_cast<size_t>(i)];
    const RECT inner = Inset(r, 1);
    if (i == nPressed) {
        dc->FillSolidRect(inner, clrBackground);
        Outline(dc, r);
        dc->Draw3dRect(inner, clrBevel, kWhite);
    } else {
        dc->FillSolidRect(inner, clrBackground);
        dc->Draw3dRect(inner, kWhite, clrBevel);
        Outline(dc, r);
        // The top edge opens into the page frame above; an unselected button closes it.
        dc->FillSolidRect(RECT { r.left + 2, r.top - 2, r.right - 2, r.top + 2 }, clrBackground);
        if (!selected)
            Outline(dc, RECT { r.left, r.top - 1, r.right, r.bottom });
    }
    if (static_cast<size_t>(i) < Bitmaps.size()) {
        const QImage& bitmap = Bitmaps[static_cast<size_t>(i)];
        // Centred on the button's inner area: for button 0 that is 9 to 99, so a bitmap 40 wide
        // starts at 9 + 45 - 20 = 34. Vertically the top 4 pixels are left out of the centring.
        const int x = inner.left + inner.Width() / 2 - GetBitmapWidth(bitmap) / 2;
        const int y = inner.top + 4 + (inner.Height() - 4) / 2 - GetBitmapHeight(bitmap) / 2;
        DrawBitmap(x, y, dc, bitmap);
    }
}

// bBusy keeps a nested call from painting over one in progress. The frame and button rectangles
// are computed anew from the current size, so nothing here depends on an earlier paint.
BOOL CMultiPageWnd::OnEraseBkgnd(CDC* dc)
{
    if (bBusy || !dc)
        return TRUE;
    bBusy = 1;
    const RECT client { 0, 0, width(), height() };
    dc->FillSolidRect(client, clrBackground);
    int top = client.top;
    if (bHeader) {
        const RECT header = Collapsed(RECT { client.left, client.top, client.right, client.top + kHeaderHeight });
        Outline(dc, header);
        dc->Draw3dRect(Inset(header, 1), kWhite, clrBevel);
        top = header.bottom;
        // A child cannot paint on its parent: the window paints the captions of the combos
        // it shows.
        const std::pair<bool, const CCaptionCombo*> combos[]
            = { { bCombo1 != 0 && !Combo1.isHidden(), &Combo1 }, { bCombo2 != 0 && !Combo2.isHidden(), &Combo2 } };
        for (int c = 0; c < 2; ++c) {
            if (!combos[c].first)
                continue;
            const RECT rc = CaptionRect(c);
            CTextLabel::Draw(dc, rc.left, rc.top, rc.right, rc.bottom, combos[c].second->strCaption, kBlack,
                kCaptionShadow, FALSE, 0, 0, 12, "MS Sans Serif", 3);
        }
    }
    // The frame ends where the buttons begin, 30 pixels above the bottom. DrawButton relies on
    // this when it fills from two pixels above its top edge, over the frame's two lower lines;
    // changing one height means changing both.
    rcPageFrame = Collapsed(RECT { client.left, top, client.right, client.bottom - 30 });
    Outline(dc, rcPageFrame);
    rcInnerFrame = Inset(rcPageFrame, 1);
    dc->Draw3dRect(rcInnerFrame, kWhite, kGrey);

    ButtonRects.clear();
    for (int i = 0; i < nPageCount; ++i)
        ButtonRects.push_back(ButtonRect(i));
    // The current button comes last, so that it lies over the columns it shares with its
    // neighbours and they cannot close its open top edge.
    for (int i = 0; i < nPageCount; ++i)
        if (i != nCurrentPage)
            DrawButton(dc, i, false);
    if (nCurrentPage >= 0 && nCurrentPage < nPageCount)
        DrawButton(dc, nCurrentPage, true);
    bBusy = 0;
    return TRUE;
}

void CMultiPageWnd::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (picture.size() != size())
        picture = QImage(size(), QImage::Format_RGB32);
    if (picture.isNull())
        return;
    {
        // The context lives only in this block, so it is finished with the picture before the
        // picture is copied to the window.
        CImageDC dc(picture);
        OnEraseBkgnd(&dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void CMultiPageWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        nPressed = ButtonAt(POINT { p.x(), p.y() });
        if (nPressed >= 0)
            update();
    }
    QWidget::mousePressEvent(event);
}

void CMultiPageWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // Cleared before the repaint, so the button rises again even when the mouse is released
        // beside it.
        nPressed = -1;
        const int button = ButtonAt(POINT { p.x(), p.y() });
        update();
        // The release point alone decides: dragging from one button to another selects the second,
        // and releasing outside the buttons selects nothing.
        if (button >= 0)
            SelectPage(button);
    }
    QWidget::mouseReleaseEvent(event);
}

void CMultiPageWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden pages are moved too, so a page already has the right size when it is shown.
    PlacePages();
}
