#include "platform/gui/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>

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
    bMovedOn = IsDigit(text) && currentSection() != before;
}

void CDatePicker::focusInEvent(QFocusEvent* event)
{
    bMovedOn = false;
    QDateEdit::focusInEvent(event);
}
