// The questionnaire results and the check-list form: the table's cells and the free
// answers' boxes on the recording context, the printed pages of a PDF, and the screen.
#include "questionnaire/TestResultView.h"

#include "QuestFixture.h"
#include "context/ZelApp.h"
#include "database/QuestionnaireData.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QPdfWriter>
#include <algorithm>

namespace {

// A fixed size, so the expected positions don't depend on the machine's display.
const DeviceCaps kScreen = DeviceCaps::Display(1024, 768);

struct Cell {
    std::vector<std::string> lines; // the texts drawn in the cell, top to bottom
    std::vector<int> heights;       // their fonts' cell heights
    // A single line gives its text; any other number gives the count in brackets, so three lines
    // read "<3>" and a cell with nothing drawn "<0>".
    std::string Text() const { return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + ">"; }
};
struct TableRow {
    std::string condition;
    Cell present, past, change;
};

// The table's item rows as the recording drew them, in order.
std::vector<TableRow> ItemRows(const DcLog& log, int W, int h)
{
    // The three answer columns are each a sixth of the width, set from the right edge. With W =
    // 1000, w is 166 and the columns start at 502, 668 and 834.
    const int w = (W / 3) / 2;
    std::vector<TableRow> rows;
    const auto texts = log.Find("DrawText");
    for (const DcRecord* r : texts) {
        // A condition cell: from x 10, indent 10, to the PRESENT column.
        if (r->v[0] != 20 || r->v[2] != W - 3 * w)
            continue;
        TableRow row;
        row.condition = r->text;
        const int top = r->v[1];
        const struct {
            Cell* cell;
            int left;
        } columns[] = { { &row.present, W - 3 * w }, { &row.past, W - 2 * w }, { &row.change, W - w } };
        // A text belongs to the row when its top lies less than two text heights below the
        // condition's top. The upper bound is open, so a row that starts exactly two heights down
        // is not taken in. The small lines of a list cell all fall inside the range.
        for (const auto& c : columns)
            for (const DcRecord* t : texts)
                if (t->v[0] == c.left && t->v[1] >= top && t->v[1] < top + 2 * h) {
                    c.cell->lines.push_back(t->text);
                    c.cell->heights.push_back(t->width);
                }
        rows.push_back(row);
    }
    return rows;
}

// The boxes drawn below a free-text question up to the next question: their texts.
std::vector<std::string> AnswerBoxes(const DcLog& log, const std::string& question, int W)
{
    std::vector<std::string> boxes;
    bool in = false;
    for (const DcRecord* r : log.Find("DrawText")) {
        // Questions and answer boxes run from x 20 to W - 10. The table's condition cells also
        // start at 20 but end at the PRESENT column, so the right edge is what keeps them out.
        if (r->v[0] != 20 || r->v[2] != W - 10)
            continue;
        if (r->text == question) {
            in = true;
            continue;
        }
        if (!in)
            continue;
        // Only a text in the normal weight can be the next question, so a bold answer that holds
        // "? " or starts with "Step " stays an answer. An answer in the normal font is kept as
        // long as it has neither mark.
        if (r->weight == FW_NORMAL && (r->text.rfind("Step ", 0) == 0 || r->text.find("? ") != std::string::npos))
            break;
        boxes.push_back(r->text);
    }
    return boxes;
}

// The DrawText record of that text; null when none was drawn.
const DcRecord* FindDrawnText(const DcLog& log, const std::string& text)
{
    // The first match in drawing order wins, which matters for a text drawn more than once.
    for (const DcRecord* r : log.Find("DrawText"))
        if (r->text == text)
            return r;
    return nullptr;
}

std::string Question(UINT id)
{
    return std::string(LoadString(id));
}

// Adds a view and a recording context to the questionnaire fixture. A test fills Block(), draws,
// and reads positions and texts from the log. The view stays the same from one pass to the next,
// while the context is new each time.
class ResultsTest : public QuestTest {
protected:
    // One drawing pass of the results on a recording screen context.
    DcLog& Draw(const DeviceCaps& caps = kScreen)
    {
        // The returned log is reached through dc, which the next pass replaces, so read what is
        // needed from it before drawing again.
        dc = std::make_unique<CRecordingDC>(caps);
        // The row counter is left at the last row after a pass, so each pass sets it back to the
        // start.
        view.nRow = 1;
        view.OnDraw(dc.get());
        return dc->Log();
    }
    // The scroll bar's width is taken off for paper as well as for the screen.
    int W(const DeviceCaps& caps = kScreen) const { return caps.horzRes - view.nScrollBarWidth; }
    // The width of a text in the view's bold font.
    int BoldExtent(const std::string& text, const DeviceCaps& caps)
    {
        // Measuring on a context of its own keeps the call out of the drawing's log; the same caps
        // make the extent comparable with the drawn line.
        CRecordingDC m(caps);
        m.SelectObject(view.fontBold);
        return m.GetTextExtent(text).cx;
    }

