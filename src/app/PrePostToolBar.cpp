/*
 * Builds a toolbar whose command buttons come from a resource table and which can carry two
 * session lists at its end. The six list items are made once in the constructor, kept in prePost,
 * and from then on just put on the bar or taken off it. LoadToolBar takes them off and does not
 * bring them back, so a screen that wants them calls ShowPrePost after the load and
 * FillSessionLists for their content. A user's choice in either list leads to LoadPrePost, which
 * reads both sessions through the shared block theApp.Questionnaire, composes the comparison into
 * that block and switches to results mode.
 */
#include "app/PrePostToolBar.h"

#include "app/AppState.h"
#include "context/ZelApp.h"
#include "database/FFDbase.h"
#include "database/QuestionnaireData.h"
#include "platform/Prompt.h"
#include "platform/gui/ModalDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QWidgetAction>

namespace {
// The drawing inside a 48 x 32 button.
constexpr QSize kImageSize(36, 24);
// The controls' sizes and the gap before each label.
constexpr int kComboWidth = 170;
constexpr int kLabelWidth = 80;
constexpr int kLabelHeight = 26;
constexpr int kGapWidth = 40;

// The list starts hidden and empty. Its fixed width keeps the toolbar's layout the same whatever
// dates are filled in later.
QComboBox* SessionCombo(QWidget* parent, const char* name, UINT id, DWORD help)
{
    auto* combo = Named(new QComboBox(parent), name, static_cast<int>(id));
    combo->setProperty("helpContextId", static_cast<uint>(help));
    combo->setFixedWidth(kComboWidth);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->hide();
    return combo;
}

QLabel* PrePostLabel(QWidget* parent, const char* text, const char* name)
{
    auto* label = Named(new QLabel(text, parent), name, static_cast<int>(IDW_PRE_POST_LABEL));
    label->setFixedSize(kLabelWidth, kLabelHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->hide();
    return label;
}

QWidget* Gap(QWidget* parent)
{
    auto* gap = new QWidget(parent);
    gap->setFixedWidth(kGapWidth);
    gap->hide();
    return gap;
}

// The action takes ownership of the widget and the bar owns the action, so neither needs deleting
// here.
QWidgetAction* Holding(QToolBar* bar, QWidget* widget)
{
    auto* action = new QWidgetAction(bar);
    action->setDefaultWidget(widget);
    return action;
}

// The session chosen in a list.
int ChosenSession(const QComboBox& combo)
{
    // With no current item this gives 0, which is no session, so callers test currentIndex first.
    return combo.currentData().toInt();
}

} // namespace

CPrePostToolBar::CPrePostToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName("wndToolBar");
    setMovable(false);
    setFloatable(false);
    setIconSize(kImageSize);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    cboPre = SessionCombo(this, "cboPre", IDW_PRE_COMBO, HID_PRE_COMBO);
    cboPost = SessionCombo(this, "cboPost", IDW_POST_COMBO, HID_POST_COMBO);
    lblPre = PrePostLabel(this, "Pre", "lblPre");
    lblPost = PrePostLabel(this, "Post", "lblPost");
    // ShowPrePost adds the items in this order. There are two Gap widgets because one widget
    // cannot stand in two places.
    prePost = { Holding(this, Gap(this)), Holding(this, lblPre), Holding(this, cboPre), Holding(this, Gap(this)),
        Holding(this, lblPost), Holding(this, cboPost) };
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the lists does not start a load.
    for (QComboBox* combo : { cboPre, cboPost })
        connect(combo, &QComboBox::activated, this, &CPrePostToolBar::OnSelChange);
}

CPrePostToolBar::~CPrePostToolBar() = default;

bool CPrePostToolBar::LoadToolBar(WORD id, const std::function<QAction*(UINT)>& action)
{
    const ToolbarResource* res = FindToolbar(id);
    // An unknown id is turned away before anything on the bar has changed.
    if (!res)
        return false;
    HidePrePost();
    clear();
    for (UINT command : res->buttons) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        QAction* a = action(command);
        addAction(a);
        // An action for which the bar made no widget has nothing to size.
        if (QWidget* button = widgetForAction(a))
            button->setFixedSize(kToolbarButtonWidth, kToolbarButtonHeight);
    }
    return true;
}

