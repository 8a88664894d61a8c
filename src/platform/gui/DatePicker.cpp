#include "platform/gui/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <vector>

namespace {

bool IsDigit(const QString& text)
{
    return text.size() == 1 && text[0].isDigit();
}

// A character typed between the parts: neither a digit nor a letter.
bool IsSeparator(const QString& text)
{
    return text.size() == 1 && text[0].isPrint() && !text[0].isLetterOrNumber();
}

// The runs of digits of a date's text, one per part.
const QRegularExpression& Digits()
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return digits;
}

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

CDatePicker::CDatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(TypedFormat(QLocale()));
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CDatePicker::OnTextChanged);
    // A day chosen in the calendar replaces what was typed, even the day the field had
    // before (the field may have put the typed text back as the calendar closed).
    const auto chosen = [this](QDate day) {
        strTyped.clear();
        setDate(day);
    };
    connect(calendarWidget(), &QCalendarWidget::clicked, this, chosen);
    connect(calendarWidget(), &QCalendarWidget::activated, this, chosen);
}

CDatePicker::~CDatePicker() = default;

QString CDatePicker::TypedFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    static const QRegularExpression monthName(QStringLiteral("(?<!M)MMMM?(?!M)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    format.replace(monthName, QStringLiteral("MM"));
    return format;
}

CDatePicker::Parts CDatePicker::PartsOf(const QString& text) const
{
    // The parts in the order of the format, each a run of digits between separators.
    std::vector<QString> runs;
    for (auto it = Digits().globalMatch(text); it.hasNext();)
        runs.push_back(it.next().captured());
    Parts parts;
    if (runs.size() != static_cast<size_t>(sectionCount()))
        return parts;
    for (int i = 0; i < sectionCount(); ++i) {
        const QString& run = runs[static_cast<size_t>(i)];
        const int value = run.toInt();
        switch (sectionAt(i)) {
        case DaySection:
            if (run.size() <= 2 && value >= 1 && value <= 31)
                parts.day = value;
            break;
        case MonthSection:
            if (run.size() <= 2 && value >= 1 && value <= 12)
                parts.month = value;
            break;
        case YearSection:
            if (run.size() == 4 && value >= 1)
                parts.year = value;
            break;
        default:
            break;
        }
    }
    return parts;
}

QRegularExpressionMatch CDatePicker::DayDigits(const QString& text) const
{
    int part = 0;
    for (auto it = Digits().globalMatch(text); it.hasNext(); ++part) {
        const QRegularExpressionMatch match = it.next();
        if (part < sectionCount() && sectionAt(part) == DaySection)
            return match;
    }
    return {};
}

bool CDatePicker::NoSuchDay(const QString& text) const
{
    const Parts parts = PartsOf(text);
    return parts.Complete() && !QDate::isValid(parts.year, parts.month, parts.day);
}

bool CDatePicker::TypedNoSuchDay() const
{
    return NoSuchDay(lineEdit()->text());
}

bool CDatePicker::CurrentPartFull() const
{
    const QString text = sectionText(currentSection()).trimmed();
    const int value = text.toInt();
    switch (currentSection()) {
    case DaySection:
        return text.size() >= 2 || value * 10 > 31;
    case MonthSection:
        return text.size() >= 2 || value * 10 > 12;
    default:
        return false;
    }
}

QValidator::State CDatePicker::validate(QString& input, int& pos) const
{
    const QString typed = input;
    const int typedPos = pos;
    const QValidator::State state = QDateEdit::validate(input, pos);
    // The edit cuts a day beyond its month to the month's last (29 February as the month
    // is typed while the year shown is a common one): the day stays as typed, and the
    // date is not whole until it exists.
    if (state == QValidator::Acceptable && input != typed && NoSuchDay(typed)) {
        const Parts was = PartsOf(typed);
        const Parts now = PartsOf(input);
        const QString day = QString::number(was.day);
        const QRegularExpressionMatch at = DayDigits(input);
        if (now.day != was.day && now.month == was.month && now.year == was.year && at.capturedLength() == day.size()) {
            // The text as the edit lays it out (its parts where it looks for them), with
            // the day typed.
            input.replace(at.capturedStart(), at.capturedLength(), day);
            pos = typedPos;
            return QValidator::Intermediate;
        }
    }
    return state;
}

void CDatePicker::fixup(QString& input) const
{
    // A day the month has not is left as typed, never cut to the month's last.
    if (!NoSuchDay(input))
        QDateEdit::fixup(input);
}

bool CDatePicker::IsWhole(const QString& text) const
{
    QString copy = text;
    int pos = 0;
    return validate(copy, pos) == QValidator::Acceptable;
}

QDate CDatePicker::TypedDate() const
{
    const QString text = lineEdit()->text();
    if ((!strTyped.isEmpty() && date() == dBeforeTyped) || !IsWhole(text))
        return QDate();
    return dateTimeFromText(text).date();
}

void CDatePicker::SelectIncompletePart()
{
    int part = 0;
    for (int i = 0; i < sectionCount(); ++i) {
        const Section section = sectionAt(i);
        const QString text = sectionText(section).trimmed();
        if (text.isEmpty() || text.toInt() == 0 || (section == YearSection && text.size() < 4)) {
            part = i;
            break;
        }
    }
    setSelectedSection(sectionAt(part));
}

void CDatePicker::OnTextChanged(const QString& text)
{
    strTyped = IsWhole(text) ? QString() : text;
    dBeforeTyped = date();
}

void CDatePicker::KeepTyped()
{
    if (strTyped.isEmpty() || lineEdit()->text() == strTyped)
        return;
    // A date set from outside, or stepped to, replaces what was typed.
    if (date() != dBeforeTyped) {
        strTyped.clear();
        return;
    }
    const bool selected = lineEdit()->hasSelectedText();
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(strTyped);
    }
    if (selected)
        setSelectedSection(currentSection());
}

