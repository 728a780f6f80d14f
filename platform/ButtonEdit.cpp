/*
 * Gives the line edit a child tool button whose click re-emits buttonClicked(), and keeps that
 * button as a square at the right end whenever the edit is resized.
 */
#include "platform/ButtonEdit.h"

#include <QStyle>
#include <QToolButton>

ButtonEdit::ButtonEdit(QWidget *parent) : QLineEdit(parent), button_(new QToolButton(this))
{
    button_->setObjectName(QStringLiteral("qt_buttonedit_button"));
    button_->setText(QStringLiteral("…"));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
    // Keeps typed text clear of the button: a 24-pixel-high edit gets a 20-pixel button plus a
    // 2-pixel inset, 22 pixels in all.
    setTextMargins(0, 0, 22, 0);
}

void ButtonEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int side = height() - 4;
    // Example: 100×24 gives a 20×20 button at x 78, y 2.
    button_->setGeometry(width() - side - 2, 2, side, side);
}
