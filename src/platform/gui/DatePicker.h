#pragma once
// A date field that takes the date as a user types it: day, month and a four-digit year
// in the locale's order. A click on a part selects it, so that what is typed replaces it;
// any separator moves to the next part. After a part that was complete and moved on by
// itself, a separator or Tab does not skip the next part, and Shift+Tab goes to the part
// before the one typed. A part left incomplete stays as typed: the field never goes back
// to its last whole date by itself, and `TypedDate` says that there is none. Each part
// keeps what was typed into it, in any order: a day beyond its month (31 April, or 29
// February while the year shown is a common one) is never cut to the month's last, and
// while the parts name no day `TypedNoSuchDay` says so. The calendar drops down at the
// right.
#include <QDate>
#include <QDateEdit>
#include <QRegularExpressionMatch>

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

    // The date the field shows; invalid while a part of it is incomplete or the parts
    // name no day.
    QDate TypedDate() const;
    // Every part is complete, and together they name no day (31 April, 29 February 1975).
    bool TypedNoSuchDay() const;
    // Selects the first part left incomplete (the first part when none is).
    void SelectIncompletePart();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The day, month and year a text holds, each -1 where its part is incomplete.
    struct Parts {
        int day = -1;
        int month = -1;
        int year = -1;
        bool Complete() const { return day > 0 && month > 0 && year > 0; }
    };
    Parts PartsOf(const QString& text) const;
    // The digits of the day in a text (no match when it has none).
    QRegularExpressionMatch DayDigits(const QString& text) const;
    bool NoSuchDay(const QString& text) const;
    // The part in hand takes no further digit.
    bool CurrentPartFull() const;
    bool IsWhole(const QString& text) const;
    void OnTextChanged(const QString& text);
    // Puts the text typed back where the edit has shown its last whole date in its place.
    void KeepTyped();

    bool bMovedOn = false; // the last digit completed its part and the next one is current
    QString strTyped;      // the text as typed while it is no whole date; empty when it is
    QDate dBeforeTyped;    // the last whole date then
};
