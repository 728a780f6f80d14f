/*
 * Holds the process-wide factories, by default making the picture-based GIF source and sink, and
 * returns them by reference so they can be replaced.
 */
#include "tools/GifFrames.h"

#include "tools/GifPictureFrames.h"

TGifSourceFactory &GifSourceFactory()
{
    static TGifSourceFactory factory = [](const QString &path) -> std::unique_ptr<TGifFrameSource> {
        return std::make_unique<TGifPictureSource>(path);
    };
    return factory;
}

TGifSinkFactory &GifSinkFactory()
{
    static TGifSinkFactory factory = []() -> std::unique_ptr<TGifFrameSink> {
        return std::make_unique<TGifPictureSink>();
    };
    return factory;
}
