/*
 * Copies the main window's overlay and output-size controls into plain settings structs, so the
 * preview and the encoder work from values rather than widgets. Both readers only read the form
 * and change nothing on it.
 */
#include "app/OverlaySettings.h"

#include "app/MainWindow.h"
#include "app/OverlayFontField.h"
#include "app/RadioGroup.h"

#include "platform/ButtonEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>

namespace {

OverlayPlace place(const QGroupBox *group, const QSpinBox *x, const QSpinBox *y)
{
    // The place pairs the radio group's checked index, or -1 when none is checked, with the two
    // spin box offsets.
    return {RadioGroupIndex(group), x->value(), y->value()};
}

} // namespace

FrameOverlaySettings ReadOverlaySettings(const TForm1 &form)
{
    FrameOverlaySettings s;
    s.maskOn = form.ck_frame->isChecked();
    s.maskPath = form.e_frame->text();
    s.watermarkPath = form.e_image->text();
    s.watermarkPercent = form.e_sfbl->value();
    s.watermarkPlace = place(form.rg_image, form.e_x_i, form.e_y_i);
    s.text = form.e_text->text();
    // The overlay font is the one kept on the field when one has been set, not the font the field
    // shows, whose size is the page's.
    s.textFont = FieldOverlayFont(form.e_text);
    s.textPlace = place(form.rg_text, form.e_x_t, form.e_y_t);
    s.lyricSample = form.e_lrc->text();
    s.lyricFont = FieldOverlayFont(form.e_lrc);
    s.lyricPlace = place(form.rg_lrc, form.e_x_l, form.e_y_l);
    s.timeFont = FieldOverlayFont(form.e_time);
    s.timePlace = place(form.rg_time, form.e_time_x, form.e_time_y);
    return s;
}

OutputSizeSettings ReadOutputSizeSettings(const TForm1 &form)
{
    OutputSizeSettings s;
    s.sizeChoice = form.cb_size->currentText();
    s.width = form.e_w->value();
    s.height = form.e_h->value();
    s.fitToScreen = form.ck_size->isChecked();
    return s;
}
