#include "tools/GifFrames.h"

#include "platform/Error.h"

namespace {

const QString CodecMissing = QStringLiteral("GIF编解码功能尚未完成!");

} // namespace

TGifSourceFactory &GifSourceFactory()
{
    static TGifSourceFactory factory = [](const QString &) -> std::unique_ptr<TGifFrameSource> {
        throw QxError(CodecMissing);
    };
    return factory;
}

TGifSinkFactory &GifSinkFactory()
{
    static TGifSinkFactory factory = []() -> std::unique_ptr<TGifFrameSink> { throw QxError(CodecMissing); };
    return factory;
}
