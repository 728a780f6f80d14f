#pragma once

// Effect clips written by the program's own clip writer, for the tests that
// read them back.

#include "gif/ClipFrameList.h"
#include "gif/ClipWriter.h"
#include "support/TempDir.h"

#include <QImage>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

// A clip of `frames`, saved as `name` in `dir`; its path.
inline QString WriteClipFile(const TempDir &dir, const QString &name, const QList<QImage> &frames)
{
    TImgMView view;
    for (const QImage &frame : frames)
        view.AppendImage(frame);
    const QString path = dir.file(name);
    EXPECT_TRUE(view.MIO().SaveToFile(path)) << path.toStdString();
    return path;
}
