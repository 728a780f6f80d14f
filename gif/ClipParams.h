#pragma once

#include "gif/ClipLzw.h"

#include <QByteArray>
#include <QRgb>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>

// The parameters of one frame of a clip: what the clip writer writes and
// what the GIF filter reader reports.
struct TIOParamsVals {
    // Written: palette of 2^BitsPerSample entries (1..8).
    int BitsPerSample = 8;
    // First 6 bytes of a written file; the file's own after a read.
    QByteArray GifVersion = QByteArrayLiteral("GIF89a");
    // The frame a read decodes.
    int GifImageIndex = 0;
    int GifLeft = 0, GifTop = 0;
    // In hundredths of a second.
    int GifDelay = 0;
    bool GifTransparent = false;
    QRgb GifTranspColor = qRgb(0, 0, 0);
    bool GifInterlaced = false;
    QRgb GifBackground = qRgb(0, 0, 0);
    uint8_t GifDisposal = 2;
    QStringList GifComments;
    TGifCompressor GifCompressor = DefaultGifCompressor.load();
    TGifDecompressor GifDecompressor = DefaultGifDecompressor.load();

    // Filled by a read.
    int GifScreenWidth = 0, GifScreenHeight = 0;
    int GifAspect = 0;
    int GifImageCount = 0;
    std::array<QRgb, 256> GifPalette{}; // the read frame's colour table
    int GifPaletteCount = 0;            // 2^BitsPerSample after a read
    int SamplesPerPixel = 1;
    double DpiX = 96, DpiY = 96;
    int ImageWidth = 0, ImageHeight = 0, OriginalWidth = 0, OriginalHeight = 0;
    // A read gives colour frames as 8-bit palette bitmaps instead of 24-bit.
    bool KeepPalette = false;

    // Sets the image index of every format at once (the GIF one here).
    void SetImageIndex(int index) { GifImageIndex = index; }

    bool operator==(const TIOParamsVals &) const = default;
};

// Progress of a long read or write: percent to an optional callback, and the
// caller's cancel flag, which the routine tests and sets.
struct TClipProgress {
    std::function<void(int percent)> callback;
    std::atomic<bool> *cancel = nullptr;

    void report(int percent) const
    {
        if (callback)
            callback(percent);
    }
    bool cancelled() const { return cancel && cancel->load(); }
    void setCancelled() const
    {
        if (cancel)
            cancel->store(true);
    }
};
