/*
 * Saves and restores a window's geometry and the values of its named input widgets in a section of
 * an ini file, one key per widget. kindOf sorts each widget into a Kind. walkStored visits the
 * tree the same way for Loader and Saver, whose switch cases match key for key. A child window is
 * not stored in its parent's section: it goes back through LoadFormState or SaveFormState and gets
 * its own section, named after its object name or class. Saving closes and reopens the file engine
 * around each child window.
 */
#include "common/FormState.h"

#include "common/FastIniFile.h"
#include "common/MessagePump.h"
#include "common/NumberText.h"
#include "common/Paths.h"
#include "platform/DialogService.h"
#include "platform/WindowFrame.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Lower bounds for a restored window size. They are applied after the work-area limits, so even a
// tiny work area yields at least 100 by 80.
constexpr int MinimumWindowWidth = 100;
constexpr int MinimumWindowHeight = 80;

// Every kind other than Container, Opaque and Window has one stored form, written by Saver::save
// and read back by Loader::load.
enum class Kind {
    Container, // no key; descended into
    Opaque,    // no key; Qt's own composite input widgets, not descended into
    Window,
    LineEdit,
    SpinBox,
    DoubleSpinBox,
    ListCombo,
    EditCombo,
    CheckBox,
    RadioGroup,
    RadioButton,
    SpeedButton,
    Slider,
    ColorDialog,
    SizingPanel,
    ImageView,
    PopupMenu,
};

QList<QRadioButton *> radioItems(QWidget *group)
{
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

bool isRadioGroup(QGroupBox *box)
{
    // Only widget children count. A group box with no child widgets, or with any other widget
    // among its radio buttons, stays a plain container.
    const QList<QWidget *> children = box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (children.isEmpty())
        return false;
    for (QWidget *child : children)
        if (!qobject_cast<QRadioButton *>(child))
            return false;
    return true;
}

bool hasZoom(QWidget *widget)
{
    // A zoom property counts whether it is declared on the class or set dynamically on the object.
    return widget->metaObject()->indexOfProperty("zoom") >= 0 || widget->property("zoom").isValid();
}

Kind kindOf(QWidget *widget)
{
    // QMenu and QColorDialog are windows themselves. They must be tested before isWindow so they
    // are stored as values in the parent's section rather than getting sections of their own.
    if (qobject_cast<QMenu *>(widget))
        return Kind::PopupMenu;
    if (qobject_cast<QColorDialog *>(widget))
        return Kind::ColorDialog;
    if (widget->isWindow())
        return Kind::Window;
    // The sizingPanel property wins over every widget class tested below it.
    if (widget->property("sizingPanel").toBool())
        return Kind::SizingPanel;
    if (qobject_cast<QGraphicsView *>(widget) || hasZoom(widget))
        return Kind::ImageView;
    if (qobject_cast<QLineEdit *>(widget))
        return Kind::LineEdit;
    if (qobject_cast<QSpinBox *>(widget))
        return Kind::SpinBox;
    if (qobject_cast<QDoubleSpinBox *>(widget))
        return Kind::DoubleSpinBox;
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable() ? Kind::EditCombo : Kind::ListCombo;
    if (qobject_cast<QCheckBox *>(widget))
        return Kind::CheckBox;
    if (qobject_cast<QRadioButton *>(widget))
        return Kind::RadioButton;
    if (qobject_cast<QToolButton *>(widget))
        return Kind::SpeedButton;
    if (qobject_cast<QSlider *>(widget))
        return Kind::Slider;
    if (auto *box = qobject_cast<QGroupBox *>(widget); box && isRadioGroup(box))
        return Kind::RadioGroup;
    // Reached only by input widgets that none of the cases above claim, such as date editors, push
    // buttons and tab bars. Their internals are not walked.
    if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QAbstractButton *>(widget)
        || qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QTabBar *>(widget))
        return Kind::Opaque;
    return Kind::Container;
}

