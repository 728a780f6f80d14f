#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The frame a window manager draws around a top-level window (title bar and
// borders). Its size is known only once the window is shown and the window
// manager has framed it, which may happen a while after the window was placed.

// The frame's margins as the window system knows them now (none before the
// window is framed, or without a window manager).
QMargins WindowFrameMargins(const QWidget *window);

// The window's frame, title bar included, from the margins known now.
QRect WindowFrameGeometry(const QWidget *window);

// Puts a top-level window's frame, title bar included, at `topLeft`. With a
// valid `frameSize` the window is sized so that its frame has that size;
// otherwise it keeps its own size. A window that is shown but not framed yet
// is placed again whenever its frame's margins become known or change, for a
// short while after the call, so it ends up where it was asked to be.
void PlaceWindowFrame(QWidget *window, const QPoint &topLeft, const QSize &frameSize = QSize());

// Resizes a window; one placed a moment ago keeps its frame where it was put.
void ResizePlacedWindow(QWidget *window, const QSize &size);