    CTestResultView view;
    std::unique_ptr<CRecordingDC> dc;
};

// Plays the part of the print loop: one document, with the window asked to draw each page in turn.
// Letter paper at 300 dpi without margins is 2550 by 3300 pixels. A failed StartDoc ends only this
// helper, so the caller goes on and its own checks on the PDF must notice.
void PrintPages(CTestResultWnd& wnd, const std::string& path, int pages)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    CPrinterDC dc(writer);
    ASSERT_GT(dc.StartDoc("ZEL Document"), 0);
    CPrintInfo info;
    info.SetMaxPage(static_cast<unsigned>(pages));
    for (int p = 1; p <= pages; ++p) {
        dc.StartPage();
        info.nCurPage = static_cast<unsigned>(p);
        info.rectDraw = RECT { 0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES) };
        // What one page selects or sets on the context is undone before the next, so each page
        // starts from the same state.
        const int saved = dc.SaveDC();
        wnd.Print(&dc, &info);
        dc.RestoreDC(saved);
        dc.EndPage();
    }
    dc.EndDoc();
}

std::string PageText(const std::string& path, int page)
{
    const std::string p = std::to_string(page);
    // The same number as first and last page limits the output to that page, and the closing dash
    // sends it to standard output. The path stands in single quotes, so it must not contain one
    // itself.
    return Shell("pdftotext -f " + p + " -l " + p + " '" + path + "' -");
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(ResultsTest, TheTableSetsEachItemBeforeBesideAfterWithItsChange)
{
    QuestionnaireData& q = Block();
    // Scale answers are stored from 0 and shown one higher, with -1 for no answer shown as "0".
    // The change is the difference of the shown numbers: 2 and 6 show as 3 and 7, so "+4"; 4 and
    // -1 show as 5 and 0, so "-5". Item 61 is a set of bits instead: 5 is binary 0101, the first
    // and third boxes, "food, drugs". Items 61 and 62 have no change.
    const struct {
        int item;
        int32_t initial, final;
        const char* present;
        const char* past;
        const char* change;
    } cases[] = {
        { 1, 2, 6, "3", "7", "+4" },
        { 2, 4, 4, "5", "5", "0" },
        { 3, 4, -1, "5", "0", "-5" },
        { 4, -1, -1, "0", "0", "0" },
        { 5, 9, 0, "10", "1", "-9" },
        { 61, 5, -1, "food, drugs", "", "" },
        { 62, -1, -1, "<3>", "<3>", "" },
    };
    for (const auto& c : cases) {
        // Items are numbered from 1, the arrays from 0.
        q.InitialAnswers[c.item - 1] = c.initial;
        q.FinalAnswers[c.item - 1] = c.final;
    }
    SetQuestionnaireText(q.InitialTexts[0], "Pizza");
    SetQuestionnaireText(q.InitialTexts[1], std::string(20, 'n'));
    SetQuestionnaireText(q.FinalTexts[2], "Salad");
    Draw();
    const std::vector<TableRow> rows = ItemRows(dc->Log(), W(), view.nTextHeight);
    // The fixture's client is female, so every item has its row and the index is the item number
    // less one.
    ASSERT_EQ(rows.size(), 83u);
    for (int i = 0; i < 83; ++i)
        EXPECT_EQ(rows[static_cast<size_t>(i)].condition, QuestionnaireItems[i]);
    for (const auto& c : cases) {
        const TableRow& r = rows[static_cast<size_t>(c.item - 1)];
        EXPECT_EQ(r.present.Text(), c.present) << c.item;
        EXPECT_EQ(r.past.Text(), c.past) << c.item;
        EXPECT_EQ(r.change.Text(), c.change) << c.item;
    }
    // Item 62: three small lines a side, the full 20-character text whole.
    const TableRow& foods = rows[61];
    // An empty text is still drawn, so an unanswered line keeps its place: the past cell has
    // "Salad" third, after two blanks.
    EXPECT_EQ(foods.present.lines, (std::vector<std::string> { "Pizza", std::string(20, 'n'), "" }));
    EXPECT_EQ(foods.past.lines, (std::vector<std::string> { "", "", "Salad" }));
    for (int height : foods.present.heights)
        EXPECT_LT(height, rows[0].present.heights[0]) << "the small font";
    // A damaged mask counts by its four bits; no boxes and no answer are empty cells.
    q.InitialAnswers[60] = 0x2A;
    q.FinalAnswers[60] = 0;
    Draw();
    const std::vector<TableRow> again = ItemRows(dc->Log(), W(), view.nTextHeight);
    // 0x2A is binary 101010. Its low four bits are 1010, the second and fourth boxes; the bit
    // above them is ignored.
    EXPECT_EQ(again[60].present.Text(), "alcohol, tobacco");
    EXPECT_EQ(again[60].past.Text(), "");
}

TEST_F(ResultsTest, ListAnswersTakeTheHeightTheirLinesNeed)
{
    QuestionnaireData& q = Block();
    const char* foods[3] = { "Pizza with extra cheese", "Chocolate", "Salted peanuts" };
    for (int k = 0; k < 3; ++k) {
        SetQuestionnaireText(q.InitialTexts[k], foods[k]);
        // The final answers are the same texts in reverse order, so the two columns differ line by
        // line.
        SetQuestionnaireText(q.FinalTexts[k], foods[2 - k]);
    }
    // All four boxes are ticked, the longest list that item can show.
    q.InitialAnswers[kConsumptionItem - 1] = 0xF;
    q.FinalAnswers[kConsumptionItem - 1] = 0xF;
    const DeviceCaps letter = [] {
        DeviceCaps c = DeviceCaps::Printer(2550, 3300, 300);
        // The paper's size in millimetres: 2550 pixels at 300 dpi are 8.5 inches or 216 mm, and
        // 3300 are 11 inches or 279 mm.
        c.horzSize = 216;
        c.vertSize = 279;
        return c;
    }();
    const struct {
        const char* name;
        DeviceCaps caps;
        bool printing;
        // On paper a pass draws one page, and page 4 has to hold both list items and the row after
        // them.
        unsigned page;
    } targets[] = { { "screen", kScreen, false, 1 }, { "paper", letter, true, 4 } };
    for (const auto& t : targets) {
        dc = std::make_unique<CRecordingDC>(t.caps, t.printing);
        CPrintInfo info;
        info.nCurPage = t.page;
        // The view is given the address of a local, so it is cleared again after the drawing,
        // before info goes out of scope.
        view.SetPrintInfo(&info);
        view.nRow = 1;
        view.OnDraw(dc.get());
        view.SetPrintInfo(nullptr);
        const DcLog& log = dc->Log();
        // The local W hides the method of that name, hence this->.
        const int W = this->W(t.caps), w = (W / 3) / 2;
        // The cells of the two list items: each line inside its cell, clear of the others,
        // and the row's other cells as high as its list cells.
        for (int item : { kConsumptionItem, kFavoriteFoodsItem }) {
            const DcRecord* condition = FindDrawnText(log, QuestionnaireItems[item - 1]);
            ASSERT_NE(condition, nullptr) << t.name << " " << item;
            // The values of a DrawText record are left, top, right and bottom, so the condition
            // cell gives the height of the whole row.
            const int top = condition->v[1], bottom = condition->v[3];
            // Only PRESENT and PAST hold lists; the change cell of these items is empty and is
            // checked by its frame below.
            for (int left : { W - 3 * w, W - 2 * w }) {
                const RECT cell { left, top, left + w, bottom };
                std::vector<const DcRecord*> lines;
                // Blank lines are left out, so the count of three for the favorite foods means
                // three lines with text.
                for (const DcRecord* r : log.Find("DrawText"))
                    if (r->v[0] == left && r->v[1] >= top && r->v[3] <= bottom && !r->text.empty())
                        lines.push_back(r);
                ASSERT_FALSE(lines.empty()) << t.name << " " << item;
                if (item == kFavoriteFoodsItem) {
                    EXPECT_EQ(lines.size(), 3u) << t.name;
                }
                for (size_t k = 0; k < lines.size(); ++k) {
                    // The rectangle passed to the call starts on the cell's left edge, so the
                    // check uses the record's box, which has to lie strictly inside.
                    const RECT& b = lines[k]->box;
                    // Off the cell's frame: a pixel inside it all round.
                    EXPECT_TRUE(b.left > cell.left && b.top > cell.top && b.right < cell.right && b.bottom < cell.bottom)
                        << t.name << ": " << lines[k]->text << " at " << b.top << ".." << b.bottom << " in " << cell.top
                        << ".." << cell.bottom;
                    if (k > 0) {
                        EXPECT_LE(lines[k - 1]->box.bottom, lines[k]->box.top) << t.name << ": " << lines[k]->text;
                    }
                }
            }
            // The frame of the change cell must share the row's top and bottom. Its right edge is
            // W - 10, the table's margin, and not W.
            bool changeCell = false;
            for (const DcRecord* r : log.Find("Rectangle"))
                changeCell = changeCell || r->v == std::vector<int> { W - w, top, W - 10, bottom };
            EXPECT_TRUE(changeCell) << t.name << " " << item;
        }
        // The next row starts where the list row ends.
        const DcRecord* after = FindDrawnText(log, QuestionnaireItems[kFavoriteFoodsItem]);
        ASSERT_NE(after, nullptr) << t.name;
        EXPECT_EQ(after->v[1], FindDrawnText(log, QuestionnaireItems[kFavoriteFoodsItem - 1])->v[3]) << t.name;
    }
    CTestResultWnd wnd;
    // The PDF stays in the render folder for a look by eye; apart from the start of the document,
    // nothing about it is checked here.
    PrintPages(wnd, RenderedPath("results-lists.pdf"), 5);
}

TEST_F(ResultsTest, AMaleClientHasNoRowsForItemsTwentyTwoAndTwentyThree)
{
    theApp.curClient.Sex = 0;
    Draw();
    const std::vector<TableRow> rows = ItemRows(dc->Log(), W(), view.nTextHeight);
    // The two missing items close up: index 20 is still item 21, but index 21 is now item 24.
    ASSERT_EQ(rows.size(), 81u);
    EXPECT_EQ(rows[20].condition, "Arthritis");
    EXPECT_EQ(rows[21].condition, "Dizziness");
}

TEST_F(ResultsTest, FreeAnswersTakeTheirBoxesAndWrapToTheBoxWidth)
{
    QuestionnaireData& q = Block();
    SetQuestionnaireText(q.Ans4, "Aspirin");
    SetQuestionnaireText(q.Ans5, "Seven");
    SetQuestionnaireText(q.Step1, "Breathe slowly");
    Draw();
    const DcLog& log = dc->Log();
    EXPECT_EQ(AnswerBoxes(log, Question(IDS_QUEST_MEDICATIONS), W()), (std::vector<std::string> { "Aspirin", "" }))
        << "one line and one empty box";
    EXPECT_EQ(AnswerBoxes(log, Question(IDS_QUEST_DURATION), W()), (std::vector<std::string> { "" }))
        << "an empty answer takes one box";
    EXPECT_EQ(AnswerBoxes(log, "Step 1:", W()), (std::vector<std::string> { "Breathe slowly" }));
    EXPECT_EQ(AnswerBoxes(log, Question(IDS_QUEST_SUD), W()), (std::vector<std::string> { "Seven" }));
    const auto normal = log.Find("DrawText");
    // Searched in the whole log, as AnswerBoxes returns only texts and the weight is needed here.
    const auto sud = std::find_if(normal.begin(), normal.end(), [](const DcRecord* r) { return r->text == "Seven"; });
    ASSERT_NE(sud, normal.end());
    EXPECT_EQ((*sud)->weight, FW_NORMAL) << "the SUD's lines in the normal font";

    // On a narrow device: a long answer wraps, a word wider than the line is broken, and
    // no line is wider than its box (W - 30) in the bold font it is drawn in.
    const DeviceCaps narrow = DeviceCaps::Display(360, 600);
    const std::string words = "Headaches every morning, worse after long hours at the computer screen at work";
    const std::string word(80, 'm');
    // The field is a reference to an array, which keeps its length; a pointer would lose it. The
    // texts are references too, to the two strings above.
    const struct {
        UINT question;
        char (&field)[kAnswerWidth];
        const std::string& text;
    } longOnes[] = { { IDS_QUEST_PROBLEM, q.Ans1, words }, { IDS_QUEST_MEDICATIONS, q.Ans4, word } };
    for (const auto& l : longOnes)
        SetQuestionnaireText(l.field, l.text);
    Draw(narrow);
    for (const auto& l : longOnes) {
        // The narrow width has to be passed, since W() without an argument is that of the usual
        // screen.
        const std::vector<std::string> lines = AnswerBoxes(dc->Log(), Question(l.question), W(narrow));
        ASSERT_GE(lines.size(), 2u) << l.text;
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(BoldExtent(line, narrow), W(narrow) - 30) << line;
            // Wrapping drops the space at each break, so lines of words are joined with one again,
            // while the pieces of the single long word are joined with nothing. Equality with the
            // original then shows that no character was lost or repeated.
            joined += (joined.empty() || l.text == word ? "" : " ") + line;
        }
        EXPECT_EQ(joined, l.text);
    }
    // Two lines or more: no empty box for the medications.
    EXPECT_EQ(AnswerBoxes(dc->Log(), Question(IDS_QUEST_MEDICATIONS), W(narrow)).back().empty(), false);
}