bool CDatePicker::event(QEvent* event)
{
    // Leaving the field or one of its parts, the edit shows its last whole date again.
    const bool handled = QDateEdit::event(event);
    KeepTyped();
    return handled;
}

bool CDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit())
        KeepTyped();
    // The press has put the cursor into a part; the release selects that part, unless the
    // user dragged a selection of his own.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        setSelectedSection(currentSection());
        bMovedOn = false;
    }
    return QDateEdit::eventFilter(watched, event);
}

bool CDatePicker::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab count from the part the user typed, not from the one it moved on to.
    if (bMovedOn) {
        bMovedOn = false;
        if (next)
            return false;
        QDateEdit::focusNextPrevChild(false);
    }
    return QDateEdit::focusNextPrevChild(next);
}

void CDatePicker::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (IsSeparator(text)) {
        // A separator moves on to the next part, the locale's or another one ("/" in a field
        // shown with spaces), never out of the field; after a part that moved on by itself
        // the next part is current already.
        if (!bMovedOn && currentSectionIndex() + 1 < sectionCount())
            QDateEdit::focusNextPrevChild(true);
        bMovedOn = false;
        event->accept();
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    // Shift, say, comes before the key it modifies: a Shift+Tab or a shifted separator.
    if (IsModifierKey(event->key()))
        return;
    // A part completed by its digit moves on by itself, also while the parts name no day
    // yet (the edit moves on only from a whole date).
    if (IsDigit(text) && currentSection() == before && currentSectionIndex() + 1 < sectionCount() && TypedNoSuchDay()
        && CurrentPartFull())
        QDateEdit::focusNextPrevChild(true);
    bMovedOn = IsDigit(text) && currentSection() != before;
}

void CDatePicker::focusInEvent(QFocusEvent* event)
{
    bMovedOn = false;
    QDateEdit::focusInEvent(event);
}
