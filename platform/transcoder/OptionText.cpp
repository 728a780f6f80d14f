/*
 * Turns option texts in ffmpeg command-line syntax into an InputOptionSet or OutputOptionSet.
 * SplitOptionText cuts the text into tokens. ParseTokens then looks up each option in a table of
 * rules built for that one call, takes the next token as the value when the rule wants one, and
 * runs the rule's lambda. The lambda checks the value with a parse helper and stores it in the set
 * it captured by reference. An unknown option, a missing argument or a bad value throws QxError,
 * so a caller gets a finished set or none; a repeated option overwrites the earlier one.
 */
#include "platform/transcoder/OptionText.h"

#include "platform/Error.h"

#include <cmath>
#include <functional>
#include <map>

extern "C" {
#include <libavutil/eval.h>
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

// Quotes switch a mode in which blanks are kept, and the quotes themselves are dropped, even in
// mid-token: a"b c"d gives the single token ab cd, and -vf "scale=640:480, fps=25" gives -vf and
// scale=640:480, fps=25.
QStringList SplitOptionText(const QString &text)
{
    QStringList tokens;
    QString current;
    bool inToken = false;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            // A quote counts as the start of a token, so "" on its own yields an empty token.
            inToken = true;
        } else if (!quoted && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')) {
            // A run of blanks closes at most one token and never yields empty ones.
            if (inToken)
                tokens << current;
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (quoted)
        throw QxError(QStringLiteral("Unterminated quote in option text: %1").arg(text));
    if (inToken)
        tokens << current;
    return tokens;
}

namespace {

[[noreturn]] void InvalidValue(const QString &option, const QString &value)
{
    throw QxError(QStringLiteral("Invalid value '%1' for option '%2'.").arg(value, option));
}

// Width and height are written before the size check, but a failing size throws, so no caller
// keeps them.
void ParseSize(const QString &option, const QString &value, int &width, int &height)
{
    // FFmpeg's own size check also refuses frames too large to allocate, so
    // a huge size fails here with a readable text instead of in the buffers.
    if (av_parse_video_size(&width, &height, value.toUtf8().constData()) < 0 ||
        av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) < 0)
        InvalidValue(option, value);
}

void ParseRate(const QString &option, const QString &value, int &num, int &den)
{
    AVRational rate{0, 0};
    // Rates with a zero or negative term are refused, so a stored rate always has a positive
    // denominator and rateNum 0 can keep meaning "not given".
    if (av_parse_video_rate(&rate, value.toUtf8().constData()) < 0 || rate.num <= 0 || rate.den <= 0)
        InvalidValue(option, value);
    num = rate.num;
    den = rate.den;
}

int64_t ParseDuration(const QString &option, const QString &value)
{
    int64_t us = 0;
    // With its duration flag set, av_parse_time reads texts such as "90" or "1:30" (both 90000000
    // microseconds). Negative durations are refused, so -1 keeps meaning "not given".
    if (av_parse_time(&us, value.toUtf8().constData(), 1) < 0 || us < 0)
        InvalidValue(option, value);
    return us;
}

// A number as the command line reads it, with an optional unit suffix
// ("128k", "12.2k", "8k", "64Ki"); the whole text must be the number.
double ParseNumber(const QString &option, const QString &value)
{
    const QByteArray text = value.toUtf8();
    char *tail = nullptr;
    const double number = av_strtod(text.constData(), &tail);
    // For an empty text the tail stays at the start, which is also the end, so the tail test alone
    // would accept it; hence the separate isEmpty check.
    if (text.isEmpty() || tail != text.constData() + text.size() || !std::isfinite(number))
        InvalidValue(option, value);
    return number;
}

int64_t ParseBitRate(const QString &option, const QString &value)
{
    const double number = ParseNumber(option, value);
    // The 1e12 ceiling keeps llround within int64_t range; "128k" gives 128000.
    if (!(number > 0) || number > 1e12)
        InvalidValue(option, value);
    return static_cast<int64_t>(std::llround(number));
}

int ParsePositiveInt(const QString &option, const QString &value, int max)
{
    const double number = ParseNumber(option, value);
    // Unit suffixes work here too: "44.1k" is 44100 and passes, "1.5" is refused as not whole, and
    // zero is refused.
    if (number != std::floor(number) || number <= 0 || number > max)
        InvalidValue(option, value);
    return int(number);
}

QString CheckPixelFormat(const QString &option, const QString &value)
{
    // Only the name is checked; the text is returned as given and turned into a format where it is
    // used.
    if (av_get_pix_fmt(value.toUtf8().constData()) == AV_PIX_FMT_NONE)
        InvalidValue(option, value);
    return value;
}

QString CheckNotEmpty(const QString &option, const QString &value)
{
    if (value.isEmpty())
        InvalidValue(option, value);
    return value;
}

// Options with a value get it as the argument; flags get an empty text.
struct OptionRule {
    bool takesValue;
    std::function<void(const QString &option, const QString &value)> apply;
};

// Tokens must alternate option and value. A value is taken verbatim even when it starts with '-',
// so "-t -5" reaches ParseDuration and is refused there.
void ParseTokens(const QString &text, const std::map<QString, OptionRule> &rules)
{
    const QStringList tokens = SplitOptionText(text);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &option = tokens[i];
        const auto rule = rules.find(option);
        if (rule == rules.end())
            throw QxError(QStringLiteral("Unrecognized option '%1' in option text: %2").arg(option, text));
        QString value;
        if (rule->second.takesValue) {
            if (i + 1 >= tokens.size())
                throw QxError(QStringLiteral("Missing argument for option '%1'.").arg(option));
            value = tokens[++i];
        }
        rule->second.apply(option, value);
    }
}

} // namespace

