#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The modal about box. Its title and version lines are set on every show,
// whatever the labels held before.
class Tf_about : public QDialog {
    Q_OBJECT
public:
    explicit Tf_about(QWidget *owner = nullptr);

    QLabel *Label1;       // product title
    QLabel *Label2;       // version line
    QFrame *Shape1;       // separator line
    QPushButton *BitBtn1; // "退出": closes with result 1

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};
