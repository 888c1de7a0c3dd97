/*
 * A line edit with a small button drawn inside its right end; a click on the button or Ctrl+Enter
 * emits buttonClicked, while the button never takes the focus from the text.
 */
#include "buttonedit.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace aging {
namespace {

constexpr int buttonWidth = 17;

bool isCtrlEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           event.modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

ButtonEdit::ButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
    button_->setText(QStringLiteral("\u2026"));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setAccessibleName(QStringLiteral("Choose from the list"));
    button_->setAutoRaise(false);
    // The right margin matches the button's width, so typed text stops short of the button.
    setTextMargins(0, 0, buttonWidth, 0);
    connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

void ButtonEdit::keyPressEvent(QKeyEvent* event) {
    if (isCtrlEnter(*event)) {
        // Ctrl+Enter goes through the button's clicked signal, the same path as a mouse click, and
        // never reaches the line edit.
        button_->click();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ButtonEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // Inside the frame: for a 120-wide field with a 2-pixel frame, the button starts at x = 101.
    button_->setGeometry(width() - frame - buttonWidth, frame, buttonWidth, height() - 2 * frame);
}

}  // namespace aging
