#pragma once
// A date editor: a text field that takes a date typed whole, in the forms
// users write (typeddate.h), with a calendar behind its button (also
// Alt+Down, F4 or Ctrl+Enter). Enter, or leaving the field, shows the date
// in the locale's short form with a four-digit year; a text that is no date
// (31.02.2026) stays as typed, marked as refused, and the window refuses it
// too. Emptied, it holds no date. Up and Down step the day, month or year at
// the cursor, Page Up and Page Down the month; Escape goes back to the date
// it showed. No key typed into it reaches another control; Tab leaves it.
#include <QDate>
#include <QPointer>
#include <optional>

#include "buttonedit.h"

class QCalendarWidget;

namespace aging {

class DateEdit : public ButtonEdit {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date the text stands for; an invalid date when the editor is
    // empty or its text is no date.
    QDate value() const;
    // An invalid date empties the editor.
    void setValue(const QDate& date);
    bool isEmpty() const;
    // Text that is neither empty nor a date.
    bool holdsNoDate() const;
    // What Enter does: the date in the locale's short form, or text that is
    // no date marked as refused.
    void settle();
    // The calendar while it is open.
    QCalendarWidget* calendar() const;

    QSize sizeHint() const override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    std::optional<QDate> typedDate() const;
    QString shownForm() const;
    void markRefused(bool refused);
    // By days, months or years as the part at the cursor is; by months.
    void step(int steps, bool months);
    void openCalendar();

    // The text as last settled or set, which Escape brings back.
    QString settledText_;
    bool refused_ = false;
    QPointer<QCalendarWidget> calendar_;
};

}  // namespace aging
