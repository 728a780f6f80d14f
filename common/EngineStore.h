#pragma once

#include "common/QxStoreFile.h"

#include <array>

// The store of the eight engine libraries, created only for an installation.
// The components are processed in this order; each is named after the library
// file it holds and carries that library's own version.
class Tf_ffmpegdll {
public:
    // Filled from the libraries embedded in the program (empty data and
    // version "00000000" for any the program does not carry).
    Tf_ffmpegdll();

    TQxStoreFile QxStoreFile1; // libavcodec.so.59
    TQxStoreFile QxStoreFile2; // libavdevice.so.59
    TQxStoreFile QxStoreFile3; // libavfilter.so.8
    TQxStoreFile QxStoreFile4; // libavformat.so.59
    TQxStoreFile QxStoreFile5; // libavutil.so.57
    TQxStoreFile QxStoreFile6; // libSDL2-2.0.so.0
    TQxStoreFile QxStoreFile7; // libswresample.so.4
    TQxStoreFile QxStoreFile8; // libswscale.so.6

    std::array<TQxStoreFile *, 8> StoreFiles()
    {
        return {&QxStoreFile1, &QxStoreFile2, &QxStoreFile3, &QxStoreFile4,
                &QxStoreFile5, &QxStoreFile6, &QxStoreFile7, &QxStoreFile8};
    }
};
