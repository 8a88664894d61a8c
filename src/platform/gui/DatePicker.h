#pragma once
// A date field that takes the date as a user types it: day, month and a four-digit year
// in the locale's order. A click on a part selects it, so that what is typed replaces it;
// a separator typed after a part that was complete (and moved on by itself) does not skip
// the next part. The calendar drops down at the right.
#include <QDateEdit>

class QLocale;

class CDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit CDatePicker(QWidget* parent = nullptr);
    ~CDatePicker() override;
    Q_DISABLE_COPY(CDatePicker)

    // The locale's short date form with the month as a number and the year in four
    // digits ("M/d/yy" becomes "M/d/yyyy", "d MMM yyyy" "d MM yyyy").
    static QString TypedFormat(const QLocale& locale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool bMovedOn = false; // the last digit completed its part and the next one is current
};
