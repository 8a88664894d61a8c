#pragma once
// The main toolbar. Its buttons are replaced whenever the screen changes; on the
// questionnaire results screen it also carries the Pre and Post session lists, which
// compare the answers before one session with those after another.
#include "platform/WinTypes.h"

#include <QToolBar>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QWidgetAction;

class CPrePostToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPrePostToolBar(QWidget* parent = nullptr);
    ~CPrePostToolBar() override;
    Q_DISABLE_COPY(CPrePostToolBar)

    // Replaces the buttons by those of the toolbar resource; `action` gives the action of
    // a command. False for an unknown resource (the buttons stay).
    bool LoadToolBar(WORD id, const std::function<QAction*(UINT)>& action);
    // The command of each position, 0 for a separator.
    std::vector<UINT> GetButtonIds() const;

    // The Pre/Post session lists: hidden before every load, placed after the buttons of
    // the results screen's toolbar.
    void HidePrePost();
    void ShowPrePost();
    // Both lists hold the sessions of the current client and protocol, the current
    // session chosen.
    void FillSessionLists();
    // The sessions of the client and protocol, by date; the item of `session` chosen (none
    // when the list has no such session).
    void FillSessionCombo(int client, int protocol, int session, QComboBox& combo);
    // A session was chosen in either list.
    void OnSelChange();
    // The block from the Pre session's answers with the Post session's final side, shown
    // on the results screen; "Session not choice." when a list has no choice.
    void LoadPrePost();

    QComboBox* cboPre = nullptr;
    QComboBox* cboPost = nullptr;
    QLabel* lblPre = nullptr;
    QLabel* lblPost = nullptr;

private:
    // The gap, label and list of Pre, then those of Post, in their order on the toolbar.
    std::array<QWidgetAction*, 6> prePost {};
};
