#pragma once

#include <QString>

// A user's file is written under this name beside its place and renamed over
// it only once whole, so a failed, stopped or killed run never leaves half a
// file where a good one was. The extension stays last (it picks the
// container); `ext` overrides the target's own (".lrc" beside a video).
QString UnfinishedFileName(const QString &target, const QString &ext = QString());