bool storableName(const QString &name)
{
    // Qt names its own internal children with a "qt_" prefix, such as a spin box's line edit, so
    // they never get keys.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

int tagOf(const QObject *object)
{
    // A missing tag reads as 0, so with skipTag 0 every untagged widget is skipped.
    return object->property("tag").toInt();
}

QString sectionOf(const QWidget *window)
{
    const QString name = window->objectName();
    // Without an object name, the class name becomes the section, for example "QDialog".
    return name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name;
}

QString resolvedPath(const QString &iniPath)
{
    return iniPath.isEmpty() ? DefaultFormStatePath() : iniPath;
}

// The store's own engine keeps values exactly as written.
std::unique_ptr<TFastIniFile> openStore(const QString &path)
{
    auto ini = std::make_unique<TFastIniFile>(path);
    ini->SetStripComments(false);
    ini->SetStripQuotes(false);
    return ini;
}

int colorRef(const QColor &color)
{
    // Packs the colour as 0x00BBGGRR, the same layout FontText uses: pure red gives 0xFF, pure
    // blue 0xFF0000.
    return color.red() | color.green() << 8 | color.blue() << 16;
}

QColor fromColorRef(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

double zoomOf(QWidget *widget)
{
    // The horizontal scale factor is the zoom: a transform scaled by 1.5 reads as 150 percent.
    if (auto *view = qobject_cast<QGraphicsView *>(widget))
        return view->transform().m11() * 100;
    return widget->property("zoom").toDouble();
}

void setZoom(QWidget *widget, double percent)
{
    // The negated comparison also rejects NaN, so a zero, negative or unreadable zoom leaves the
    // view as it is.
    if (!(percent > 0))
        return;
    if (auto *view = qobject_cast<QGraphicsView *>(widget))
        view->setTransform(QTransform::fromScale(percent / 100, percent / 100));
    else
        widget->setProperty("zoom", percent);
}

int checkedIndex(const QList<QRadioButton *> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// Checks or clears a radio button; clearing needs auto-exclusiveness lifted.
void setRadioChecked(QRadioButton *button, bool checked)
{
    if (checked || !button->autoExclusive()) {
        button->setChecked(checked);
        return;
    }
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// Blocks the change signals of every radio button beside (and including) one.
std::vector<std::unique_ptr<QSignalBlocker>> blockRadioSiblings(QWidget *parent)
{
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QRadioButton *button : radioItems(parent))
        blockers.push_back(std::make_unique<QSignalBlocker>(button));
    return blockers;
}

void setRadioGroupIndex(QWidget *group, int index)
{
    const QList<QRadioButton *> items = radioItems(group);
    // Out-of-range indexes are clamped. With three buttons, 7 becomes 2, and any negative value
    // becomes -1, which clears them all.
    index = std::clamp(index, -1, static_cast<int>(items.size()) - 1);
    // The blockers live until the function returns. Neither the checked button nor the ones that
    // auto-exclusiveness unchecks emit a signal.
    const auto blockers = blockRadioSiblings(group);
    if (index >= 0) {
        // Checking one auto-exclusive button unchecks its siblings.
        items[index]->setChecked(true);
    } else {
        for (QRadioButton *button : items)
            setRadioChecked(button, false);
    }
}

QList<QWidget *> childWidgets(QWidget *parent)
{
    return parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
}

// Walks the widgets below `parent` as they are stored: a child window (it
// keeps a section of its own) goes to `onWindow`, every other widget with a
// value to store to `onItem`, and containers and sizing panels are walked into.
template <class OnWindow, class OnItem>
void walkStored(QWidget *parent, int skipTag, const OnWindow &onWindow, const OnItem &onItem)
{
    for (QWidget *widget : childWidgets(parent)) {
        const Kind kind = kindOf(widget);
        if (kind == Kind::Window) {
            onWindow(widget);
            continue;
        }
        // A widget is stored only when it has a value kind, a storable name and a tag other than
        // skipTag. A sizing panel skipped by its tag is still walked into.
        if (kind != Kind::Container && kind != Kind::Opaque && storableName(widget->objectName())
            && tagOf(widget) != skipTag)
            onItem(widget, kind, widget->objectName());
        // Sizing panels are both stored and walked into. Opaque widgets and stored leaf widgets
        // are not walked.
        if (kind == Kind::Container || kind == Kind::SizingPanel)
            walkStored(widget, skipTag, onWindow, onItem);
    }
}

// ---- loading ----

class Loader {
public:
    Loader(TFastIniFile &ini, QString section, QString path, int skipTag)
        : ini_(ini), section_(std::move(section)), path_(std::move(path)), skipTag_(skipTag) {}

    void walk(QWidget *parent)
    {
        // A child window is loaded from the same file with the same skip tag, but into its own
        // section.
        walkStored(parent, skipTag_, [&](QWidget *window) { LoadFormState(window, path_, skipTag_); },
                   [&](QWidget *widget, Kind kind, const QString &name) { load(widget, kind, name); });
    }

private:
    // The value of one widget; the cases mirror Saver::save, one read for each write.
    void load(QWidget *widget, Kind kind, const QString &name)
    {
        // Blocking signals keeps restored values from running the window's change handlers while
        // loading.
        const QSignalBlocker blocker(widget);
        // Each read passes the widget's current value as the default, so a missing key leaves the
        // widget unchanged.
        switch (kind) {
        case Kind::LineEdit: {
            auto *edit = static_cast<QLineEdit *>(widget);
            edit->setText(ini_.ReadString(section_, name, edit->text()));
            break;
        }
        case Kind::SpinBox: {
            auto *spin = static_cast<QSpinBox *>(widget);
            int value = 0;
            // A text that is not an integer keeps the current value rather than resetting it.
            if (TryStrToInt(ini_.ReadString(section_, name, QString::number(spin->value())), value))
                spin->setValue(value);
            break;
        }
        case Kind::DoubleSpinBox: {
            auto *spin = static_cast<QDoubleSpinBox *>(widget);
            double value = 0;
            if (TryStrToFloat(ini_.ReadString(section_, name, FloatToText(spin->value())), value))
                spin->setValue(value);
            break;
        }
        case Kind::ListCombo: {
            auto *combo = static_cast<QComboBox *>(widget);
            int index = ini_.ReadInteger(section_, name, 0);
            // A saved -1, meaning no selection, becomes the first item.
            if (index == -1)
                index = 0;
            // The restored index is also kept as the combo box's tool tip text.
            combo->setToolTip(QString::number(index));
            combo->setCurrentIndex(index);
            break;
        }
        case Kind::EditCombo: {
            auto *combo = static_cast<QComboBox *>(widget);
            combo->setCurrentText(ini_.ReadString(section_, name, combo->currentText()));
            break;
        }
        case Kind::CheckBox: {
            auto *check = static_cast<QCheckBox *>(widget);
            check->setChecked(ini_.ReadBool(section_, name, check->isChecked()));
            break;
        }
        case Kind::RadioGroup:
            setRadioGroupIndex(widget, ini_.ReadInteger(section_, name, checkedIndex(radioItems(widget))));
            break;
        case Kind::RadioButton: {
            auto *radio = static_cast<QRadioButton *>(widget);
            const bool checked = ini_.ReadBool(section_, name, radio->isChecked());
            // Checking this button unchecks its siblings, so their signals are blocked too while
            // it changes.
            const auto blockers = blockRadioSiblings(radio->parentWidget());
            setRadioChecked(radio, checked);
            break;
        }
        case Kind::SpeedButton:
            // Speed buttons keep their stored value in the tool tip, the same text Saver writes.
            widget->setToolTip(ini_.ReadString(section_, name, widget->toolTip()));
            break;
        case Kind::Slider: {
            auto *slider = static_cast<QSlider *>(widget);
            slider->setValue(ini_.ReadInteger(section_, name, slider->value()));
            break;
        }
        case Kind::ColorDialog: {
            auto *dialog = static_cast<QColorDialog *>(widget);
            dialog->setCurrentColor(fromColorRef(ini_.ReadInteger(section_, name, colorRef(dialog->currentColor()))));
            break;
        }
        case Kind::SizingPanel: {
            // Width and height are separate keys, name_width and name_height, and each is applied
            // on its own. The layout is then activated so the children follow the new size.
            const int width = ini_.ReadInteger(section_, name + "_width", widget->width());
            widget->resize(width, widget->height());
            const int height = ini_.ReadInteger(section_, name + "_height", widget->height());
            widget->resize(widget->width(), height);
            if (QLayout *layout = widget->layout())
                layout->activate();
            break;
        }
        case Kind::ImageView:
            setZoom(widget, ini_.ReadFloat(section_, name, zoomOf(widget)));
            break;
        case Kind::PopupMenu:
            for (QAction *action : static_cast<QMenu *>(widget)->actions()) {
                if (!storableName(action->objectName()))
                    continue;
                const QSignalBlocker actionBlocker(action);
                // Each named action has its own key: the menu name, "_" and the action name, for
                // example "viewMenu_showGrid".
                action->setChecked(ini_.ReadBool(section_, name + '_' + action->objectName(), action->isChecked()));
            }
            break;
        case Kind::Container:
        case Kind::Opaque:
        case Kind::Window:
            break;
        }
    }

    TFastIniFile &ini_;
    QString section_;
    QString path_;
    int skipTag_;
};

// ---- saving ----

class Saver {
public:
    // ini_ refers to the caller's pointer, so the engine reopened in saveWindow is the one
    // SaveFormState later flushes.
    Saver(std::unique_ptr<TFastIniFile> &ini, QString section, QString path, int skipTag)
        : ini_(ini), section_(std::move(section)), path_(std::move(path)), skipTag_(skipTag) {}

    void walk(QWidget *parent)
    {
        walkStored(parent, skipTag_, [&](QWidget *window) { saveWindow(window); },
                   [&](QWidget *widget, Kind kind, const QString &name) { save(widget, kind, name); });
    }

private:
    void saveWindow(QWidget *window)
    {
        // One engine object per file at a time: write this one out first.
        ini_->UpdateFile();
        // The parent's engine is destroyed while the child's SaveFormState runs. A new one is
        // opened on the same path afterwards for the rest of the parent's widgets.
        ini_.reset();
        SaveFormState(window, path_, skipTag_);
        ini_ = openStore(path_);
    }

    void save(QWidget *widget, Kind kind, const QString &name)
    {
        // The reference is taken fresh on each call, because a saveWindow call in between replaces
        // the engine.
        TFastIniFile &ini = *ini_;
        switch (kind) {
        case Kind::LineEdit:
            ini.WriteString(section_, name, static_cast<QLineEdit *>(widget)->text());
            break;
        case Kind::SpinBox:
            ini.WriteInteger(section_, name, static_cast<QSpinBox *>(widget)->value());
            break;
        case Kind::DoubleSpinBox:
            ini.WriteFloat(section_, name, static_cast<QDoubleSpinBox *>(widget)->value());
            break;
        case Kind::ListCombo:
            // currentIndex is -1 for an empty list or no selection, which loading turns into 0.
            ini.WriteInteger(section_, name, static_cast<QComboBox *>(widget)->currentIndex());
            break;
        case Kind::EditCombo:
            ini.WriteString(section_, name, static_cast<QComboBox *>(widget)->currentText());
            break;
        case Kind::CheckBox:
            ini.WriteBool(section_, name, static_cast<QCheckBox *>(widget)->isChecked());
            break;
        case Kind::RadioGroup:
            // The index is -1 when no button is checked; loading clears the group for it.
            ini.WriteInteger(section_, name, checkedIndex(radioItems(widget)));
            break;
        case Kind::RadioButton:
            ini.WriteBool(section_, name, static_cast<QRadioButton *>(widget)->isChecked());
            break;
        case Kind::SpeedButton:
            ini.WriteString(section_, name, widget->toolTip());
            break;
        case Kind::Slider:
            ini.WriteInteger(section_, name, static_cast<QSlider *>(widget)->value());
            break;
        case Kind::ColorDialog:
            // Only red, green and blue are kept; alpha is dropped.
            ini.WriteInteger(section_, name, colorRef(static_cast<QColorDialog *>(widget)->currentColor()));
            break;
        case Kind::SizingPanel:
            ini.WriteInteger(section_, name + "_width", widget->width());
            ini.WriteInteger(section_, name + "_height", widget->height());
            break;
        case Kind::ImageView:
            ini.WriteFloat(section_, name, zoomOf(widget));
            break;
        case Kind::PopupMenu:
            for (QAction *action : static_cast<QMenu *>(widget)->actions())
                if (storableName(action->objectName()))
                    ini.WriteBool(section_, name + '_' + action->objectName(), action->isChecked());
            break;
        case Kind::Container:
        case Kind::Opaque:
        case Kind::Window:
            break;
        }
    }

    std::unique_ptr<TFastIniFile> &ini_;
    QString section_;
    QString path_;
    int skipTag_;
};

} // namespace

QString DefaultFormStatePath()
{
    // The settings file sits in the application folder and is named after the executable file,
    // plus ".ini".
    return GetAppFolder() + GetPathFileName(QCoreApplication::applicationFilePath()) + ".ini";
}

void LoadFormState(QWidget *window, const QString &iniPath, int skipTag)
{
    // An empty iniPath selects the default file.
    const QString path = resolvedPath(iniPath);
    const QString section = sectionOf(window);
    const auto ini = openStore(path);
    if (window->isWindow()) {
        const QPoint current = WindowFrameGeometry(window).topLeft();
        // Each saved bound falls back to the current one, so a missing key keeps the window's
        // present geometry.
        int left = ini->ReadInteger(section, "left", current.x());
        int top = ini->ReadInteger(section, "top", current.y());
        int width = ini->ReadInteger(section, "width", window->width());
        int height = ini->ReadInteger(section, "height", window->height());
        // The work area used is the one at the saved top-left corner.
        const QRect area = Dialogs().workArea(QPoint(left, top));
        // The size is clamped first, so the position fallbacks below use the final width and
        // height.
        if (width > area.width())
            width = area.width();
        if (width < MinimumWindowWidth)
            width = MinimumWindowWidth;
        if (height > area.height())
            height = area.height();
        if (height < MinimumWindowHeight)
            height = MinimumWindowHeight;
        // Example: with a work area of 0,0 1920x1040, a saved left of 2000 and a width of 2500,
        // the width becomes 1920. Since 2000 is past the right edge, left becomes 0 + 1920 - 1920
        // = 0.
        if (left < area.left())
            left = area.left();
        else if (left >= area.left() + area.width())
            left = area.left() + area.width() - width;
        if (top < area.top())
            top = area.top();
        else if (top >= area.top() + area.height())
            top = area.top() + area.height() - height;
        // The bounds are the frame's (title bar included) at the top left and
        // the window's own inside it, as saved. Without a saved position, a
        // window on screen stays where the window manager put it.
        window->resize(width, height);
        const QStringList keys = ini->ReadSection(section);
        // Key names are compared without regard to letter case.
        const bool positionSaved = keys.contains(QStringLiteral("left"), Qt::CaseInsensitive)
                                   || keys.contains(QStringLiteral("top"), Qt::CaseInsensitive);
        // When neither key exists and no clamp moved the corner, the window is not placed.
        if (positionSaved || QPoint(left, top) != current)
            PlaceWindowFrame(window, QPoint(left, top));
    }
    // Pending events run once between placing the window and loading the widget values.
    PumpMessages();
    Loader(*ini, section, path, skipTag).walk(window);
}

void SaveFormState(QWidget *window, const QString &iniPath, int skipTag)
{
    const QString path = resolvedPath(iniPath);
    const QString section = sectionOf(window);
    auto ini = openStore(path);
    if (window->isWindow()) {
        const QRect frame = WindowFrameGeometry(window);
        ini->WriteInteger(section, "left", frame.x());
        ini->WriteInteger(section, "top", frame.y());
        ini->WriteInteger(section, "width", window->width());
        ini->WriteInteger(section, "height", window->height());
    }
    // Widget values follow the geometry in the same engine, or in the reopened one after a child
    // window.
    Saver(ini, section, path, skipTag).walk(window);
    // The file is written once for this window's own keys. reset closes the engine before pending
    // events run.
    ini->UpdateFile();
    ini.reset();
    PumpMessages();
}
