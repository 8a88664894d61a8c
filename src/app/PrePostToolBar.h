#pragma once
// The main toolbar. Its buttons are replaced whenever the screen changes; on the
// questionnaire results screen it also carries the Pre/Post session lists.
#include "platform/WinTypes.h"

#include <QToolBar>
#include <functional>

class QAction;

class CPrePostToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPrePostToolBar(QWidget* parent = nullptr);
    ~CPrePostToolBar() override;
    Q_DISABLE_COPY(CPrePostToolBar)

    // Replaces the buttons by those of the toolbar resource; `action` gives the action of
    // a command. False for an unknown resource (the buttons stay).
    bool LoadToolBar(WORD id, const std::function<QAction*(UINT)>& action);
    WORD GetLoadedId() const { return nLoadedId; }
    // The command of each position, 0 for a separator.
    std::vector<UINT> GetButtonIds() const;

    // The Pre/Post session lists: hidden before every load, placed after the results
    // screen's toolbar is loaded.
    void HidePrePost();
    void ShowPrePost();

private:
    WORD nLoadedId = 0;
};
