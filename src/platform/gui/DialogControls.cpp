/*
 * Builds the two-arrow stepper and carries whole numbers between an edit field and an int. Reading
 * and showing work as a pair: text that does not parse brings up a prompt, after which the field
 * is rewritten from the number the caller passed as previous.
 */
#include "platform/gui/DialogControls.h"

#include "platform/Prompt.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <string>

CSpinButton::CSpinButton(QWidget* parent)
    : QWidget(parent)
    , pUp(new QToolButton(this))
    , pDown(new QToolButton(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QToolButton* b : { pUp, pDown }) {
        b->setAutoRepeat(true);
        // Without a focus policy the arrows leave the keyboard focus where it was when they are
        // clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        column->addWidget(b);
    }
    pUp->setObjectName("up");
    pUp->setArrowType(Qt::UpArrow);
    pDown->setObjectName("down");
    pDown->setArrowType(Qt::DownArrow);
    connect(pUp, &QToolButton::clicked, this, &CSpinButton::StepUp);
    connect(pDown, &QToolButton::clicked, this, &CSpinButton::StepDown);
}

CSpinButton::~CSpinButton() = default;

bool ReadInteger(QLineEdit* edit, int previous, int& value)
{
    const std::string text = edit->text().trimmed().toStdString();
    int parsed = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // A leading plus is taken as the framework takes it.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    // from_chars takes a minus but no plus, hence the skip above: "+5" gives 5, while "+-5" keeps
    // its plus and is refused. ptr must reach the end, so "12a" is refused too, as is a number too
    // large for an int.
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    if (begin == end || ec != std::errc() || ptr != end) {
        Prompt::Show("Please enter an integer.", "", Prompt::Ok, Prompt::Exclamation);
        ShowInteger(edit, previous);
        return false;
    }
    // Written on success alone; after a refusal the caller's value is untouched.
    value = parsed;
    return true;
}

void ShowInteger(QLineEdit* edit, int value)
{
    edit->setText(QString::number(value));
}
