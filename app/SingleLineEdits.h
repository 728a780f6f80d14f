#pragma once

#include <QString>

class QWidget;

// The one-line text fields of a window. A line edit takes pasted or dropped
// line breaks as they are, but a field is one line, and the settings store
// refuses values holding line breaks: a field holding one could not be saved.

// The text as one line: line breaks at either end are dropped, each one
// inside becomes a space.
QString SingleLineText(const QString &text);

// Keeps every line edit under `window` (spin boxes aside, their validators
// already refuse line breaks) to one line as its text changes.
void KeepLineEditsSingleLine(QWidget *window);
