#pragma once

#include "compose/MediaProbeRecord.h"
#include "compose/MultiMediaInfo.h"

#include <QString>

// What the probe needs of the encoder: clearing its tasks, its last-error
// text, and its decoder's view of one file.
class TMediaProbeAccess {
public:
    virtual ~TMediaProbeAccess() = default;
    // Raises while the encoder is converting.
    virtual void ClearTasks() = 0;
    virtual QString LastErrorMessage() const = 0;
    virtual bool LoadFile(const QString &path) = 0;
    // The stream facts of the file LoadFile opened.
    virtual TProbeRecord ReadRecord() = 0;
    virtual void CloseFile() = 0;
};

// Probes the media file at Path. Returns true when the probe completed; every
// failure leaves its message in Info.InfoText and raises it as QxError:
// "文件不存在!\r\n" + path (also for anything but a regular file),
// "文件为空!\r\n" + path, "文件打开失败!\r\n" + path + "\r\n" + the encoder's
// last error. A compressed Flash file is probed through an uncompressed copy in
// the utility temp folder, removed again on every way out.
bool GetMultiMediaInfo(TMediaProbeAccess &encoder, const QString &path, TMultiMediaInfo &info);
