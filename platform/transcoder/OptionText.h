#pragma once

// Option texts in ffmpeg command-line syntax: tokens split on runs of blanks,
// double quotes group a value and are removed. Parsing validates every value
// and raises QxError with a readable text for anything unknown or malformed.

#include <QString>
#include <QStringList>

#include <cstdint>

QStringList SplitOptionText(const QString &text);

struct InputOptionSet {
    QString format;        // -f
    bool realtime = false; // -re
    QString inputType;     // -input_type
    QString pixelFormat;   // -pix_fmt
    int rateNum = 0;       // -r
    int rateDen = 0;
    int width = 0;         // -s
    int height = 0;
    int64_t startUs = -1;    // -ss, microseconds; -1 unset
    int64_t durationUs = -1; // -t, microseconds; -1 unset
};

struct OutputOptionSet {
    QString format;      // -f
    QString videoCodec;  // -c:v
    QString audioCodec;  // -c:a
    double qscale = -1;  // -qscale
    int64_t videoBitRate = 0; // -b:v
    int64_t audioBitRate = 0; // -b:a
    int sampleRate = 0;  // -ar
    int channels = 0;    // -ac
    bool noAudio = false;     // -an
    bool noVideo = false;     // -vn
    bool noSubtitles = false; // -sn
    QString videoFilter; // -vf
    int width = 0;       // -s
    int height = 0;
    int rateNum = 0;     // -r
    int rateDen = 0;
    QString pixelFormat; // -pix_fmt
};

InputOptionSet ParseInputOptions(const QString &text);
OutputOptionSet ParseOutputOptions(const QString &text);
