/*
 * Creates buttons and labels as children of the dialog passed in, so Qt deletes them with it and
 * callers only lay them out.
 */
#include "app/DialogParts.h"

#include "app/ZelApp.h"
#include "res/ResourceIds.h"

#include <QLabel>
#include <QPushButton>

QPushButton* DialogButton(QWidget* dialog, const QString& text, const char* name, int controlId)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(name);
    button->setProperty("controlId", controlId);
    // QDialog's push buttons are auto-default otherwise, and Enter would press the focused one
    // instead of the button a caller sets as default.
    button->setAutoDefault(false);
    return button;
}

QPushButton* HelpButton(QWidget* dialog, UINT dialogId)
{
    QPushButton* button = DialogButton(dialog, "Help", "help", static_cast<int>(ID_HELP));
    QObject::connect(button, &QPushButton::clicked, dialog,
        [dialogId] { theApp.WinHelp(HID_BASE_RESOURCE + dialogId, HELP_CONTEXT); });
    return button;
}

QLabel* DialogText(QWidget* dialog, const QString& text, const char* name, int controlId)
{
    auto* label = new QLabel(text, dialog);
    if (name)
        label->setObjectName(name);
    label->setProperty("controlId", controlId);
    label->setWordWrap(true);
    return label;
}
