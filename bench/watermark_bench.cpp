// Slideshow frames with an animated GIF watermark against a still PNG one
// (64x48, at the bottom right, 100 %), on 320x240 frames.
//
// BM_RunWithGifWatermarkAgainstPng: the frames of a run of 50 pictures with
// effect clips of 10 frames (491 frames, each showing the next clip frame
// under the overlays), with a 600-frame GIF watermark and with a PNG one.
// "ratio" is the GIF run's time / the PNG run's; the goal is 1.5 or below.
//
// BM_OverlayRoundsAgainstPng: the overlays alone, on a still picture, for two
// rounds of the 600-frame GIF: "first_round_ratio" includes reading the GIF's
// frames once; "later_round_ratio" shows that a frame then costs what a PNG
// watermark does, however far the run has gone.
//
// BM_GifWatermarkFramesReadAlone: each frame read on its own from the file,
// starting again from its first frame, as every frame once was (frame k costs
// k decodes).
//
// BM_LargeScreenGifAgainstPng/watermark and /mask: 300 frames of a 4 x 4 dot
// moving over a 4000 x 3000 screen, as the picture watermark (100 %, centred)
// or as the mask (stretched to the frame), on 300 frames over 10 pictures of
// 320 x 240, against a still PNG of the same size; both runs include reading
// the overlay. Only each GIF frame's rectangle changes the picture, so a
// frame should cost about what a still overlay does: "ratio" (GIF run / PNG
// run) has the goal 2 or below.

#include "BenchSupport.h"
#include "compose/FrameComposer.h"
#include "compose/Pictures.h"
#include "gif/GifFixtures.h"
#include "gif/GifPicture.h"
#include "platform/Application.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int MarkWidth = 64;
constexpr int MarkHeight = 48;
constexpr int GifFrames = 600;
constexpr int Pictures = 50;
constexpr int ClipFrames = 10;

// 600 frames of 64x48, a stripe pattern that moves one pixel a frame.
QString WriteGifWatermark(const QString &folder)
{
    QByteArray gif = GifStart(MarkWidth, MarkHeight, 4);
    for (int f = 0; f < GifFrames; ++f) {
        QByteArray indices(MarkWidth * MarkHeight, '\0');
        for (int y = 0; y < MarkHeight; ++y)
            for (int x = 0; x < MarkWidth; ++x)
                indices[y * MarkWidth + x] = char((x + y + f) / 8 % 3);
        gif += GraphicControl(4) + ImageDescriptor(0, 0, MarkWidth, MarkHeight) + PlainImageData(indices);
    }
    const QString path = folder + "/mark.gif";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(gif + ';');
    return path;
}

QString WritePngWatermark(const QString &folder)
{
    QImage mark(MarkWidth, MarkHeight, QImage::Format_RGB32);
    for (int y = 0; y < MarkHeight; ++y)
        for (int x = 0; x < MarkWidth; ++x)
            mark.setPixel(x, y, qRgb((x + y) / 8 % 3 * 80, 40, 90));
    const QString path = folder + "/mark.png";
    mark.save(path);
    return path;
}

QString WritePicture(const QString &folder)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString path = folder + "/picture.png";
    picture.save(path);
    return path;
}

// An effect clip of 320x240 frames.
QString WriteClip(const QString &folder)
{
    TGIFPicture clip;
    for (int f = 0; f < ClipFrames; ++f) {
        QImage frame(FrameWidth, FrameHeight, QImage::Format_RGB32);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                frame.setPixel(x, y, qRgb((x + f * 20) % 256, y % 256, 128));
        clip.AppendFrame(frame);
    }
    const QString path = folder + "/clip.gif";
    clip.SaveToFile(path);
    return path;
}

TSlideshowFrameSettings Settings(const QString &picture, const QString &watermark, int frameCount)
{
    TSlideshowFrameSettings settings;
    settings.frameSize = QSize(FrameWidth, FrameHeight);
    settings.frameTime = 66667;
    settings.pictures = {picture};
    settings.watermarkPath = watermark;
    settings.watermarkFrameCount = frameCount;
    settings.watermarkPlace = {opBottomRight, 0, 0};
    return settings;
}

