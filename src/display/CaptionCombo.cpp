#include "display/CaptionCombo.h"

#include "platform/gui/Help.h"

#include <QContextMenuEvent>

CCaptionCombo::CCaptionCombo(QWidget* parent)
    : QComboBox(parent)
{
    // A list to choose from: typed text would become items without item data.
    setEditable(false);
    // Only a choice by the user: a selection set by the program tells nothing.
    connect(this, &QComboBox::activated, this, [this] { emit Chosen(nIndex); });
}

CCaptionCombo::~CCaptionCombo() = default;

void CCaptionCombo::contextMenuEvent(QContextMenuEvent* event)
{
    Help::ShowContext(dwHelpId);
    event->accept();
}
