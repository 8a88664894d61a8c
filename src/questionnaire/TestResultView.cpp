/*
 * Draws the questionnaire results or the check list on a CDC, for a widget or for paper. The
 * window sets the view's nRow to 1 and calls OnDraw, which makes the fonts, measures the row
 * height and picks the page by the view mode. The drawing methods share nRow as a running row
 * counter, so their order fixes the layout and its final value gives the page height. In print the
 * item list is walked again for each page, and rows of other pages are skipped or pushed below the
 * bottom.
 */
#include "questionnaire/TestResultView.h"

#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "platform/gui/FontEnum.h"
#include "questionnaire/TestSheet.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <algorithm>

namespace {

constexpr UINT kBoxLeft = DT_VCENTER | DT_SINGLELINE;               // 0x24
constexpr UINT kBoxCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE; // 0x25
constexpr int kNormal = 0;
constexpr int kBold = 1;
constexpr int kSmall = 2;
// The picture's size and the area it is drawn in.
constexpr int kPictureSize = 150;
constexpr int kPictureX = 10;
constexpr int kPictureY = 10;

// The item indexes that open a section of the table, and the last item index of each
// printed page of the table (pages 2 to 4).
constexpr int kSectionStarts[6] = { 0, 32, 51, 58, 64, 76 };
constexpr int kPageEnds[3] = { 25, 50, 74 };

constexpr const char* kCheckListTitle = "CONSTITUTIONAL RHYTHM CHECK LIST";
constexpr const char* kCheckListText
    = "The Constitutional Rhythm represents the averaged rate of all biological rtythms. These biological "
      "rhythms include: Mental Rhythms, Brain Rhythms, Autonomic Rhythms, Emotional Rhythms, ans Physical Rhythms.";

// The picture drawn at `size` pixels square.
QImage ProfilePicture(int size)
{
    InitResources();
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QSvgRenderer svg(QString::fromStdString(IconPath(IDB_PROFILE)));
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

const QImage& ScreenProfilePicture()
{
    static const QImage picture = ProfilePicture(kPictureSize);
    return picture;
}

// Device units per screen pixel: 1 on the screen; on paper the dots that a pixel of a
// screen of 96 dpi covers, so that the page keeps the screen's proportions.
double PixelScale(const CDC* dc)
{
    if (!dc->IsPrinting())
        return 1.0;
    return std::max(1.0, dc->GetDeviceCaps(LOGPIXELSX) / 96.0);
}

int Scaled(const CDC* dc, int pixels)
{
    // Rounds to the nearest dot: at 600 dpi the scale is 600 / 96 = 6.25, so 150 pixels are 937.5
    // and give 938.
    return static_cast<int>(pixels * PixelScale(dc) + 0.5);
}

std::string MaritalText(int marital)
{
    static const char* const texts[4] = { "Single", "Married", "Divorced", "Widowed" };
    return marital >= 0 && marital < 4 ? texts[marital] : "";
}

// The date part of a date, in the user's locale.
std::string DateOnly(const COleDateTime& date)
{
    if (!date.IsValid())
        return {};
    // The whole part of an OLE date counts days and the fraction is the time, so the cut leaves
    // midnight: 45000.75 becomes 45000.
    COleDateTime day(static_cast<double>(static_cast<long long>(date.m_dt)));
    return day.FormatLocale();
}

// The words of item 61's checked boxes joined by ", ".
std::string ConsumptionText(int32_t element)
{
    // Each bit stands for one word in the order of ConsumptionWords: boxes 5 (bits 0 and 2) join
    // the first and third word, and 0 gives an empty text.
    const int boxes = ConsumptionBoxes(element);
    std::string text;
    for (int bit = 0; bit < 4; ++bit) {
        if ((boxes & (1 << bit)) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += ConsumptionWords[bit];
    }
    return text;
}

// The blanks of a wrapped text: line breaks and tabs of a multi-line answer count as one.
std::string WithBlanks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the CR of a CR LF pair is dropped and the LF becomes the blank, so a Windows line
        // break gives one blank, not two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    return out;
}

// The end of the UTF-8 character that starts at `pos`.
size_t NextChar(const std::string& s, size_t pos)
{
    ++pos;
    // Bytes of the form 10xxxxxx continue a character, so a cut at the returned position never
    // splits one: for the two bytes C3 A9 at 0 the result is 2.
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
        ++pos;
    return pos;
}

int Extent(const CDC* dc, const std::string& s)
{
    return dc->GetTextExtent(s).cx;
}

} // namespace

CTestResultView::CTestResultView()
{
    if (QApplication::style())
        nScrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

CTestResultView::~CTestResultView() = default;

int CTestResultView::PageWidth(const CDC* dc) const
{
    return dc->GetDeviceCaps(HORZRES) - nScrollBarWidth;
}

void CTestResultView::OnDraw(CDC* dc)
{
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    // A font remembered from an earlier dc must not be selected into this one, so the flag is
    // cleared before the first SelectFont.
    bFontSaved = false;
    CreateFonts(dc);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    // Measured with the font the dc arrived with. At least 1, since pixel heights are divided by
    // it and the loops that move nRow down a printed page would not end with 0.
    nTextHeight = std::max(1, tm.tmHeight);
    if (theApp.GetViewMode() == ScreenModes::kCheckListMode)
        DrawCheckList(dc);
    else
        DrawResults(dc);
    nPageWidth = PageWidth(dc);
    nPageHeight = (nRow + 3) * nTextHeight;
    dc->RestoreDC(saved);
}

void CTestResultView::CreateFonts(CDC* dc)
{
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const bool printing = dc->IsPrinting() != FALSE;
    struct Wanted {
        CFont* font;
        int height;
        int width;
        int weight;
    };
    // On paper the sizes follow the dc's own font and the small font is about two thirds as high,
    // 90 giving 59; on the screen the heights are fixed and the small font is not bold.
    const int smallHeight = static_cast<int>(0.66f * static_cast<float>(tm.tmHeight));
    const int smallWidth = static_cast<int>(0.66f * static_cast<float>(tm.tmAveCharWidth));
    const Wanted printer[3] = { { &fontBold, tm.tmHeight, tm.tmAveCharWidth, FW_BOLD },
        { &fontNormal, tm.tmHeight, tm.tmAveCharWidth, FW_NORMAL }, { &fontSmall, smallHeight, smallWidth, FW_BOLD } };
    const Wanted screen[3]
        = { { &fontNormal, 12, 0, FW_NORMAL }, { &fontSmall, 10, 0, FW_NORMAL }, { &fontBold, 12, 0, FW_BOLD } };
    const char* face = printing ? "Courier New" : "MS Sans Serif";
    for (const Wanted& f : printing ? printer : screen) {
        lfWork = LOGFONT();
        lfWork.lfFaceName = face;
        EnumFirstFont(*dc, face, lfWork);
        lfWork.lfHeight = f.height;
        if (printing)
            lfWork.lfWidth = f.width;
        lfWork.lfWeight = f.weight;
        // The fonts are members rebuilt at each OnDraw, so the previous one is released before a
        // new one is created in it.
        f.font->DeleteObject();
        f.font->CreateFontIndirect(&lfWork);
    }
}

void CTestResultView::SelectFont(CDC* dc, int kind)
{
    // Putting the dc's own font back first keeps fontSaved the font from before the first
    // SelectFont, never one of the three made here. One restore at the end of drawing is then
    // enough, however many calls came between.
    if (bFontSaved) {
        dc->SelectObject(fontSaved);
        bFontSaved = false;
    }
    const CFont& font = kind == kBold ? fontBold : kind == kSmall ? fontSmall : fontNormal;
    fontSaved = dc->SelectObject(font);
    bFontSaved = true;
}

void CTestResultView::BoxText(
    CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text, UINT format)
{
    dc->Rectangle(left, top, right, bottom);
    RECT rc { left + indent, top, right, bottom };
    dc->DrawText(text, &rc, format);
}

void CTestResultView::DrawBoxText(
    CDC* dc, int left, int top, int right, int bottom, int indent, const std::string& text, UINT format, int kind)
{
    SelectFont(dc, kind);
    BoxText(dc, left, top, right, bottom, indent, text, format);
}

void CTestResultView::WrapText(CDC* dc, const std::string& source, std::vector<std::string>& out, int margin)
{
    out.clear();
    const std::string text = WithBlanks(source);
    // margin is the part of the device width left unused. Widths are measured in the font selected
    // in dc, so callers select one first; a line has to stay narrower than limit.
    const int limit = std::max(1, dc->GetDeviceCaps(HORZRES) - margin);
    // Empty text comes through here as one empty line, so the result has at least one line.
    if (Extent(dc, text) < limit) {
        out.push_back(text);
        return;
    }
    std::string rest = text;
    while (!rest.empty()) {
        std::string line = rest;
        size_t next = line.size();
        while (Extent(dc, line) >= limit) {
            // Cuts at the last blank until the line fits: "one two three" with room for "one two"
            // is cut at 7, and next = 8 drops the blank so that rest becomes "three".
            const size_t blank = line.rfind(' ');
            if (blank == std::string::npos) {
                // A word wider than the line: as many characters as fit, one at least.
                size_t end = NextChar(line, 0);
                // end already covers the first character and the first pass measures just that
                // one, so even a limit narrower than a character consumes something and the outer
                // loop ends.
                for (size_t e = NextChar(line, end - 1); end < line.size(); e = NextChar(line, end)) {
                    if (Extent(dc, line.substr(0, e)) >= limit)
                        break;
                    end = e;
                }
                line.resize(end);
                next = end;
                break;
            }
            line.resize(blank);
            next = blank + 1;
        }
        out.push_back(line);
        rest.erase(0, next);
        if (Extent(dc, rest) < limit)
            break;
    }
    out.push_back(rest);
}

void CTestResultView::DrawLabelledText(
    CDC* dc, const std::string& title, const std::string& text, int& row, int textHeight, int W, UINT format)
{
    DrawAnswer(dc, title, text, kBold, 1, row, textHeight, W, format);
}

void CTestResultView::DrawAnswer(CDC* dc, const std::string& title, const std::string& text, int lineKind, int minBoxes,
    int& row, int h, int W, UINT format)
{
    // The box runs from 10 to W - 10 and its text starts 10 further in: W - 20 - 10.
    const int boxWidth = W - 30;
    // Title and lines each take a box two rows high, and row ends on the top of the last box. From
    // row 15 a one-line answer fills 15 to 17 and 17 to 19 and leaves row at 17, so a caller adds
    // 2 before the next question.
    DrawBoxText(dc, 10, row * h, W - 10, (row + 2) * h, 10, title, format, kNormal);
    // The lines fit their boxes in the font they are drawn in.
    SelectFont(dc, lineKind);
    std::vector<std::string> lines;
    WrapText(dc, text, lines, dc->GetDeviceCaps(HORZRES) - boxWidth);
    for (const std::string& line : lines) {
        row += 2;
        DrawBoxText(dc, 10, row * h, W - 10, (row + 2) * h, 10, line, format, lineKind);
    }
    for (int boxes = static_cast<int>(lines.size()); boxes < minBoxes; ++boxes) {
        row += 2;
        DrawBoxText(dc, 10, row * h, W - 10, (row + 2) * h, 10, "", format, kNormal);
    }
}

void CTestResultView::DrawPicture(CDC* dc)
{
    // On paper as large as on the screen, drawn at the paper's resolution.
    const int x = Scaled(dc, kPictureX), y = Scaled(dc, kPictureY), size = Scaled(dc, kPictureSize);
    const QImage picture = size == kPictureSize ? ScreenProfilePicture() : ProfilePicture(size);
    dc->DrawImage(RECT { x, y, x + size, y + size }, picture, RECT { 0, 0, size, size });
}

void CTestResultView::DrawClientBlock(CDC* dc, int W)
{
    const CClientRecord& c = theApp.curClient;
    const std::string rows[7][4] = {
        { "Name:", c.FirstName + "  " + c.LastName, "Date:", "" },
        { "Street:", c.Street, "Birthdate:", DateOnly(c.Birthday) },
        { "Sex:", c.Sex != 0 ? "Female" : "Male", "Marital:", MaritalText(c.Marital) },
        { "City:", c.City, "Zip:", c.Zip },
        { "Home Phone:", c.HomePhone, "No. Children:", c.NoCnildren },
        { "Work Phone:", c.WorkPhone, "Referred By:", c.ReferredBy },
        { "Spouse's Name:", c.SpouseName, "Parent's Name:", c.ParentsName },
    };
    const int h = nTextHeight;
    for (int k = 0; k < 7; ++k) {
        const int y = (1 + 2 * k) * h;
        for (int side = 0; side < 2; ++side) {
            const int x = side == 0 ? W / 4 : W - W / 4;
            const std::string& label = rows[k][2 * side];
            const std::string& value = rows[k][2 * side + 1];
            SelectFont(dc, kNormal);
            dc->TextOut(x, y, label);
            const int gap = k == 0 && side == 0 ? 20 : 10;
            // Measured while the normal font that drew the label is still selected; after the
            // switch to bold the width would not match.
            const int valueX = x + Extent(dc, label) + gap;
            SelectFont(dc, kBold);
            dc->TextOut(valueX, y, value);
        }
    }
}

int CTestResultView::CellPadding() const
{
    return std::max(1, nTextHeight / 8);
}

void CTestResultView::DrawCellLines(
    CDC* dc, const std::vector<std::string>& lines, int left, int top, int right, int bottom)
{
    dc->Rectangle(left, top, right, bottom);
    SelectFont(dc, kSmall);
    // Equal slices of the cell inside a padding that keeps the lines off its frame.
    const int pad = CellPadding();
    // At least 1, as an empty list would otherwise divide by zero below; the cell then stays an
    // empty frame.
    const int n = std::max<int>(1, static_cast<int>(lines.size()));
    const int inner = std::max(0, bottom - top - 2 * pad);
    const int slice = inner / n;
    for (int j = 0; j < static_cast<int>(lines.size()); ++j) {
        const int sliceTop = top + pad + j * slice;
        // The last slice also takes the remainder of the division: a cell 50 high with padding 2
        // and three lines has 46 inside, in slices of 15, 15 and 16.
        RECT rc { left, sliceTop, right, j == n - 1 ? bottom - pad : sliceTop + slice };
        dc->DrawText(lines[static_cast<size_t>(j)], &rc, kBoxCentre);
    }
    SelectFont(dc, kBold);
}

std::vector<std::string> CTestResultView::ListLines(CDC* dc, int i, bool initial, int w)
{
    std::vector<std::string> lines;
    const QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return lines;
    if (i == kConsumptionItem - 1) {
        // Before the session measured in the normal font at the column's width; after it
        // in the bold font, 10 narrower.
        SelectFont(dc, initial ? kNormal : kBold);
        const int32_t element = (initial ? q->InitialAnswers : q->FinalAnswers)[i];
        WrapText(dc, ConsumptionText(element), lines, dc->GetDeviceCaps(HORZRES) - (initial ? w : w - 10));
    } else if (i == kFavoriteFoodsItem - 1) {
        for (const auto& t : initial ? q->InitialTexts : q->FinalTexts)
            lines.push_back(QuestionnaireText(t));
    }
    return lines;
}

int CTestResultView::RowSpan(CDC* dc, int i, int w)
{
    if (i != kConsumptionItem - 1 && i != kFavoriteFoodsItem - 1)
        return 2;
    const size_t n = std::max(ListLines(dc, i, true, w).size(), ListLines(dc, i, false, w).size());
    SelectFont(dc, kSmall);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    const long long need = static_cast<long long>(n) * tm.tmHeight + 2LL * CellPadding();
    const int h = std::max(1, nTextHeight);
    // Rounded up to whole rows: 5 lines of height 10 with padding 2 need 54 pixels, which at 16
    // per row is (54 + 15) / 16 = 4. The lower bound keeps a short list as high as a plain row.
    return static_cast<int>(std::clamp<long long>((need + h - 1) / h, 2, 1000));
}

void CTestResultView::DrawAnswerCell(CDC* dc, int i, bool initial, int left, int right, int w, int span)
{
    const QuestionnaireData* q = QuestionnaireBlock();
    if (!q)
        return;
    const int top = nRow * nTextHeight;
    const int bottom = (nRow + span) * nTextHeight;
    if (i == kConsumptionItem - 1 || i == kFavoriteFoodsItem - 1) {
        DrawCellLines(dc, ListLines(dc, i, initial, w), left, top, right, bottom);
    } else {
        const int32_t element = (initial ? q->InitialAnswers : q->FinalAnswers)[i];
        // Answers are stored from 0 and shown from 1, so a stored 9 prints as 10.
        DrawBoxText(dc, left, top, right, bottom, 0, std::to_string(element + 1), kBoxCentre, kBold);
    }
}

void CTestResultView::DrawResults(CDC* dc)
{
    const bool printing = dc->IsPrinting() != FALSE;
    const int page = printing && pPrintInfo ? static_cast<int>(pPrintInfo->nCurPage) : 1;
    const bool firstPage = !printing || page == 1;
    const int W = PageWidth(dc);
    // Half the width goes to three answer columns of w each: with W = 600, w is 100 and the
    // columns start at 300, 400 and 500.
    const int w = (W / 3) / 2;
    const int h = nTextHeight;
    const int vertRes = dc->GetDeviceCaps(VERTRES);

    if (firstPage)
        DrawPicture(dc);
    SelectFont(dc, kNormal);
    dc->SetBkMode(TRANSPARENT);

    const QuestionnaireData* q = QuestionnaireBlock();
    if (firstPage) {
        DrawClientBlock(dc, W);
        nRow = 15;
        if (q) {
            const auto question = [](UINT id) { return std::string(LoadString(id)); };
            DrawAnswer(dc, question(IDS_QUEST_PROBLEM), QuestionnaireText(q->Ans1), kBold, 1, nRow, h, W, kBoxLeft);
            nRow += 2;
            DrawAnswer(dc, question(IDS_QUEST_DURATION), QuestionnaireText(q->Ans2), kBold, 1, nRow, h, W, kBoxLeft);
            nRow += 2;
            DrawLabelledText(dc, question(IDS_QUEST_DONE_SO_FAR), QuestionnaireText(q->Ans3), nRow, h, W, kBoxLeft);
            nRow += 2;
            DrawAnswer(dc, question(IDS_QUEST_SUD), QuestionnaireText(q->Ans5), kNormal, 1, nRow, h, W, kBoxLeft);
            nRow += 2;
            // The medications take two boxes at least.
            DrawAnswer(dc, question(IDS_QUEST_MEDICATIONS), QuestionnaireText(q->Ans4), kBold, 2, nRow, h, W, kBoxLeft);
            const std::string steps[5] = { QuestionnaireText(q->Step1), QuestionnaireText(q->Step2),
                QuestionnaireText(q->Step3), QuestionnaireText(q->Step4), QuestionnaireText(q->Step5) };
            for (int s = 0; s < 5; ++s) {
                nRow += 2;
                DrawLabelledText(dc, "Step " + std::to_string(s + 1) + ":", steps[s], nRow, h, W, kBoxLeft);
            }
        }
        // The table follows on the screen; on paper it starts below the first page.
        if (printing) {
            // From here on fits() fails on page 1, so the loop below walks the items without
            // drawing them.
            while (nRow * h < vertRes)
                ++nRow;
        } else {
            nRow += 2;
        }
    }

    // On paper nothing runs past the page's bottom, into its margin: a row is drawn when it
    // ends on the page, a header or a section's row only with the row that follows it.
    const auto fits = [&](int rows) { return !printing || static_cast<long long>(nRow + rows) * h <= vertRes; };

    // The header keeps the font the step before left selected.
    const int top = nRow * h;
    if (fits(4)) {
        BoxText(dc, 10, top, W - 3 * w, top + 2 * h, 0, "CONDITION", kBoxCentre);
        BoxText(dc, W - 3 * w, top, W - 2 * w, top + 2 * h, 0, "PRESENT", kBoxCentre);
        BoxText(dc, W - 2 * w, top, W - w, top + 2 * h, 0, "PAST", kBoxCentre);
        BoxText(dc, W - w, top, W - 10, top + 2 * h, 0, "CHANGE", kBoxCentre);
    }

    const std::vector<std::string> items = CTestSheet::ItemTexts();
    SelectFont(dc, kNormal);
    int span = 2; // the rows of the row drawn last
    for (int i = 0; i < kQuestionnaireItems; ++i) {
        if (!ItemForClient(i + 1))
            continue;
        // Items of pages already printed are skipped before nRow moves, so page 3 puts its first
        // item, from index 26 on, near the top.
        if (printing && ((i < 26 && page > 2) || (i < 51 && page > 3) || (i < 75 && page > 4)))
            continue;
        nRow += span;
        // A list answer's row is as high as its lines need.
        span = RowSpan(dc, i, w);
        if (std::find(std::begin(kSectionStarts), std::end(kSectionStarts), i) != std::end(kSectionStarts)) {
            const size_t section = static_cast<size_t>(
                std::find(std::begin(kSectionStarts), std::end(kSectionStarts), i) - std::begin(kSectionStarts));
            const int t = nRow * h, b = (nRow + 2) * h;
            if (fits(2 + span)) {
                DrawBoxText(dc, 10, t, W - 3 * w, b, 0, QuestionnaireSections[section].resultTitle, kBoxLeft, kBold);
                dc->Rectangle(W - 3 * w, t, W - 2 * w, b);
                dc->Rectangle(W - 2 * w, t, W - w, b);
                dc->Rectangle(W - w, t, W - 10, b);
            }
            // Advanced even when the title did not fit. The item's fits(span) is then the same
            // test as fits(2 + span) was, so a title and its first row appear together or not at
            // all.
            nRow += 2;
            SelectFont(dc, kNormal);
        }
        if (fits(span)) {
            const int t = nRow * h, b = (nRow + span) * h;
            DrawBoxText(dc, 10, t, W - 3 * w, b, 10, items[static_cast<size_t>(i)], kBoxLeft, kNormal);
            DrawAnswerCell(dc, i, true, W - 3 * w, W - 2 * w, w, span);
            std::string change;
            if (q && i != kConsumptionItem - 1 && i != kFavoriteFoodsItem - 1) {
                // The stored offset of 1 cancels out: 3 before and 6 after give "+3", a fall
                // brings its own minus sign and no change shows "0".
                const int d = q->FinalAnswers[i] - q->InitialAnswers[i];
                change = std::to_string(d);
                if (d > 0)
                    change.insert(change.begin(), '+');
            }
            DrawBoxText(dc, W - w, t, W - 10, b, 0, change, kBoxCentre, kBold);
            DrawAnswerCell(dc, i, false, W - 2 * w, W - w, w, span);
        }
        SelectFont(dc, kNormal);
        // The rest of the table falls below this printed page.
        if (printing && std::find(std::begin(kPageEnds), std::end(kPageEnds), i) != std::end(kPageEnds))
            while (nRow * h < vertRes * page - 1)
                ++nRow;
    }

    SelectFont(dc, kBold);
    // Steps over the last table row and leaves a gap of two. On a printed page whose remaining
    // items were pushed below the bottom, fits(2) then fails, so the legend is not repeated there.
    nRow += span + 2;
    const bool legend = fits(2);
    if (legend)
        dc->TextOut(20, nRow * h, "1 - 'no such symptom'");
    nRow += 1;
    if (legend)
        dc->TextOut(20, nRow * h, "10- 'as much as you can imagine'");
    if (bFontSaved) {
        dc->SelectObject(fontSaved);
        bFontSaved = false;
    }
}

void CTestResultView::DrawCheckList(CDC* dc)
{
    const bool printing = dc->IsPrinting() != FALSE;
    const int horzSize = std::max(1, dc->GetDeviceCaps(HORZSIZE));
    // Pixels per millimetre times 10: 4800 dots over 200 mm give 24 and so 240 per centimetre. The
    // division comes first, so a fraction of a dot per millimetre is dropped.
    const int cm = (dc->GetDeviceCaps(HORZRES) / horzSize) * 10;
    const int W = PageWidth(dc);
    const int h = nTextHeight;
    DrawPicture(dc);
    SelectFont(dc, kNormal);
    // The two columns fill W less half a centimetre at each side: W = 800 and cm = 40 give H = 380
    // and m = 20, so the boxes run 20 to 400 and 400 to 780.
    const int H = (W - cm) / 2;
    const int m = cm / 2;
    dc->SetBkMode(TRANSPARENT);

    SelectFont(dc, kBold);
    dc->TextOut(W / 4, nRow * h, kCheckListTitle);

    SelectFont(dc, kNormal);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    std::vector<std::string> lines;
    // Right of the picture, on paper as on the screen.
    WrapText(dc, kCheckListText, lines, 3 * tm.tmMaxCharWidth + Scaled(dc, 180));
    nRow += 2;
    for (const std::string& line : lines) {
        nRow += 1;
        dc->TextOut(Scaled(dc, 190), nRow * h, line);
    }

    SelectFont(dc, printing ? kSmall : kBold);
    nRow += 4;
    dc->Rectangle(m, nRow * h, H + m, (nRow + 3) * h);
    dc->Rectangle(H + m, nRow * h, W - m, (nRow + 3) * h);
    // Each caption is centred in a strip of two rows inside the box of three; the second strip
    // starts one row lower, so the captions sit one row apart.
    RECT left { m, nRow * h, H + m, (nRow + 2) * h };
    RECT right { H + m, nRow * h, W - m, (nRow + 2) * h };
    dc->DrawText("Indications For Slow Life Energy Rhythm", &left, kBoxCentre);
    dc->DrawText("Indications For Fast Life Energy Rhythm", &right, kBoxCentre);
    nRow += 1;
    left = { m, nRow * h, H + m, (nRow + 2) * h };
    right = { H + m, nRow * h, W - m, (nRow + 2) * h };
    dc->DrawText("(Needs Fast Activation) RED SIDE", &left, kBoxCentre);
    dc->DrawText("(Needs Slow Activation) BLUE SIDE", &right, kBoxCentre);
    if (bFontSaved) {
        dc->SelectObject(fontSaved);
        bFontSaved = false;
    }
}

// ---------------------------------------------------------------- the window

CTestResultWnd::CTestResultWnd(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("CTestResultWnd");
    setProperty("controlId", static_cast<int>(IDW_TEST_RESULT));
    setProperty("helpContextId", static_cast<uint>(HID_RESULTS));
    // Qt does not clear the background with this attribute, so paintEvent has to cover every
    // exposed pixel, which its white image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTestResultWnd::~CTestResultWnd() = default;

void CTestResultWnd::Print(CDC* dc, CPrintInfo* info)
{
    // Drawing only moves nRow onward, so each printed page has to start it again at 1.
    m_View.nRow = 1;
    m_View.SetPrintInfo(info);
    m_View.OnDraw(dc);
}

DWORD CTestResultWnd::OnHelpHitTest() const
{
    return theApp.GetViewMode() == ScreenModes::kCheckListMode ? HID_CHECK_LIST : HID_RESULTS;
}

void CTestResultWnd::OnPaint(CDC* dc)
{
    m_View.nRow = 1;
    // Asked before drawing, so that this paint already passes the new page size on; a paint
    // without a pending resize leaves the scroll range alone.
    if (takeRelayoutRequest && takeRelayoutRequest())
        bResize = TRUE;
    m_View.OnDraw(dc);
    setProperty("helpContextId", static_cast<uint>(OnHelpHitTest()));
    if (!bResize)
        return;
    bResize = FALSE;
    // The scroll range changes after this paint, never inside it: to nothing first, which
    // takes the view back to the top left, then to the page.
    const int width = m_View.nPageWidth;
    const int height = m_View.nPageHeight;
    // Queued on this, so Qt drops the call if the window is destroyed first. The sizes are
    // captured by value, since another paint may change the view before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, width, height] {
            if (!setScrollSizes)
                return;
            setScrollSizes(0, 0);
            setScrollSizes(width, height);
        },
        Qt::QueuedConnection);
}

void CTestResultWnd::paintEvent(QPaintEvent* event)
{
    const QRect clip = event->rect();
    if (clip.isEmpty())
        return;
    // Only the exposed part gets an image, but the full page is laid out at each paint, so the
    // page size stays right for a small clip.
    QImage image(clip.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CImageDC dc(image, ScreenCaps());
        dc.SetViewportOrg(-clip.x(), -clip.y());
        OnPaint(&dc);
    }
    QPainter painter(this);
    painter.drawImage(clip.topLeft(), image);
}
