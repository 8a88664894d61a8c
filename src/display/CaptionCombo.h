#pragma once
// A combo box of a multi-page window's header strip: its caption stands left of it (the
// window paints it), a selection by the user is told through Chosen, and its context menu
// opens its help topic.
#include "platform/WinTypes.h"

#include <QComboBox>
#include <string>

class CCaptionCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CCaptionCombo(QWidget* parent = nullptr);
    ~CCaptionCombo() override;
    Q_DISABLE_COPY(CCaptionCombo)

    int nIndex = 0; // 0 the first combo, 1 the second
    std::string strCaption;
    DWORD dwHelpId = 0;

signals:
    // The user chose an item; the combo's index (0 the first combo, 1 the second).
    void Chosen(int index);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
