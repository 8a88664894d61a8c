#pragma once
// The base of the program's modal dialogs: OnInitDialog runs when the dialog is run,
// OK and Cancel go through OnOK and OnCancel, and Help opens the dialog's help topic.
// Every dialog runs through Prompt::Dialog, so tests drive it by its controls. A dialog
// runs at the size of its content, and its buttons leave room around their texts.
#include "platform/EndableDialog.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QPushButton>
#include <functional>

class QBoxLayout;

class CModalDialog : public QDialog, public IEndableDialog {
    Q_OBJECT
public:
    CModalDialog(UINT idd, QWidget* parent);
    ~CModalDialog() override;
    Q_DISABLE_COPY(CModalDialog)

    // OnInitDialog, then the modal run: Prompt::IdOk, Prompt::IdCancel, or the code the
    // dialog was ended with by EndDialog.
    int DoModal();
    // Ends the run with that code.
    void EndDialog(int result) { done(result); }
    // Ends the run with the Cancel result, without OnCancel (the dialog registry).
    void EndAsCancelled() override { done(QDialog::Rejected); }
    // The answer DoModal gives for a QDialog result.
    static int AnswerOf(int dialogResult);

    UINT GetDialogId() const { return nIDD; }

    virtual void OnInitDialog() { }
    virtual void OnOK() { accept(); }
    virtual void OnCancel() { QDialog::reject(); }
    // The dialog's topic of the program's help.
    void OnHelp();

    // The topic of a dialog template's help context.
    static void ShowDialogHelp(UINT idd);
    // F1 in a window of the program that is not a CModalDialog (a progress window, the
    // legend, the wizard) opens the topic of the template `idd` names, as Help does.
    static void HelpOnF1(QWidget* window, std::function<UINT()> idd);

    // What Help opens with the dialog's help context; the application sets it at
    // start-up. Without one the topic page opens directly. Returns the previous one.
    using HelpHook = std::function<void(DWORD contextId)>;
    static HelpHook SetHelpHook(HelpHook hook);

    // Escape and the close box come here.
    void reject() override { OnCancel(); }

protected:
    // F1 opens the dialog's topic, as Help does.
    void keyPressEvent(QKeyEvent* event) override;

    // A push button with its text, object name and control id; a click runs `slot`. It
    // is never narrower than its text with an average character on either side.
    template <typename D> QPushButton* Button(const QString& text, const char* name, int id, void (D::*slot)());
    // OK (the default button), Cancel and Help in a row, or in a column.
    QBoxLayout* StandardButtons(bool vertical);

private:
    QPushButton* MakeButton(const QString& text, const char* name, int id);

    UINT nIDD;
};

template <typename D>
QPushButton* CModalDialog::Button(const QString& text, const char* name, int id, void (D::*slot)())
{
    QPushButton* button = MakeButton(text, name, id);
    D* self = static_cast<D*>(this);
    connect(button, &QPushButton::clicked, self, [self, slot] { (self->*slot)(); });
    return button;
}

// Gives a control its object name and its control id (property "controlId").
template <typename W> W* Named(W* widget, const char* name, int id)
{
    widget->setObjectName(name);
    widget->setProperty("controlId", id);
    return widget;
}