TEST_F(ResultsTest, TheClientBlockAndThePageSize)
{
    const DcLog& log = Draw();
    const int h = view.nTextHeight;
    const auto outs = log.Find("Text");
    // A text that was not drawn gives (-1, -1), which fails the equal and the greater-than checks
    // alike instead of reading past the end.
    const auto at = [&](const std::string& text) {
        const auto it = std::find_if(outs.begin(), outs.end(), [&](const DcRecord* r) { return r->text == text; });
        return it == outs.end() ? POINT { -1, -1 } : POINT { (*it)->v[0], (*it)->v[1] };
    };
    EXPECT_EQ(at("Name:").x, W() / 4);
    EXPECT_EQ(at("Name:").y, h);
    EXPECT_EQ(at("Ann  Adams").y, h);
    EXPECT_GT(at("Ann  Adams").x, W() / 4);
    EXPECT_EQ(at("Marital:").x, W() - W() / 4);
    EXPECT_EQ(at("Married").y, 5 * h);
    EXPECT_EQ(at("Female").y, 5 * h);
    EXPECT_EQ(at("Parent's Name:").y, 13 * h);
    // The expected text comes from the same locale formatting, so the check holds under any date
    // format.
    EXPECT_EQ(at(COleDateTime(1980, 6, 15, 0, 0, 0).FormatLocale()).y, 3 * h) << "the birth date";
    EXPECT_EQ(log.Find("Image").size(), 1u) << "the picture";
    EXPECT_EQ(log.Find("Image")[0]->v, (std::vector<int> { 10, 10, 160, 160 }));
    // The legend is the last thing drawn; the page ends three rows below it.
    EXPECT_EQ(outs.back()->text, "10- 'as much as you can imagine'");
    EXPECT_EQ(view.nPageWidth, W());
    // The legend's y divided by the text height is its row: at row 180 the page would be 183 rows
    // high.
    EXPECT_EQ(view.nPageHeight, (outs.back()->v[1] / h + 3) * h);
}

