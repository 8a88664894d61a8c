#include "platform/gui/DatePicker.h"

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

} // namespace

CDatePicker::CDatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(TypedFormat(QLocale()));
    lineEdit()->installEventFilter(this);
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

bool CDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The press has put the cursor into a part; the release selects that part, unless the
    // user dragged a selection of his own.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        setSelectedSection(currentSection());
        bMovedOn = false;
    }
    return QDateEdit::eventFilter(watched, event);
}

void CDatePicker::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (bMovedOn && IsSeparator(text)) {
        bMovedOn = false;
        event->accept();
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    bMovedOn = IsDigit(text) && currentSection() != before;
}

void CDatePicker::focusInEvent(QFocusEvent* event)
{
    bMovedOn = false;
    QDateEdit::focusInEvent(event);
}