// Seconds to compose a run with effect clips, as the encoder asks for its
// frames: slot after slot, clip frame after clip frame; the last slot ends
// after its first frame.
double RunSeconds(const QString &clip, const QString &watermark, int frameCount)
{
    TSlideshowFrameSettings settings = Settings(clip, watermark, frameCount);
    settings.pictures = QStringList(Pictures, clip);
    settings.clips = QStringList(Pictures, clip);
    QElapsedTimer timer;
    timer.start();
    TFrameComposer composer(std::move(settings));
    QImage frame(FrameWidth, FrameHeight, QImage::Format_BGR888);
    int number = 0;
    for (int slot = 0; slot < Pictures; ++slot) {
        composer.BeginSlot(slot);
        for (int i = 0; i < (slot + 1 < Pictures ? ClipFrames : 1); ++i) {
            composer.ShowClipFrame(i);
            composer.ComposeFrame(frame, ++number);
            benchmark::DoNotOptimize(frame.constBits());
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_RunWithGifWatermarkAgainstPng(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString clip = WriteClip(dir.path());
    const QString png = WritePngWatermark(dir.path());
    const QString gif = WriteGifWatermark(dir.path());
    if (GetPictureFrameCount(gif) != GifFrames) {
        state.SkipWithError("the GIF watermark does not read back");
        return;
    }
    double pngSeconds = 0, gifSeconds = 0;
    for (auto _ : state) {
        pngSeconds += RunSeconds(clip, png, 1);
        gifSeconds += RunSeconds(clip, gif, GifFrames);
    }
    state.counters["png_ms"] = pngSeconds * 1000 / state.iterations();
    state.counters["gif_ms"] = gifSeconds * 1000 / state.iterations();
    state.counters["ratio"] = gifSeconds / pngSeconds;
    std::printf("Run with a GIF watermark / with a PNG watermark: %.2f (goal <= 1.5)\n", gifSeconds / pngSeconds);
}
BENCHMARK(BM_RunWithGifWatermarkAgainstPng)->Iterations(3)->Unit(benchmark::kMillisecond);

// Seconds for each of two rounds of the GIF's frames, overlays alone.
std::pair<double, double> RoundSeconds(const QString &picture, const QString &watermark, int frameCount)
{
    TFrameComposer composer(Settings(picture, watermark, frameCount));
    composer.BeginSlot(0);
    QImage frame(FrameWidth, FrameHeight, QImage::Format_BGR888);
    double rounds[2] = {};
    int number = 0;
    for (double &seconds : rounds) {
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < GifFrames; ++n) {
            composer.ComposeFrame(frame, ++number);
            benchmark::DoNotOptimize(frame.constBits());
        }
        seconds = timer.nsecsElapsed() / 1e9;
    }
    return {rounds[0], rounds[1]};
}

void BM_OverlayRoundsAgainstPng(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString picture = WritePicture(dir.path());
    const QString png = WritePngWatermark(dir.path());
    const QString gif = WriteGifWatermark(dir.path());
    double png1 = 0, png2 = 0, gif1 = 0, gif2 = 0;
    for (auto _ : state) {
        const auto [p1, p2] = RoundSeconds(picture, png, 1);
        const auto [g1, g2] = RoundSeconds(picture, gif, GifFrames);
        png1 += p1;
        png2 += p2;
        gif1 += g1;
        gif2 += g2;
    }
    state.counters["first_round_ratio"] = gif1 / png1;
    state.counters["later_round_ratio"] = gif2 / png2;
    std::printf("Overlays alone, GIF / PNG watermark: first round %.2f, later rounds %.2f\n", gif1 / png1,
                gif2 / png2);
}
BENCHMARK(BM_OverlayRoundsAgainstPng)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GifWatermarkFramesReadAlone(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString gif = WriteGifWatermark(dir.path());
    for (auto _ : state) {
        QImage frame;
        float dpi = 0;
        for (int n = 0; n < GifFrames; ++n)
            LoadPictureFrameGdip(gif, frame, dpi, n);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_GifWatermarkFramesReadAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int LargeWidth = 4000;
constexpr int LargeHeight = 3000;
constexpr int DotFrames = 300;
constexpr int LargePictures = 10;

// The dot on a white screen (the global table's last grey is white), each
// frame taken back off before the next (disposal 2).
QString WriteDotGif(const QString &folder)
{
    QByteArray gif = GifStart(LargeWidth, LargeHeight, 4);
    gif[11] = 3; // the background: white
    for (int f = 0; f < DotFrames; ++f)
        gif += GraphicControl(4, 2) + ImageDescriptor(13 * f % (LargeWidth - 4), 10 * f % (LargeHeight - 4), 4, 4) +
               PlainImageData(QByteArray(16, '\1'));
    const QString path = folder + "/dot.gif";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(gif + ';');
    return path;
}

QString WriteDotPng(const QString &folder)
{
    QImage still(LargeWidth, LargeHeight, QImage::Format_RGB32);
    still.fill(Qt::white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            still.setPixel(LargeWidth / 2 + x, LargeHeight / 2 + y, qRgb(85, 85, 85));
    const QString path = folder + "/dot.png";
    still.save(path);
    return path;
}

QStringList WriteSmallPictures(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < LargePictures; ++i) {
        QImage picture(FrameWidth, FrameHeight, QImage::Format_RGB32);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                picture.setPixel(x, y, qRgb((x + 20 * i) % 256, y % 256, (x + y) % 256));
        paths << folder + QStringLiteral("/small%1.png").arg(i);
        picture.save(paths.back());
    }
    return paths;
}

// Seconds to compose 300 frames over the pictures (30 frames a picture)
// with the overlay as watermark or mask, reading the overlay included.
double LargeScreenRunSeconds(const QStringList &pictures, const QString &overlay, int frameCount, bool mask)
{
    QElapsedTimer timer;
    timer.start();
    TSlideshowFrameSettings settings;
    settings.frameSize = QSize(FrameWidth, FrameHeight);
    settings.frameTime = 66667;
    settings.pictures = pictures;
    settings.readAheadOnWorker = false;
    if (mask) {
        settings.useMask = true;
        settings.maskPath = overlay;
        settings.maskFrameCount = frameCount;
        if (frameCount == 1)
            LoadPictureFile(overlay, settings.mask, QImage::Format_BGR888, true);
    } else {
        settings.watermarkPath = overlay;
        settings.watermarkFrameCount = frameCount;
        settings.watermarkPlace = {opCenter, 0, 0};
    }
    TFrameComposer composer(std::move(settings));
    QImage frame(FrameWidth, FrameHeight, QImage::Format_BGR888);
    int number = 0;
    for (int slot = 0; slot < LargePictures; ++slot) {
        composer.BeginSlot(slot);
        for (int i = 0; i < DotFrames / LargePictures; ++i) {
            composer.ComposeFrame(frame, ++number);
            benchmark::DoNotOptimize(frame.constBits());
        }
        composer.EndSlot();
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_LargeScreenGifAgainstPng(benchmark::State &state)
{
    const bool mask = state.range(0) == 1;
    state.SetLabel(mask ? "mask" : "watermark");
    QTemporaryDir dir;
    const QStringList pictures = WriteSmallPictures(dir.path());
    const QString png = WriteDotPng(dir.path());
    const QString gif = WriteDotGif(dir.path());
    if (GetPictureFrameCount(gif) != DotFrames) {
        state.SkipWithError("the GIF does not read back");
        return;
    }
    double pngSeconds = 0, gifSeconds = 0;
    for (auto _ : state) {
        pngSeconds += LargeScreenRunSeconds(pictures, png, 1, mask);
        gifSeconds += LargeScreenRunSeconds(pictures, gif, DotFrames, mask);
    }
    state.counters["png_ms"] = pngSeconds * 1000 / state.iterations();
    state.counters["gif_ms"] = gifSeconds * 1000 / state.iterations();
    state.counters["ratio"] = gifSeconds / pngSeconds;
    std::printf("4000 x 3000 %s, GIF of a moving dot / PNG: %.2f (goal <= 2)\n", mask ? "mask" : "watermark",
                gifSeconds / pngSeconds);
}
BENCHMARK(BM_LargeScreenGifAgainstPng)
    ->ArgName("mask")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PreferOffscreenPlatform();
    QxApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