TEST_F(ResultsTest, TheCheckListForm)
{
    // The callback reads this member at each call, so setting it before the drawing is enough to
    // change the form.
    nViewMode = 6;
    const DcLog& log = Draw();
    const auto outs = log.Find("Text");
    ASSERT_FALSE(outs.empty());
    EXPECT_EQ(outs[0]->text, "CONSTITUTIONAL RHYTHM CHECK LIST");
    EXPECT_EQ(outs[0]->v[0], W() / 4);
    EXPECT_EQ(outs[1]->v[0], 190);
    std::vector<std::string> boxes;
    for (const DcRecord* r : log.Find("DrawText"))
        boxes.push_back(r->text);
    // The whole list is compared, so an extra box or another order fails too.
    EXPECT_EQ(boxes,
        (std::vector<std::string> { "Indications For Slow Life Energy Rhythm",
            "Indications For Fast Life Energy Rhythm", "(Needs Fast Activation) RED SIDE",
            "(Needs Slow Activation) BLUE SIDE" }));
    EXPECT_TRUE(ItemRows(log, W(), view.nTextHeight).empty());
}

TEST_F(ResultsTest, PrintedOnFivePagesAndTheCheckListOnOne)
{
    QuestionnaireData& q = Block();
    SetQuestionnaireText(q.Ans1, "Back pain");
    SetQuestionnaireText(q.Step5, "Rest more");
    for (bool male : { false, true }) {
        SCOPED_TRACE(male ? "male" : "female");
        theApp.curClient.Sex = male ? 0 : 1;
        CTestResultWnd wnd;
        const std::string pdf = RenderedPath(male ? "results-male.pdf" : "results.pdf");
        PrintPages(wnd, pdf, 5);
        ASSERT_EQ(PdfPages(pdf), 5);
        const std::string first = PageText(pdf, 1);
        for (const char* part : { "Name:", "Adams", "Springfield", "Back pain", "Step 5:", "Rest more" })
            EXPECT_TRUE(Has(first, part)) << part;
        EXPECT_FALSE(Has(first, "CONDITION")) << "the table starts on page 2";
        const std::string second = PageText(pdf, 2);
        EXPECT_TRUE(Has(second, "CONDITION") && Has(second, "PRESENT") && Has(second, "CHANGE"));
        EXPECT_TRUE(Has(second, "1. PHYSIOLOGICAL"));
        EXPECT_FALSE(Has(second, "Name:"));
        int items = 0;
        // An item counts if its text stands anywhere in the page's text, so it must come out of
        // the PDF unbroken. The male page has two fewer, the rows left out for him.
        for (int i = 0; i < 83; ++i)
            if (Has(second, QuestionnaireItems[i]))
                ++items;
        EXPECT_EQ(items, male ? 24 : 26);
        // "Infertility" is on page 2 and "Stroke-related challenges" on page 3 for both sexes: the
        // page break stays between the same items and does not move up when two rows are missing.
        EXPECT_TRUE(Has(second, "Infertility"));
        EXPECT_FALSE(Has(second, "Stroke-related challenges"));
        EXPECT_EQ(Has(second, "Irregular periods"), !male);
        const std::string third = PageText(pdf, 3);
        EXPECT_TRUE(Has(third, "Stroke-related challenges") && Has(third, "2. EMOTIONAL"));
        EXPECT_FALSE(Has(third, "Infertility") || Has(third, "Loss of 'self'"));
        const std::string fifth = PageText(pdf, 5);
        EXPECT_TRUE(Has(fifth, "Difficulty expressing self") && Has(fifth, "Fewer contacts with friends"));
        EXPECT_TRUE(Has(fifth, "1 - 'no such symptom'"));
        // The legend follows the last row and must not show on the page before.
        EXPECT_FALSE(Has(PageText(pdf, 4), "no such symptom"));
    }

    nViewMode = 6;
    CTestResultWnd wnd;
    const std::string pdf = RenderedPath("check-list.pdf");
    PrintPages(wnd, pdf, 1);
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(Has(PageText(pdf, 1), "CONSTITUTIONAL RHYTHM CHECK LIST"));
}

