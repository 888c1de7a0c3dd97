#include "dateedit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/format.h"
#include "typeddate.h"

using namespace Qt::Literals::StringLiterals;

namespace aging {
namespace {

enum class Part { Day, Month, Year };

struct PartSpan {
    Part part;
    int start;
    int length;
};

// Where the day, the month and the year stand in the date as the format
// shows it.
std::vector<PartSpan> partsOf(const QDate& date, const QString& format, const QLocale& locale) {
    std::vector<PartSpan> spans;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        if (c == u'\'') {
            quoted = !quoted;
        } else {
            while (i + run < format.size() && format[i + run] == c) ++run;
            if (!quoted && (c == u'd' || c == u'M' || c == u'y'))
                spans.push_back({c == u'd'   ? Part::Day
                                 : c == u'M' ? Part::Month
                                             : Part::Year,
                                 int(locale.toString(date, format.left(i)).size()),
                                 int(locale.toString(date, format.mid(i, run)).size())});
        }
        i += run;
    }
    return spans;
}

// The part the cursor stands in or right after; the first when before all.
size_t partAt(const std::vector<PartSpan>& parts, int cursor) {
    size_t at = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].start <= cursor) at = i;
    return at;
}

QDate stepped(const QDate& date, Part part, int steps) {
    switch (part) {
        case Part::Day:
            return date.addDays(steps);
        case Part::Month:
            return date.addMonths(steps);
        case Part::Year:
            return date.addYears(steps);
    }
    return date;
}

}  // namespace

DateEdit::DateEdit(QWidget* parent) : ButtonEdit(parent) {
    button()->setText(QString());
    button()->setArrowType(Qt::DownArrow);
    button()->setAccessibleName(u"Open the calendar"_s);
    button()->setToolTip(u"Calendar (Alt+Down)"_s);
    connect(this, &ButtonEdit::buttonClicked, this, &DateEdit::openCalendar);
    // A new text, typed or set, takes the refusal back until it is settled.
    connect(this, &QLineEdit::textChanged, this, [this] { markRefused(false); });
}

std::optional<QDate> DateEdit::typedDate() const {
    return readTypedDate(text(), locale(), QDate::currentDate());
}

QString DateEdit::shownForm() const { return grid::displayDateFormat(locale()); }

QDate DateEdit::value() const { return typedDate().value_or(QDate()); }

void DateEdit::setValue(const QDate& date) {
    setText(date.isValid() ? locale().toString(date, shownForm()) : QString());
    settledText_ = text();
    markRefused(false);
}

QCalendarWidget* DateEdit::calendar() const { return calendar_; }

bool DateEdit::isEmpty() const { return text().trimmed().isEmpty(); }

bool DateEdit::holdsNoDate() const { return !isEmpty() && !typedDate(); }

// A date shows in the locale's short form; an empty text stays empty; text
// that is no date stays as typed for the user to mend, and says so.
void DateEdit::settle() {
    if (isEmpty()) {
        setValue(QDate());
        return;
    }
    if (const std::optional<QDate> date = typedDate())
        setValue(*date);
    else
        markRefused(true);
}

void DateEdit::markRefused(bool refused) {
    if (refused == refused_) return;
    refused_ = refused;
    const QString why = refused ? u"\"%1\" is not a date"_s.arg(text()) : QString();
    setToolTip(why);
    setAccessibleDescription(why);
    if (!refused) {
        setPalette(QPalette());
        return;
    }
    QPalette marked = palette();
    marked.setColor(QPalette::Text, QColor(0xA0, 0x00, 0x00));
    marked.setColor(QPalette::Base, QColor(0xFF, 0xE4, 0xE1));
    setPalette(marked);
}

// Stepping shows the settled form with the stepped part selected, so that
// digits typed then replace it. An empty editor shows today first.
void DateEdit::step(int steps, bool months) {
    const bool started = isEmpty();
    if (started) setValue(QDate::currentDate());
    const std::optional<QDate> date = typedDate();
    if (!date) {
        markRefused(true);
        return;
    }
    const std::vector<PartSpan> parts = partsOf(*date, shownForm(), locale());
    if (parts.empty()) return;
    size_t chosen = started ? 0 : partAt(parts, cursorPosition());
    if (months)
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i].part == Part::Month) chosen = i;
    const QDate next = started ? *date : stepped(*date, parts[chosen].part, steps);
    setValue(next);
    const PartSpan shown = partsOf(next, shownForm(), locale())[chosen];
    setSelection(shown.start, shown.length);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!plain) break;
            settle();
            return event->accept();
        case Qt::Key_Escape:
            setText(settledText_);
            markRefused(false);
            selectAll();
            return event->accept();
        case Qt::Key_F4:
            openCalendar();
            return event->accept();
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (alt && event->key() == Qt::Key_Down) {
                openCalendar();
                return event->accept();
            }
            step(event->key() == Qt::Key_Up ? 1 : -1, false);
            return event->accept();
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            step(event->key() == Qt::Key_PageUp ? 1 : -1, true);
            return event->accept();
        default:
            break;
    }
    ButtonEdit::keyPressEvent(event);
    // What a key types stays in the date, whatever the field made of it.
    if (plain && !event->text().isEmpty() && event->text().front().isPrint()) event->accept();
}

// Come to by the keyboard or with its window, the field has its text
// selected, so that a date typed replaces it whole; a click puts the cursor
// where it points, and back from a menu or the calendar nothing changes.
void DateEdit::focusInEvent(QFocusEvent* event) {
    ButtonEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

// A menu or the calendar opening takes the focus for a moment; the text is
// settled when the user leaves the field.
void DateEdit::focusOutEvent(QFocusEvent* event) {
    ButtonEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) settle();
}

void DateEdit::openCalendar() {
    if (calendar_) return;
    auto* popup = new QCalendarWidget(this);
    popup->setWindowFlags(Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFont(font());  // a window of its own takes no font from the field
    popup->setLocale(locale());
    popup->setAccessibleName(u"Calendar"_s);
    popup->setSelectedDate(typedDate().value_or(QDate::currentDate()));
    const auto choose = [this](QDate date) {
        setValue(date);
        calendar_->close();
    };
    connect(popup, &QCalendarWidget::clicked, this, choose);
    connect(popup, &QCalendarWidget::activated, this, choose);
    const QRect screen = this->screen()->availableGeometry();
    const QSize size = popup->sizeHint();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (at.y() + size.height() > screen.bottom())
        at.setY(mapToGlobal(QPoint()).y() - size.height());
    at.setX(
        std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())));
    popup->move(at);
    calendar_ = popup;
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);
}

// Qt sizes a field for seventeen x's; this one for its widest date, the
// day and month of every month being shown in the year's form.
QSize DateEdit::sizeHint() const {
    QSize hint = ButtonEdit::sizeHint();
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      locale().toString(QDate(2000, month, 28), shownForm())));
    hint.rwidth() += int(std::ceil(widest)) - int(std::ceil(17 * metrics.horizontalAdvance(u'x')));
    return hint;
}

}  // namespace aging