// The Pre/Post items are left out, so the result describes the loaded resource whether or not the
// lists are shown. Commands 5 and 7 with a separator between them give 5, 0, 7.
std::vector<UINT> CPrePostToolBar::GetButtonIds() const
{
    std::vector<UINT> ids;
    for (QAction* a : actions()) {
        if (std::find(prePost.begin(), prePost.end(), a) != prePost.end())
            continue;
        ids.push_back(a->isSeparator() ? 0u : a->property("commandId").toUInt());
    }
    return ids;
}

void CPrePostToolBar::HidePrePost()
{
    for (QWidgetAction* a : prePost) {
        // Removing an action that the bar does not hold has no effect, so this also works on the
        // first load, before ShowPrePost has run.
        removeAction(a);
        // The toolbar lets go of a control it no longer shows; it stays ours, hidden.
        QWidget* control = a->defaultWidget();
        control->setParent(this);
        control->hide();
    }
}

// The items go to the end of the bar, so the buttons must be loaded first.
void CPrePostToolBar::ShowPrePost()
{
    for (QWidgetAction* a : prePost) {
        // A control hidden while the toolbar held it left its action hidden too.
        a->setVisible(true);
        addAction(a);
        a->defaultWidget()->show();
    }
}

void CPrePostToolBar::FillSessionLists()
{
    const int client = static_cast<int>(theApp.nClientRecID);
    const int protocol = static_cast<int>(theApp.nProtocolRecID);
    const int session = static_cast<int>(theApp.nSessionRecID);
    FillSessionCombo(client, protocol, session, *cboPre);
    FillSessionCombo(client, protocol, session, *cboPost);
}

void CPrePostToolBar::FillSessionCombo(int client, int protocol, int session, QComboBox& combo)
{
    combo.clear();
    std::vector<CSessionRecord> sessions;
    // Without a database the list stays empty and has no choice.
    if (theApp.Database)
        theApp.Database->GetSessionList(client, protocol, sessions);
    for (const CSessionRecord& s : sessions)
        combo.addItem(QString::fromStdString(s.DateCreated.FormatLocale()), s.SessionRecID);
    // Qt makes the first item added to an empty list current, so the index must be set even when
    // the session is missing. For sessions 11, 12 and 13, session 12 gives index 1, while session
    // 20 gives -1 and clears the choice.
    combo.setCurrentIndex(combo.findData(session));
}

void CPrePostToolBar::OnSelChange()
{
    LoadPrePost();
}

void CPrePostToolBar::LoadPrePost()
{
    const std::string notChosen(LoadString(IDS_SESSION_NOT_CHOSEN));
    // This pointer is used across both loads, so a load has to fill the block in place and not
    // replace it.
    QuestionnaireData* block = theApp.Questionnaire.get();
    if (!block)
        return;
    const int client = static_cast<int>(theApp.nClientRecID);
    const int protocol = static_cast<int>(theApp.nProtocolRecID);
    // Each session's answers are read into an empty block: a row without them shows none.
    const auto load = [&](int session) {
        AppState::LoadSessionQuestionnaire(client, session, protocol);
        // The answers are returned as a copy because the next load writes into the same block.
        return *block;
    };
    if (cboPre->currentIndex() < 0) {
        Prompt::Show(notChosen, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    const QuestionnaireData preAnswers = load(ChosenSession(*cboPre));
    if (cboPost->currentIndex() < 0) {
        Prompt::Show(notChosen, "", Prompt::Ok, Prompt::Stop);
        return;
    }
    const QuestionnaireData postAnswers = load(ChosenSession(*cboPost));
    *block = ComposePrePost(preAnswers, postAnswers);
    // Without a view the composed block is still stored, and just the switch of screen is left
    // out.
    if (theApp.pView)
        theApp.SetViewMode(ScreenModes::kResultsMode);
}