TEST_F(ResultsTest, OnPaperNothingRunsPastThePagesBottomAndEachHeaderHasItsFirstRow)
{
    QuestionnaireData& q = Block();
    SetQuestionnaireText(q.Ans1, "Back pain");
    for (int k = 0; k < 3; ++k)
        SetQuestionnaireText(q.InitialTexts[k], "Pizza");
    // What is drawn below a page's bottom may show in the paper's margin: the table starts
    // on page 2, and nothing of it stands below page 1.
    const DeviceCaps letter = DeviceCaps::Printer(2550, 3300, 300);
    for (unsigned page = 1; page <= 5; ++page) {
        // Each page is drawn on a fresh context, so a log holds the records of that page alone.
        dc = std::make_unique<CRecordingDC>(letter, true);
        CPrintInfo info;
        info.nCurPage = page;
        view.SetPrintInfo(&info);
        view.nRow = 1;
        view.OnDraw(dc.get());
        view.SetPrintInfo(nullptr);
        const DcLog& log = dc->Log();
        for (const DcRecord& r : log.records) {
            if (r.op == "Rectangle" || r.op == "DrawText" || r.op == "Text") {
                EXPECT_LE(r.box.bottom, letter.vertRes) << "page " << page << ": " << r.op << " " << r.text;
            }
        }
        const DcRecord* header = FindDrawnText(log, "CONDITION");
        // Page 1 has no table header and each later page has its own.
        EXPECT_EQ(header != nullptr, page > 1) << "page " << page;
        if (!header)
            continue;
        // The row below the header: a section's title or an item.
        bool below = false;
        // The next row's top must be exactly the header's bottom. The limit of 20 takes in both
        // section titles and condition texts, and keeps out the answer columns, which start
        // further right.
        for (const DcRecord* r : log.Find("DrawText"))
            below = below || (r->v[1] == header->v[3] && r->v[0] <= 20 && !r->text.empty());
        EXPECT_TRUE(below) << "page " << page;
    }
}

