#include "app/PrePostToolBar.h"

#include "res/Resources.h"

#include <QAction>
#include <QToolButton>

namespace {
// The drawing inside a 48 x 32 button.
constexpr QSize kImageSize(36, 24);
} // namespace

CPrePostToolBar::CPrePostToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName("wndToolBar");
    setMovable(false);
    setFloatable(false);
    setIconSize(kImageSize);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

CPrePostToolBar::~CPrePostToolBar() = default;

bool CPrePostToolBar::LoadToolBar(WORD id, const std::function<QAction*(UINT)>& action)
{
    const ToolbarResource* res = FindToolbar(id);
    if (!res)
        return false;
    clear();
    for (UINT command : res->buttons) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        QAction* a = action(command);
        addAction(a);
        if (QWidget* button = widgetForAction(a))
            button->setFixedSize(kToolbarButtonWidth, kToolbarButtonHeight);
    }
    nLoadedId = id;
    return true;
}

std::vector<UINT> CPrePostToolBar::GetButtonIds() const
{
    std::vector<UINT> ids;
    for (QAction* a : actions())
        ids.push_back(a->isSeparator() ? 0u : a->property("commandId").toUInt());
    return ids;
}

void CPrePostToolBar::HidePrePost() { }

void CPrePostToolBar::ShowPrePost() { }
