#pragma once

// The stream facts of one media file, for the media probe.

#include "platform/transcoder/FFCommon.h"
#include "platform/transcoder/Transcoder.h"

#include <functional>

class Decoder final : public TFFDecoder {
public:
    // reportError receives the reason of a failed LoadFile.
    explicit Decoder(std::function<void(const QString &)> reportError);

    bool LoadFile(const QString &fileName) override;
    void CloseFile() override;
    TFileStreamInfo FileStreamInfo() const override;
    int StreamCount() const override;
    bool IsVideoStream(int index) const override;
    bool IsAudioStream(int index) const override;
    int VideoStreamCount() const override;
    TVideoStreamInfo VideoStreamInfo(int index) const override;
    TAudioStreamInfo AudioStreamInfo(int index) const override;

private:
    std::function<void(const QString &)> reportError_;
    InputContextPtr input_;

    const AVStream *stream(int index) const;
};
