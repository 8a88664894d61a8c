// The multi-page window: its buttons, header strip, combo boxes and their captions, and the
// page buttons' bitmaps.
#include "display/MultiPageWnd.h"

#include "ReviewFixture.h"
#include "display/Bitmaps.h"

#include <QApplication>
#include <QTest>

namespace {

// Six plain pages; counts what selecting each one asks of it.
class SixPages : public CMultiPageWnd {
public:
    explicit SixPages(bool header)
    {
        nPageCount = 6;
        bHeader = header;
        bCombo1 = bCombo2 = header;
        strCaption1 = "Parameter:";
        strCaption2 = "Trial:";
        OnCreate();
        for (int i = 0; i < 6; ++i) {
            auto* page = new QWidget(this);
            page->hide();
            Pages.push_back(page);
        }
        resize(900, 500);
        SelectPage(0);
        selected.clear();
    }
    void SelectPage(int page) override
    {
        CMultiPageWnd::SelectPage(page);
        selected.push_back(page);
        Pages[static_cast<size_t>(page)]->show();
    }
    QImage Picture()
    {
        QImage image(size(), QImage::Format_RGB32);
        CImageDC dc(image);
        OnEraseBkgnd(&dc);
        return image;
    }
    std::vector<int> selected;
};

QRgb Rgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QPoint Centre(const RECT& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

TEST_F(ReviewTest, PageButtonsSpanOverlapAndSelectOnRelease)
{
    SixPages wnd(false);
    wnd.show();
    const int B = wnd.height();
    // Six buttons from L + 8 to L + 550, 92 wide at a pitch of 90, hanging from the frame.
    EXPECT_EQ(wnd.ButtonRect(0).left, 8);
    EXPECT_EQ(wnd.ButtonRect(5).right, 550);
    for (int i = 0; i < 6; ++i) {
        const RECT r = wnd.ButtonRect(i);
        EXPECT_EQ(r.Width(), 92) << i;
        EXPECT_EQ(r.top, B - 30) << i;
        EXPECT_EQ(r.bottom, B - 4) << i;
        if (i > 0) {
            EXPECT_EQ(wnd.ButtonRect(i - 1).right - r.left, 2) << i;
        }
    }
    EXPECT_EQ(wnd.ButtonAt({ 5, B - 10 }), -1);
    EXPECT_EQ(wnd.ButtonAt({ 99, B - 10 }), 0) << "the overlap: the first button in order";
    EXPECT_EQ(wnd.ButtonAt({ 100, B - 10 }), 1);

    // Pressed on button 2, released elsewhere: the page stays.
    QTest::mousePress(&wnd, Qt::LeftButton, Qt::NoModifier, Centre(wnd.ButtonRect(2)));
    EXPECT_EQ(wnd.nPressed, 2);
    QTest::mouseRelease(&wnd, Qt::LeftButton, Qt::NoModifier, QPoint(700, 100));
    EXPECT_EQ(wnd.nPressed, -1);
    EXPECT_TRUE(wnd.selected.empty());
    EXPECT_EQ(wnd.nCurrentPage, 0);

    // A click on button 3 shows page 3 alone; the shown page's button selects it again.
    QTest::mouseClick(&wnd, Qt::LeftButton, Qt::NoModifier, Centre(wnd.ButtonRect(3)));
    QTest::mouseClick(&wnd, Qt::LeftButton, Qt::NoModifier, Centre(wnd.ButtonRect(3)));
    EXPECT_EQ(wnd.selected, (std::vector<int> { 3, 3 }));
    EXPECT_EQ(wnd.nCurrentPage, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(wnd.Pages[static_cast<size_t>(i)]->isVisible(), i == 3) << i;

    // The page area fills the window down to 40 pixels above its bottom.
    EXPECT_EQ(wnd.Pages[3]->geometry(), QRect(0, 0, 900, 460));
    const QImage picture = wnd.Picture();
    // No header: the page frame's outline is the top row, its white bevel the next.
    EXPECT_EQ(picture.pixel(300, 0), Rgb(0x000000));
    EXPECT_EQ(picture.pixel(300, 1), Rgb(0xFFFFFF));
    EXPECT_EQ(wnd.rcPageFrame.top, 0);
    // The selected button opens into the page frame, the others stay closed.
    const RECT open = wnd.ButtonRect(3), closed = wnd.ButtonRect(1);
    EXPECT_EQ(picture.pixel(Centre(open).x(), open.top - 1), Rgb(wnd.clrBackground));
    EXPECT_EQ(picture.pixel(Centre(closed).x(), closed.top - 1), Rgb(0x000000));
    // Each button carries its number's bitmap, centred.
    const QImage four = LoadBitmap(IDB_PAGE_BUTTON4);
    const int x = open.left + 1 + (open.Width() - 2) / 2 - 6, y = open.top + 1 + 4 + (open.Height() - 2 - 4) / 2 - 6;
    EXPECT_EQ(picture.copy(x, y, 12, 13), four);
}

TEST_F(ReviewTest, TheHeaderStripCarriesTheCombosAndTheirCaptions)
{
    SixPages wnd(true);
    wnd.show();
    EXPECT_EQ(wnd.PageArea().top, 30);
    EXPECT_EQ(wnd.Pages[0]->geometry().top(), 30);
    const QImage picture = wnd.Picture();
    EXPECT_EQ(picture.pixel(850, 0), Rgb(0x000000)) << "the strip's outline";
    EXPECT_EQ(picture.pixel(850, 1), Rgb(0xFFFFFF)) << "its bevel";
    EXPECT_EQ(picture.pixel(850, 30), Rgb(0x000000)) << "the page frame below it";

    // The combos at x 180 and 520, their captions in the 180 pixels left of each.
    ASSERT_TRUE(wnd.Combo1.isVisible() && wnd.Combo2.isVisible());
    EXPECT_EQ(wnd.Combo1.geometry().topLeft(), QPoint(180, 4));
    EXPECT_EQ(wnd.Combo2.geometry().topLeft(), QPoint(520, 4));
    EXPECT_FALSE(wnd.Combo1.isEditable());
    const RECT c1 = wnd.CaptionRect(0), c2 = wnd.CaptionRect(1);
    EXPECT_EQ(c1.left, 0);
    EXPECT_EQ(c1.right, 180);
    EXPECT_EQ(c2.left, 340);
    EXPECT_EQ(c2.right, 520);
    EXPECT_EQ(c1.top, 3);
    EXPECT_EQ(c1.bottom, 3 + wnd.Combo1.height());
    CRecordingDC rec(DeviceCaps::Display(900, 500));
    wnd.OnEraseBkgnd(&rec);
    std::vector<const DcRecord*> captions;
    for (const DcRecord* r : rec.Log().Find("DrawText"))
        if (r->text == "Parameter:" || r->text == "Trial:")
            captions.push_back(r);
    // Each drawn twice, grey then black one pixel up and left, centred across the rectangle
    // on its bottom.
    ASSERT_EQ(captions.size(), 4u);
    EXPECT_EQ(captions[0]->color, 0xC0C0C0u);
    EXPECT_EQ(captions[1]->color, 0x000000u);
    const auto centreX = [](const DcRecord* r) { return (r->box.left + r->box.right) / 2; };
    EXPECT_NEAR(centreX(captions[0]), 90, 1);
    EXPECT_EQ(captions[1]->box.left, captions[0]->box.left - 1);
    EXPECT_EQ(captions[1]->box.top, captions[0]->box.top - 1);
    EXPECT_NEAR(centreX(captions[2]), 430, 1);
    EXPECT_EQ(captions[0]->box.top, c1.bottom - captions[0]->width) << "on the bottom";
    EXPECT_TRUE(captions[0]->style & DT_BOTTOM);
    EXPECT_TRUE(captions[0]->style & DT_CENTER);
    EXPECT_EQ(captions[0]->width, 12);

    // Combo 1: the parameters by item data, GSR and TMP while their channel is on.
    struct Case {
        int gsr, tmp;
        int items;
        int dataOfItem1;
    };
    for (const Case& c : { Case { 1, 1, 13, 1 }, Case { 0, 0, 11, 3 }, Case { 0, 1, 12, 2 } }) {
        theApp.bGsrEnable = c.gsr;
        theApp.bTmpEnable = c.tmp;
        wnd.FillCombos();
        EXPECT_EQ(wnd.Combo1.count(), c.items) << c.gsr << c.tmp;
        EXPECT_EQ(wnd.Combo1.currentIndex(), 0);
        EXPECT_EQ(wnd.Combo1.itemData(1).toInt(), c.dataOfItem1);
        EXPECT_EQ(wnd.Combo1.itemData(c.items - 1).toInt(), 12);
        EXPECT_EQ(wnd.Combo1.itemText(c.items - 1), "HF Norm");
    }
    // Combo 2: the protocol's trials.
    EXPECT_EQ(wnd.Combo2.count(), 2);
    EXPECT_EQ(wnd.Combo2.itemText(1), "Trial name 2");

    // A choice by the user is told with the combo's index; one set by the program is not.
    std::vector<int> chosen;
    for (CCaptionCombo* combo : { &wnd.Combo1, &wnd.Combo2 })
        QObject::connect(combo, &CCaptionCombo::Chosen, [&chosen](int index) { chosen.push_back(index); });
    wnd.Combo2.setCurrentIndex(1);
    EXPECT_TRUE(chosen.empty());
    emit wnd.Combo2.activated(1);
    emit wnd.Combo1.activated(2);
    EXPECT_EQ(chosen, (std::vector<int> { 1, 0 }));
}

TEST_F(ReviewTest, PageButtonBitmapsAndTheBitmapHelpers)
{
    const UINT ids[] = { 173, 174, 175, 176, 177, 178, 182 };
    for (UINT id : ids) {
        const QImage b = LoadBitmap(id);
        int w = 0, h = 0;
        GetBitmapSize(&w, &h, b);
        EXPECT_EQ(w, 12) << id;
        EXPECT_EQ(h, 13) << id;
        EXPECT_EQ(GetBitmapWidth(b), 12);
        EXPECT_EQ(GetBitmapHeight(b), 13);
        // A black frame, silver inside, the digit in black.
        EXPECT_EQ(b.pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(b.pixel(11, 12), qRgb(0, 0, 0));
        EXPECT_EQ(b.pixel(1, 1), qRgb(0xC0, 0xC0, 0xC0));
        int black = 0;
        for (int y = 1; y < 12; ++y)
            for (int x = 1; x < 11; ++x)
                black += b.pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_GT(black, 6) << id;
    }
    EXPECT_NE(LoadBitmap(173), LoadBitmap(174));
    EXPECT_TRUE(LoadBitmap(179).isNull());

    // Drawn whole at the point; nothing without a context or a bitmap.
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        CImageDC dc(target);
        DrawBitmap(10, 20, &dc, LoadBitmap(173));
        DrawBitmap(0, 0, &dc, QImage());
        DrawBitmap(0, 0, nullptr, LoadBitmap(173));
    }
    EXPECT_EQ(target.copy(10, 20, 12, 13), LoadBitmap(173));
    EXPECT_EQ(target.pixel(9, 19), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(ReviewTest, AnEmptyOrNarrowWindowDrawsWithoutCrossedRectangles)
{
    for (const QSize size : { QSize(0, 0), QSize(30, 20), QSize(1, 45) }) {
        SixPages wnd(true);
        wnd.resize(size);
        CRecordingDC rec(DeviceCaps::Display(100, 100));
        EXPECT_TRUE(wnd.OnEraseBkgnd(&rec));
        for (const DcRecord& r : rec.Log().records) {
            if (r.op == "Fill" || r.op == "Rectangle") {
                EXPECT_TRUE(r.v[2] >= r.v[0] && r.v[3] >= r.v[1]) << r.ToString();
            }
        }
        const RECT area = wnd.PageArea();
        EXPECT_GE(area.Width(), 0);
        EXPECT_GE(area.Height(), 0);
        wnd.repaint();
    }
}
