/*
 * Keeps a window's line edits to one line by rewriting their text whenever a line break arrives in
 * it.
 */
#include "app/SingleLineEdits.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QRegularExpression>

QString SingleLineText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Breaks at the ends vanish and inner ones become spaces: "\nab\r\ncd\n" gives "ab cd", and
    // two breaks in a row give two spaces.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char(' '));
}

void KeepLineEditsSingleLine(QWidget *window)
{
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        // A spin box's own line edit is its child, and it is left alone.
        if (qobject_cast<QAbstractSpinBox *>(edit->parent()))
            continue;
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
            if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
                return;
            edit->setText(SingleLineText(text)); // comes back here once, without line breaks
        });
    }
}
