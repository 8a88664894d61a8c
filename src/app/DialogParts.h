#pragma once
// The controls the workflow dialogs are built of: each carries its control id (property
// "controlId") and a name that tests find it by; the Help button opens the dialog's
// help topic.
#include "platform/WinTypes.h"

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

QPushButton* DialogButton(QWidget* dialog, const QString& text, const char* name, int controlId);
// The Help button (command 57670): the topic of the dialog's resource id.
QPushButton* HelpButton(QWidget* dialog, UINT dialogId);
QLabel* DialogText(QWidget* dialog, const QString& text, const char* name = nullptr, int controlId = -1);
