#include "app/OverlayFontField.h"

#include "platform/ButtonEdit.h"

#include <QPalette>
#include <QVariant>

namespace {
const char *const OverlayFontProperty = "overlayFont";
} // namespace

OverlayFont FieldOverlayFont(const ButtonEdit *field)
{
    const QVariant kept = field->property(OverlayFontProperty);
    return {kept.isValid() ? kept.value<QFont>() : field->font(), field->palette().color(QPalette::Text)};
}

void SetFieldOverlayFont(ButtonEdit *field, const QFont &font, const QColor &color)
{
    field->setProperty(OverlayFontProperty, font);
    // Only face and style are set on the field: its size is left to the page,
    // whose font the field inherits.
    QFont shown;
    shown.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    shown.setWeight(font.weight());
    shown.setItalic(font.italic());
    shown.setUnderline(font.underline());
    shown.setStrikeOut(font.strikeOut());
    field->setFont(shown);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
}
