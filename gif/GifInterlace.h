#pragma once

// The four passes of an interlaced GIF frame: pass p sends the rows
// kInterlaceStart[p], + kInterlaceStep[p], ... (rows 0, 8, ...; 4, 12, ...;
// 2, 6, ...; 1, 3, ...), so every row once. Not `inline`: a copy per file
// keeps the codecs' row loops reading them directly, not through the GOT.
constexpr int kInterlacePasses = 4;
constexpr int kInterlaceStart[kInterlacePasses] = {0, 4, 2, 1};
constexpr int kInterlaceStep[kInterlacePasses] = {8, 8, 4, 2};
