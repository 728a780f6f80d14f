#pragma once

#include "compose/MediaProbe.h"
#include "platform/transcoder/Transcoder.h"

// The probe's view of a transcoder encoder and its decoder.
class TEncoderProbeAccess : public TMediaProbeAccess {
public:
    explicit TEncoderProbeAccess(TFFEncoder &encoder) : encoder_(encoder) {}
    void ClearTasks() override { encoder_.ClearTasks(); }
    QString LastErrorMessage() const override { return encoder_.LastErrorMessage(); }
    bool LoadFile(const QString &path) override { return encoder_.Decoder().LoadFile(path); }
    TProbeRecord ReadRecord() override;
    void CloseFile() override { encoder_.Decoder().CloseFile(); }

private:
    TFFEncoder &encoder_;
};

// Probes the media file at Path with Encoder's decoder (see the other overload).
bool GetMultiMediaInfo(TFFEncoder &encoder, const QString &path, TMultiMediaInfo &info);
