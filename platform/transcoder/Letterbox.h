#pragma once

#include "platform/transcoder/FilterChain.h"

#include <QString>

// The filters that fit a joined input's upright picture into the output's
// frame: scaled with its shape kept (sample aspects included) and centred on
// black, as a television shows a film of another shape. A picture of the
// frame's own shape is only scaled.
QString LetterboxFilter(const VideoParams &upright, const VideoParams &frame);
