#include "display/CaptionCombo.h"

#include "platform/gui/Help.h"
#include "platform/gui/WindowMessage.h"

#include <QContextMenuEvent>
#include <QCoreApplication>

CCaptionCombo::CCaptionCombo(QWidget* parent)
    : QComboBox(parent)
{
    // A list to choose from: typed text would become items without item data.
    setEditable(false);
    connect(this, &QComboBox::activated, this, &CCaptionCombo::OnSelChange);
}

CCaptionCombo::~CCaptionCombo() = default;

void CCaptionCombo::OnSelChange()
{
    // The parent reads the new selection when the message arrives.
    if (QWidget* parent = parentWidget())
        QCoreApplication::postEvent(parent, new CWindowMessage(kSelChangeMessage + static_cast<UINT>(nIndex)));
}

void CCaptionCombo::contextMenuEvent(QContextMenuEvent* event)
{
    Help::ShowContext(dwHelpId);
    event->accept();
}
