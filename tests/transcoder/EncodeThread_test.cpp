// The encoder's own thread: the same packets as the encoder called in place,
// repeated pictures queued without limit, failures raised to the caller.

#include "platform/transcoder/EncodeThread.h"
#include "platform/transcoder/EncoderInputLayout.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr int SmallWidth = 64, SmallHeight = 48;

CodecContextPtr OpenMpeg4(int width = SmallWidth, int height = SmallHeight)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return nullptr;
    CodecContextPtr e(avcodec_alloc_context3(codec));
    e->width = width;
    e->height = height;
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->time_base = AVRational{1, 15};
    e->flags |= AV_CODEC_FLAG_QSCALE;
    e->global_quality = FF_QP2LAMBDA * 4;
    e->thread_count = 1;
    if (avcodec_open2(e.get(), codec, nullptr) < 0)
        return nullptr;
    return e;
}

// A picture of its own: a gradient moved by `seed`.
FramePtr Picture(int seed, int width, int height)
{
    FramePtr f = NewFrame();
    f->width = width;
    f->height = height;
    f->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[plane][y * f->linesize[plane] + x] = uint8_t((x * 3 + y * 5 + seed * 17 + plane * 40) & 255);
    }
    return f;
}

// Frames as the frame-rate conversion gives them: each picture repeated,
// the repeats sharing its buffer; times 0, 1, 2, ...
std::vector<FramePtr> Stream(const std::vector<int> &repeats, int width = SmallWidth, int height = SmallHeight)
{
    std::vector<FramePtr> frames;
    int64_t pts = 0;
    for (size_t i = 0; i < repeats.size(); ++i) {
        const FramePtr picture = Picture(int(i), width, height);
        for (int r = 0; r < repeats[i]; ++r) {
            FramePtr f = NewFrame();
            av_frame_ref(f.get(), picture.get());
            f->pts = pts++;
            frames.push_back(std::move(f));
        }
    }
    return frames;
}

std::vector<QByteArray> EncodeInPlace(std::vector<FramePtr> frames)
{
    CodecContextPtr e = OpenMpeg4();
    std::vector<QByteArray> packets;
    PacketPtr p = NewPacket();
    auto drain = [&] {
        while (avcodec_receive_packet(e.get(), p.get()) == 0) {
            packets.push_back(QByteArray(reinterpret_cast<const char *>(p->data), p->size) + QByteArray::number(p->pts));
            av_packet_unref(p.get());
        }
    };
    for (FramePtr &f : frames) {
        EXPECT_EQ(avcodec_send_frame(e.get(), f.get()), 0);
        drain();
    }
    avcodec_send_frame(e.get(), nullptr);
    drain();
    return packets;
}

std::vector<QByteArray> EncodeOnThread(std::vector<FramePtr> frames, bool takeWhileSending, bool arrangeInput)
{
    CodecContextPtr e = OpenMpeg4();
    std::vector<QByteArray> packets;
    PacketPtr p = NewPacket();
    EncodeThread coder(e.get(), arrangeInput);
    auto take = [&](bool wait) {
        while (coder.receive(p.get(), wait)) {
            packets.push_back(QByteArray(reinterpret_cast<const char *>(p->data), p->size) + QByteArray::number(p->pts));
            av_packet_unref(p.get());
        }
    };
    for (FramePtr &f : frames) {
        coder.send(f.get());
        if (takeWhileSending)
            take(false);
    }
    coder.send(nullptr);
    take(true);
    return packets;
}

TEST(EncodeThread, GivesThePacketsOfTheEncoderCalledInPlace)
{
    if (!OpenMpeg4())
        GTEST_SKIP() << "no MPEG-4 encoder";
    // Held pictures, single frames and a picture repeated past the queue's
    // bound on repeats.
    const std::vector<int> repeats{30, 1, 1, 2, 300, 1, 5};
    const std::vector<QByteArray> expected = EncodeInPlace(Stream(repeats));
    ASSERT_EQ(expected.size(), 340u);
    EXPECT_EQ(EncodeOnThread(Stream(repeats), true, false), expected);
    // Packets left to the end wait for their taker.
    EXPECT_EQ(EncodeOnThread(Stream(repeats), false, false), expected);
    // Pictures handed over in the encoder's own layout code the same.
    EXPECT_EQ(EncodeOnThread(Stream(repeats), true, true), expected);
}

// The layout the encoder codes in place is found on the first picture, and
// every later picture goes in without the encoder's copy.
TEST(EncoderInputLayout, FindsTheLayoutTheEncoderCodesInPlace)
{
    for (const auto &[width, height] : {std::pair{64, 48}, std::pair{1280, 720}, std::pair{720, 576}}) {
        CodecContextPtr e = OpenMpeg4(width, height);
        if (!e)
            GTEST_SKIP() << "no MPEG-4 encoder";
        ASSERT_TRUE(EncoderInputLayout::Applies(e.get()));
        EncoderInputLayout layout(e.get());
        PacketPtr p = NewPacket();
        for (int picture = 0; picture < 3; ++picture) {
            FramePtr frame = Picture(picture, width, height);
            frame->pts = picture;
            FramePtr arranged = layout.Arrange(std::move(frame));
            ASSERT_EQ(avcodec_send_frame(e.get(), arranged.get()), 0);
            while (avcodec_receive_packet(e.get(), p.get()) == 0)
                av_packet_unref(p.get());
            // Held here, by the layout for the picture's repeats and, coded
            // in place, by the encoder (which copies its very first picture).
            if (picture > 0) {
                EXPECT_EQ(av_buffer_get_ref_count(arranged->buf[0]), 3) << width << "x" << height;
            }
            arranged.reset();
            layout.Taken();
        }
    }
}

TEST(EncodeThread, RaisesTheEncodersFailureToTheCaller)
{
    CodecContextPtr e = OpenMpeg4();
    if (!e)
        GTEST_SKIP() << "no MPEG-4 encoder";
    std::vector<FramePtr> frames = Stream({1, 1, 1});
    frames[2]->pts = frames[1]->pts; // times must rise: the encoder refuses it
    PacketPtr p = NewPacket();
    EncodeThread coder(e.get());
    bool raised = false;
    try {
        for (FramePtr &f : frames)
            coder.send(f.get());
        coder.send(nullptr);
        while (coder.receive(p.get(), true))
            av_packet_unref(p.get());
    } catch (const QxError &error) {
        raised = true;
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot encode"))) << error.message().toStdString();
    }
    EXPECT_TRUE(raised);
}

// A task given up (a stop, a failed output) does not wait for the frames
// still queued to be coded.
TEST(EncodeThread, GoesAwayWithoutCodingTheFramesStillQueued)
{
    // Large enough that coding them all takes far longer (some 0.3 s) than
    // sending them and going away, even on a busy machine.
    CodecContextPtr e = OpenMpeg4(1920, 1088);
    if (!e)
        GTEST_SKIP() << "no MPEG-4 encoder";
    std::vector<FramePtr> frames = Stream({250}, 1920, 1088);
    {
        EncodeThread coder(e.get());
        for (FramePtr &f : frames)
            coder.send(f.get()); // repeats: all queued at once
    }
    EXPECT_LT(e->frame_number, 250); // the encoder's count of the frames it coded
}

} // namespace
