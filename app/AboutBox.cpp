/*
 * Builds a fixed-size modal dialog with two labels, a separator line and a button that ends the
 * dialog with result 1. The label texts are filled in by FormShow, which showEvent calls on every
 * show before centring the dialog on the primary screen's available area and handing over to the
 * base handler. Two local helpers give fonts a pixel size and set a widget's text colour through
 * its palette.
 */
#include "app/AboutBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace {
// The size is in pixels, like the fixed widget geometry below, so text and label boxes stay in
// step.
QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // Only WindowText changes; the palette's other roles are copied from the widget and set back
    // unchanged.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}
} // namespace

Tf_about::Tf_about(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("f_about"));
    setWindowTitle(QStringLiteral("关于......"));
    setModal(true);
    setFont(pixelFont(QStringLiteral("宋体"), 13));
    // The children are placed with absolute geometry and no layout, so the dialog cannot be
    // resized.
    setFixedSize(417, 232);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(191, 32, 209, 21);
    Label1->setFont(pixelFont(QStringLiteral("隶书"), 21));
    setTextColor(Label1, Qt::red);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(206, 60, 180, 13);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(pixelFont(QStringLiteral("宋体"), 13, true));
    setTextColor(Label2, Qt::black);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setGeometry(12, 184, 394, 1);

    BitBtn1 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(331, 193, 71, 25);
    // done(1) ends the modal loop with result 1, the value of QDialog::Accepted.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });

    // The labels draw only their text, so the dialog's background shows behind them.
    for (QLabel *label : {Label1, Label2})
        label->setAttribute(Qt::WA_TranslucentBackground);
}

void Tf_about::showEvent(QShowEvent *event)
{
    FormShow();
    // Subtracting rect().center() turns the screen centre into the top-left corner that centres
    // the 417×232 dialog; without a primary screen the dialog stays where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void Tf_about::FormShow()
{
    Label1->setText(QStringLiteral("青禾photoreel转换器"));
    Label2->setText(QStringLiteral("(Ver1.20 2017-07-11)"));
}
