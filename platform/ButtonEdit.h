#pragma once

#include <QLineEdit>

class QToolButton;

// An edit box with a small button at its right end (file and font pickers).
// The text is the control's value; clicking the button emits buttonClicked().
class ButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget *parent = nullptr);
    QToolButton *button() const { return button_; }

signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *button_;
};
