#pragma once

#include <QImage>
#include <QString>

// For the effects layer and its tests, not for the program's commands: their
// transition clips take a style drawn at random (MakeTransitionClip in
// EffectClip.h), while a test fixes the style to check what it makes.

// A transition clip of the given style (0..176; 0 shows the background until
// the last moving frame), made as MakeTransitionClip makes one.
bool MakeTransitionClipOfStyle(const QImage &bitmap, int count, int delayMs, const QString &fileName, int still,
                               int style);
