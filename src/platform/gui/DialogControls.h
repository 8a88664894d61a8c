#pragma once
// Pieces the dialogs are built from: an up-down button beside an edit field, and the
// reading of a whole number from an edit field with the framework's refusal.
#include <QWidget>

class QLineEdit;
class QToolButton;

// Two arrow buttons: a click on the up arrow steps by +1, on the down arrow by -1 (held,
// they repeat). What a step means is the dialog's: it moves its field within the field's
// limits; the button keeps no position of its own.
class CSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButton(QWidget* parent = nullptr);
    ~CSpinButton() override;
    Q_DISABLE_COPY(CSpinButton)

    // One click of an arrow.
    void StepUp() { emit stepped(+1); }
    void StepDown() { emit stepped(-1); }

signals:
    void stepped(int delta);

private:
    QToolButton* pUp;
    QToolButton* pDown;
};

// The whole number in the field (blanks around it allowed) within the 32-bit range.
// Anything else: "Please enter an integer." is said, the field shows `previous` again
// and the result is FALSE.
bool ReadInteger(QLineEdit* edit, int previous, int& value);
// The number as the field shows it ("%d").
void ShowInteger(QLineEdit* edit, int value);
