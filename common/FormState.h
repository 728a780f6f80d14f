#pragma once

#include <QString>

class QWidget;

// Keeps a window's bounds and the values of its setting controls in an INI
// file without per-setting code: one section per window (its object name),
// one key per control (the control's object name).
//
// The walk goes through the window's widget tree depth first, in child order.
// A control of a kind below is read or written and not descended into; other
// widgets (plain containers, group boxes that are not radio groups, tab
// widgets and their pages, scroll areas) are descended through and have no
// key. Qt's own input widgets (spin boxes, combo boxes, line edits, buttons,
// sliders, tab bars) are never descended into. A control is skipped when its
// name is empty or starts with "qt_", or when its "tag" property (int,
// default 0) equals the skip tag; a skipped container is still descended
// into. Child windows are stored in sections of their own, whatever their
// tag. Change signals are blocked while values are loaded.
//
// | widget                                          | key                | value               |
// |-------------------------------------------------|--------------------|---------------------|
// | the window itself                               | left, top, width, height | its geometry  |
// | QLineEdit (with or without a trailing action:   | name               | its text            |
// |   the button edit)                              |                    |                     |
// | QSpinBox, QDoubleSpinBox (spin edit)            | name               | its value as text   |
// | QComboBox, not editable (drop-down list)        | name               | its current index; a load also puts it in the tool tip |
// | QComboBox, editable                             | name               | its text            |
// | QCheckBox                                       | name               | 1 when checked, 0   |
// | QGroupBox whose child widgets are all           | name               | index of the checked button (-1: none) |
// |   QRadioButtons (radio group; in child order)   |                    |                     |
// | QRadioButton (outside a radio group)            | name               | 1 when checked, 0   |
// | QToolButton (speed button)                      | name               | its tool tip (hint) |
// | QSlider (track bar)                             | name               | its value           |
// | QColorDialog                                    | name               | its colour as 0x00BBGGRR |
// | widget with property sizingPanel = true         | name_width, name_height | its size; also descended into |
// | QGraphicsView, or a widget with a "zoom"        | name               | zoom in percent (floating point) |
// |   property (image view)                         |                    |                     |
// | QMenu (popup menu)                              | name_action, one per top-level action | 1 when the action is checked, 0 |
// | a child window (Qt::Window)                     | its own section    | the same rules      |
//
// "left" and "top" are those of the window's frame (title bar included), as a
// window manager draws it; "width" and "height" are the window's own. A window
// reopens where it was closed, frame to frame. Loaded bounds are brought
// inside the work area of the screen (from the dialog service) that holds the
// frame's top left corner, or the primary one when none does: width at most
// the area's width and at least 100, height at most the area's height and at
// least 80, then left and top inside the area, so the title bar is on screen.
// A missing key, or a value that does not parse, keeps the control's value
// (a drop-down list defaults to item 0). Values are stored exactly: ";" and
// quotes are not taken for comments or quoting.

// An empty IniPath means DefaultFormStatePath(). Read and write errors raise QxError.
void LoadFormState(QWidget *window, const QString &iniPath, int skipTag);
void SaveFormState(QWidget *window, const QString &iniPath, int skipTag);

// The program's folder + the program file's name without extension + ".ini".
QString DefaultFormStatePath();