TEST_F(ResultsTest, OnPaperThePictureKeepsItsScreenSizeClearOfTheTexts)
{
    SetQuestionnaireText(Block().Ans1, "Back pain");
    const DeviceCaps letter = DeviceCaps::Printer(2550, 3300, 300);
    // Screen pixels are 1/96 inch, so at 300 dpi the factor is 3.125. The corner 10 becomes 31.25,
    // rounded to 31, and the side 150 becomes 468.75, rounded to 469; the picture runs from 31 to
    // 500 both ways.
    const double k = 300.0 / 96.0;
    const RECT picture { static_cast<int>(10 * k + 0.5), static_cast<int>(10 * k + 0.5),
        static_cast<int>(10 * k + 0.5) + static_cast<int>(150 * k + 0.5),
        static_cast<int>(10 * k + 0.5) + static_cast<int>(150 * k + 0.5) };
    for (int mode : { 5, 6 }) {
        nViewMode = mode;
        dc = std::make_unique<CRecordingDC>(letter, true);
        CPrintInfo info;
        info.nCurPage = 1;
        view.SetPrintInfo(&info);
        view.nRow = 1;
        view.OnDraw(dc.get());
        view.SetPrintInfo(nullptr);
        const auto images = dc->Log().Find("Image");
        ASSERT_EQ(images.size(), 1u) << mode;
        EXPECT_EQ(images[0]->box, picture) << mode;
        for (const DcRecord& r : dc->Log().records) {
            if ((r.op == "Text" || r.op == "DrawText") && !r.text.empty()) {
                // Two rectangles overlap when each starts before the other ends, across and down.
                // With strict comparisons a text may touch the picture's edge.
                EXPECT_FALSE(r.box.left < picture.right && picture.left < r.box.right && r.box.top < picture.bottom
                    && picture.top < r.box.bottom)
                    << mode << ": " << r.text;
            }
        }
    }

    // Printed and rendered at 100 dpi: the black field above the word, on white.
    nViewMode = 5;
    CTestResultWnd wnd;
    const std::string pdf = RenderedPath("results-picture.pdf");
    PrintPages(wnd, pdf, 1);
    const std::string png = RenderedPath("results-picture");
    // With -singlefile the output name gets no page number, only the extension, which is why the
    // image is read from png + ".png".
    Shell("pdftoppm -f 1 -l 1 -r 100 -singlefile -png '" + pdf + "' '" + png + "'");
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    const double s = 100.0 / 96.0; // page pixels per screen pixel
    // Takes a point relative to the picture's corner at (10, 10) and scales it to the rendered
    // page: (75, 50) is screen point (85, 60) and page pixel (88, 62).
    const auto at = [&](int x, int y) { return qGray(page.pixel(static_cast<int>((10 + x) * s), static_cast<int>((10 + y) * s))); };
    // Rendering at another resolution blends edges, so nearly black and nearly white are accepted.
    EXPECT_LT(at(75, 50), 64) << "the black field";
    EXPECT_GT(at(5, 50), 192) << "white beside it";
    // The band holds 33 rows of 130 points, 4290 in all. Over 200 dark ones mean that something is
    // drawn, and fewer dark than light that it is not filled in.
    int dark = 0, light = 0;
    for (int y = 112; y < 145; ++y)
        for (int x = 10; x < 140; ++x)
            (at(x, y) < 128 ? dark : light) += 1;
    EXPECT_GT(dark, 200) << "the word under the field";
    EXPECT_GT(light, dark) << "letters, not a filled band";
}