InputOptionSet ParseInputOptions(const QString &text)
{
    InputOptionSet o;
    const std::map<QString, OptionRule> rules{
        {"-f", {true, [&](auto &n, auto &v) { o.format = CheckNotEmpty(n, v); }}},
        {"-re", {false, [&](auto &, auto &) { o.realtime = true; }}},
        {"-input_type", {true, [&](auto &n, auto &v) { o.inputType = CheckNotEmpty(n, v); }}},
        {"-pix_fmt", {true, [&](auto &n, auto &v) { o.pixelFormat = CheckPixelFormat(n, v); }}},
        {"-r", {true, [&](auto &n, auto &v) { ParseRate(n, v, o.rateNum, o.rateDen); }}},
        {"-s", {true, [&](auto &n, auto &v) { ParseSize(n, v, o.width, o.height); }}},
        {"-ss", {true, [&](auto &n, auto &v) { o.startUs = ParseDuration(n, v); }}},
        {"-t", {true, [&](auto &n, auto &v) { o.durationUs = ParseDuration(n, v); }}},
    };
    ParseTokens(text, rules);
    return o;
}

OutputOptionSet ParseOutputOptions(const QString &text)
{
    OutputOptionSet o;
    auto qscale = [&](const QString &n, const QString &v) {
        bool ok = false;
        o.qscale = v.toDouble(&ok);
        if (!ok || o.qscale < 0 || o.qscale > 1e4)
            InvalidValue(n, v);
    };
    const std::map<QString, OptionRule> rules{
        {"-f", {true, [&](auto &n, auto &v) { o.format = CheckNotEmpty(n, v); }}},
        {"-c:v", {true, [&](auto &n, auto &v) { o.videoCodec = CheckNotEmpty(n, v); }}},
        {"-c:a", {true, [&](auto &n, auto &v) { o.audioCodec = CheckNotEmpty(n, v); }}},
        {"-qscale", {true, qscale}},
        {"-b:v", {true, [&](auto &n, auto &v) { o.videoBitRate = ParseBitRate(n, v); }}},
        {"-b:a", {true, [&](auto &n, auto &v) { o.audioBitRate = ParseBitRate(n, v); }}},
        {"-ar", {true, [&](auto &n, auto &v) { o.sampleRate = ParsePositiveInt(n, v, 768000); }}},
        {"-ac", {true, [&](auto &n, auto &v) { o.channels = ParsePositiveInt(n, v, 64); }}},
        {"-an", {false, [&](auto &, auto &) { o.noAudio = true; }}},
        {"-vn", {false, [&](auto &, auto &) { o.noVideo = true; }}},
        {"-sn", {false, [&](auto &, auto &) { o.noSubtitles = true; }}},
        {"-vf", {true, [&](auto &n, auto &v) { o.videoFilter = CheckNotEmpty(n, v); }}},
        {"-s", {true, [&](auto &n, auto &v) { ParseSize(n, v, o.width, o.height); }}},
        {"-r", {true, [&](auto &n, auto &v) { ParseRate(n, v, o.rateNum, o.rateDen); }}},
        {"-pix_fmt", {true, [&](auto &n, auto &v) { o.pixelFormat = CheckPixelFormat(n, v); }}},
    };
    ParseTokens(text, rules);
    return o;
}
