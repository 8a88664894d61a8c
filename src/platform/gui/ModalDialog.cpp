/*
 * Runs a dialog modally through Prompt::Dialog, turns Qt's result into a Prompt answer and
 * supplies the common buttons and help. DoModal lets the derived class fill itself in
 * OnInitDialog, fixes the size and then hands exec to the prompt handler. The Help button, F1 and
 * the shortcut of HelpOnF1 meet in ShowDialogHelp, which calls the one hook shared by the process
 * or else opens the topic directly.
 */
#include "platform/gui/ModalDialog.h"

#include "platform/Prompt.h"
#include "platform/gui/Help.h"
#include "res/ResourceIds.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <algorithm>

namespace {

// A dialog's push button: at least as wide as its text with an average character of room
// on either side inside its frame, also when the text changes.
class DialogButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        const QSize hint = QPushButton::sizeHint();
        return QSize(std::max(hint.width(), TextRoom()), hint.height());
    }
    QSize minimumSizeHint() const override
    {
        const QSize hint = QPushButton::minimumSizeHint();
        return QSize(std::max(hint.width(), TextRoom()), hint.height());
    }

private:
    int TextRoom() const
    {
        const QFontMetrics fm(font());
        QString shown = text();
        // Drops the mnemonic marker but keeps an escaped ampersand: "&Save" measures as "Save" and
        // "A && B" as "A & B".
        shown.remove(QRegularExpression("&(?!&)"));
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        return fm.horizontalAdvance(shown) + 2 * (fm.averageCharWidth() + frame);
    }
};

CModalDialog::HelpHook& Hook()
{
    static CModalDialog::HelpHook hook;
    return hook;
}
} // namespace

CModalDialog::CModalDialog(UINT idd, QWidget* parent)
    : QDialog(parent)
    , nIDD(idd)
{
    setModal(true);
}

CModalDialog::~CModalDialog() = default;

int CModalDialog::AnswerOf(int dialogResult)
{
    // Accepted is 1 and Rejected is 0 in Qt; a code given to EndDialog that is neither passes
    // through unchanged.
    if (dialogResult == QDialog::Accepted)
        return Prompt::IdOk;
    if (dialogResult == QDialog::Rejected)
        return Prompt::IdCancel;
    return dialogResult;
}

int CModalDialog::DoModal()
{
    // Called here and not in the constructor, where a virtual call would not reach the derived
    // class.
    OnInitDialog();
    // Sized to its content with the layout's margins, and not resizable.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A handler that returns 0 without calling exec gives Rejected, so the caller gets IdCancel.
    return AnswerOf(Prompt::Dialog(static_cast<int>(nIDD), static_cast<QDialog*>(this), [this] { return exec(); }));
}

CModalDialog::HelpHook CModalDialog::SetHelpHook(HelpHook hook)
{
    HelpHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void CModalDialog::OnHelp()
{
    ShowDialogHelp(nIDD);
}

void CModalDialog::ShowDialogHelp(UINT idd)
{
    const DWORD context = HID_BASE_RESOURCE + idd;
    if (Hook())
        Hook()(context);
    else
        Help::ShowContext(context);
}

void CModalDialog::HelpOnF1(QWidget* window, std::function<UINT()> idd)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    // idd is called at each press, so a window whose topic changes opens the current one.
    QObject::connect(f1, &QShortcut::activated, window, [idd = std::move(idd)] { ShowDialogHelp(idd()); });
}

void CModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton* CModalDialog::MakeButton(const QString& text, const char* name, int id)
{
    auto* button = Named(static_cast<QPushButton*>(new DialogButton(text, this)), name, id);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // the focused one instead of OK.
    button->setAutoDefault(false);
    return button;
}

QBoxLayout* CModalDialog::StandardButtons(bool vertical)
{
    auto* row = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (!vertical)
        row->addStretch();
    QPushButton* ok = Button("OK", "ok", Prompt::IdOk, &CModalDialog::OnOK);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(Button("Cancel", "cancel", Prompt::IdCancel, &CModalDialog::OnCancel));
    row->addWidget(Button("Help", "help", static_cast<int>(ID_HELP), &CModalDialog::OnHelp));
    if (vertical)
        row->addStretch();
    return row;
}