TEST_F(ResultsTest, OnTheScreenTheScrollSizeFollowsTheFirstPaintAndEachPrint)
{
    // Declared before the window, whose callbacks hold references to them, so they outlive it.
    std::vector<std::pair<int, int>> sizes;
    bool printed = false;
    CTestResultWnd wnd;
    wnd.setScrollSizes = [&](int width, int height) {
        sizes.emplace_back(width, height);
        wnd.setMinimumSize(width, height);
    };
    // Reading the request also clears it, so one print leads to one new layout and not to one at
    // every paint.
    wnd.takeRelayoutRequest = [&printed] { return std::exchange(printed, false); };
    SetQuestionnaireText(Block().Ans1, "Back pain");
    wnd.resize(800, 600);
    wnd.show();
    // Two rounds, so that calls posted during the paint in the first are carried out by the
    // second.
    QApplication::processEvents();
    QApplication::processEvents();
    // Posted after the first paint: no range first, which takes the view to the top, then
    // the page.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], std::make_pair(0, 0));
    const int h = wnd.m_View.nTextHeight;
    // The live window takes the real screen's size, not the fixed one of the recordings.
    EXPECT_EQ(sizes[1].first, ScreenCaps().horzRes - wnd.m_View.nScrollBarWidth);
    // Three rows below the last one, as in the recorded pass.
    EXPECT_EQ(sizes[1].second, (wnd.m_View.nRow + 3) * h);
    EXPECT_GT(wnd.m_View.nRow, 180) << "the page holds every row";

    // A later paint leaves the size; one after printing lays it out again.
    wnd.update();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(sizes.size(), 2u);
    // Stands in for a print: the next paint finds the request and must report the same two sizes
    // again.
    printed = true;
    wnd.update();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[2], std::make_pair(0, 0));
    EXPECT_EQ(sizes[3], sizes[1]);

    // As wide as the page, so the point near its right edge, read below, lies inside the image.
    wnd.resize(sizes[1].first, 900);
    const QImage shot = wnd.grab().toImage();
    shot.save(QString::fromStdString(RenderedPath("results-screen.png")));
    // Nothing is scaled here, so the color must be exact.
    EXPECT_EQ(qGray(shot.pixel(75, 50)), 0) << "the picture's black field";
    int dark = 0, light = 0;
    // The same band as in the printed picture, now in window coordinates: 10 is added both ways
    // for the picture's corner.
    for (int y = 122; y < 155; ++y)
        for (int x = 20; x < 150; ++x)
            (qGray(shot.pixel(x, y)) < 128 ? dark : light) += 1;
    EXPECT_GT(dark, 200) << "the word under the field";
    EXPECT_GT(light, dark) << "letters, not a filled band";
    EXPECT_EQ(qGray(shot.pixel(sizes[1].first - 5, 5)), 255) << "the page beside the picture";
    // The help topic follows the view mode at the moment of the call, with no repaint in between.
    EXPECT_EQ(wnd.OnHelpHitTest(), HID_RESULTS);
    nViewMode = 6;
    EXPECT_EQ(wnd.OnHelpHitTest(), HID_CHECK_LIST);
}
