#pragma once
// A dialog's label of a control: its mnemonic moves the focus to the control.
#include <QLabel>

inline QLabel* BuddyLabel(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
