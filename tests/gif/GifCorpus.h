/*
 * Builds named GIF files as bytes for the codec's tests, from two sources. The first is files
 * assembled by hand from the fixture helpers and the LZW frame encoder. The second is files
 * written by command-line image tools into a temporary directory. HandMadeCorpus reseeds a
 * Mersenne Twister for each file, so every run gives the same bytes. Its image data can be re-cut
 * into other sub-block sizes and padded with extra sub-blocks. ToolCorpus runs each tool through
 * RunTool and keeps only the results that produced bytes, so its list depends on what is
 * installed. Its gifsicle steps read files that earlier convert steps wrote, so the order of the
 * calls matters.
 */
#pragma once

// GIF files made at test time: by ImageMagick, gifsicle and ffmpeg, and by
// hand for the cases the tools do not write.
#include "gif/GifLzwEncoder.h"
#include "gif/GifStream.h"

#include "GifFixtures.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <random>

// One corpus entry: a label that tells the cases apart, and the complete GIF file.
struct CorpusFile {
    QString name;
    QByteArray bytes;
};

// Runs a tool; the bytes of `output`, or nothing when the tool is missing or fails.
inline QByteArray RunTool(const QString &tool, const QStringList &arguments, const QString &output)
{
    // findExecutable searches the PATH; an empty result means the tool is not installed, and the
    // file is left out of the corpus instead of failing the test.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    // Waits up to 120 seconds; a timeout and a nonzero exit code both give an empty array, which
    // callers read as no file.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    QFile file(output);
    // The result is read back from the path the tool was told to write, not from its standard
    // output; an unreadable file also gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns what EncodeFrame writes for one frame of `pixels`, one index byte per pixel, row by row.
// Callers place these bytes straight after an image descriptor. EncodeFrame takes the height
// before the width, hence the order in the call.
inline QByteArray EncodedData(int bits, const QByteArray &pixels, int width, int height, bool interlaced = false)
{
    GifWriteStream out;
    EncodeFrame(out, bits, 1 << bits, reinterpret_cast<const uint8_t *>(pixels.constData()), interlaced, height,
                width);
    return out.Bytes();
}

inline QByteArray NoiseIndices(int count, int colours, unsigned seed)
{
    // mt19937's sequence is fixed by the C++ standard, so a given seed yields the same indices on
    // every run and platform.
    std::mt19937 random(seed);
    QByteArray pixels(count, '\0');
    // The remainder keeps each index below `colours`, so `colours` must be at least 1; with 256
    // every byte value can occur.
    for (char &p : pixels)
        p = char(random() % unsigned(colours));
    return pixels;
}

// Re-cuts image data (code size byte, sub-blocks, terminator) into sub-blocks of `size` bytes,
// optionally with junk sub-blocks after the codes.
inline QByteArray Reblock(const QByteArray &data, int size, const QByteArray &junk = {})
{
    QByteArray raw;
    // Starts after the code size byte at index 0; each length byte at `at` is followed by that
    // many data bytes, so the next length byte sits at at + 1 + length. The loop stops at the zero
    // terminator. For example, 02 03 AA BB CC 00 gives raw = AA BB CC.
    for (qsizetype at = 1; data[at] != 0; at += 1 + uint8_t(data[at]))
        raw += data.mid(at + 1, uint8_t(data[at]));
    QByteArray blocks = SubBlocks(raw, size);
    // SubBlocks ends with its own terminator; dropping it lets the junk sub-block go before the
    // single terminator appended below.
    blocks.chop(1);
    if (!junk.isEmpty())
        blocks += char(junk.size()) + junk;
    // The original minimum code size byte is kept unchanged in front of the new sub-blocks.
    return data.left(1) + blocks + char(0);
}

inline QList<CorpusFile> HandMadeCorpus()
{
    QList<CorpusFile> files;
    // 1-byte sub-blocks while the codes are 12 bits wide.
    {
        // 30000 noise pixels over 256 colours give the LZW table many distinct strings. Reblock
        // with size 1 then puts each byte of the code stream in a sub-block of its own.
        const QByteArray pixels = NoiseIndices(200 * 150, 256, 11);
        files.append({"one-byte sub-blocks", GifStart(200, 150, 256) + ImageDescriptor(0, 0, 200, 150) +
                                                  Reblock(EncodedData(8, pixels, 200, 150), 1) + ";"});
    }
    // Bytes after the end code, then a second frame that must not be lost.
    {
        // Two frames from different seeds. The first frame's code stream is followed by a
        // five-byte extra sub-block. A reader must skip that sub-block up to the terminator to
        // reach the graphic control and the second frame.
        const QByteArray a = NoiseIndices(30 * 20, 16, 12), b = NoiseIndices(30 * 20, 16, 13);
        files.append({"bytes after the end code",
                      GifStart(30, 20, 16) + ImageDescriptor(0, 0, 30, 20) +
                          Reblock(EncodedData(4, a, 30, 20), 255, QByteArray("\x12\x34\x56\x78\x9A", 5)) +
                          GraphicControl(4) + ImageDescriptor(0, 0, 30, 20) + EncodedData(4, b, 30, 20) + ";"});
    }
    // A 12-byte application identifier before a frame.
    {
        const QByteArray pixels = NoiseIndices(16 * 16, 4, 14);
        // The identifier is 12 bytes where a GIF89a application block normally holds 11, so a
        // reader must follow the block's size byte to reach the payload sub-blocks.
        files.append({"12-byte application identifier",
                      GifStart(16, 16, 4) + QByteArray("\x21\xFF\x0C", 3) + "ABCDEFGHIJKL" + SubBlocks("payload") +
                          ImageDescriptor(0, 0, 16, 16) + EncodedData(2, pixels, 16, 16) + ";"});
    }
    // Every disposal method, transparency, offsets, local tables and interlacing.
    {
        QByteArray bytes = GifStart(40, 30, 8);
        for (int disposal = 0; disposal < 4; ++disposal) {
            // Frames grow from 10×8 to 25×17, and their offsets go from (0,0) to (9,6). The last
            // one ends at 34×23, inside the 40×30 screen.
            const int w = 10 + disposal * 5, h = 8 + disposal * 3;
            // Odd disposals get a 32-colour local table and 5-bit codes; even ones use the
            // 8-colour global table with 3-bit codes.
            const bool local = disposal % 2 == 1;
            // Delays are 0, 10, 20 and 30. Transparent keys are 1, 2 and 4, and disposal 2 gets
            // −1, which GraphicControl writes as no transparency.
            bytes += GraphicControl(10 * disposal, disposal, disposal == 2 ? -1 : disposal + 1);
            bytes += ImageDescriptor(disposal * 3, disposal * 2, w, h, disposal >= 2, local ? 32 : 0);
            // Disposals 2 and 3 are interlaced; the same flag goes to the descriptor and to the
            // encoder, so the two agree on the row order.
            bytes += EncodedData(local ? 5 : 3, NoiseIndices(w * h, local ? 32 : 8, 20u + unsigned(disposal)), w, h,
                                 disposal >= 2);
        }
        files.append({"disposal methods", bytes + ";"});
    }
    // Every code size from 2 to 8 bits (tables of 2 to 256 colours).
    for (int bits = 1; bits <= 8; ++bits) {
        // A table of 1 << bits entries, from 2 to 256 colours, with the noise indices kept inside
        // it.
        const QByteArray pixels = NoiseIndices(33 * 17, 1 << bits, 30u + unsigned(bits));
        files.append({QStringLiteral("%1-bit table").arg(bits),
                      GifStart(33, 17, 1 << bits) + ImageDescriptor(0, 0, 33, 17) + EncodedData(bits, pixels, 33, 17) + ";"});
    }
    return files;
}

// Files by the tools (those installed); `dir` keeps their work files.
inline QList<CorpusFile> ToolCorpus(const TempDir &dir)
{
    QList<CorpusFile> files;
    // Empty results are dropped, so a missing or failing tool only shrinks the corpus.
    auto add = [&](const QString &name, const QByteArray &bytes) {
        if (!bytes.isEmpty())
            files.append({name, bytes});
    };
    const QString plasma = dir.file("plasma.gif");
    // A fixed seed makes plasma output repeat from run to run with the same tool.
    add("convert plasma 256", RunTool("convert", {"-seed", "5", "-size", "120x90", "plasma:fractal", plasma}, plasma));
    for (int colours : {2, 5, 16, 100}) {
        const QString out = dir.file(QStringLiteral("c%1.gif").arg(colours));
        add(QStringLiteral("convert %1 colours").arg(colours),
            RunTool("convert", {"-seed", "6", "-size", "71x43", "plasma:", "-colors", QString::number(colours), out}, out));
    }
    const QString interlaced = dir.file("interlaced.gif");
    add("convert interlaced",
        RunTool("convert", {"-seed", "7", "-size", "64x53", "plasma:", "-interlace", "GIF", interlaced}, interlaced));
    const QString anim = dir.file("anim.gif");
    add("convert animation",
        RunTool("convert", {"-delay", "7", "-dispose", "None", "-size", "40x30", "xc:red", "-dispose", "Background",
                            "(", "-size", "20x10", "xc:none", "-fill", "blue", "-draw", "circle 10,5 10,1", "-repage",
                            "+5+7", ")", "-dispose", "Previous", "(", "-seed", "8", "-size", "30x20", "plasma:",
                            "-repage", "+10+10", ")", "-loop", "0", anim},
                anim));
    // The gifsicle runs take convert's outputs as input, so they are skipped when those files were
    // not written.
    if (QFile::exists(anim) && QFile::exists(plasma)) {
        const QString optimised = dir.file("optimised.gif");
        add("gifsicle optimised", RunTool("gifsicle", {"-O3", "--colors", "16", anim, "-o", optimised}, optimised));
        const QString gi = dir.file("gifsicle-interlaced.gif");
        add("gifsicle interlaced", RunTool("gifsicle", {"--interlace", plasma, "-o", gi}, gi));
        const QString merged = dir.file("merged.gif");
        // The three convert outputs, each with its own palette, are merged into one animation.
        add("gifsicle merged local tables", RunTool("gifsicle", {"--merge", plasma, interlaced, anim, "-o", merged}, merged));
    }
    const QString ff = dir.file("ffmpeg.gif");
    // Eight frames of ffmpeg's generated test pattern; -y overwrites an old output and -v error
    // keeps the log quiet.
    add("ffmpeg testsrc", RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10",
                                             "-frames:v", "8", "-y", ff}, ff));
    const QString ffp = dir.file("ffmpeg-palette.gif");
    // The filter graph builds a 64-colour palette from the clip and then maps each frame onto it.
    add("ffmpeg palette", RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-t", "0.8", "-i", "mandelbrot=size=80x60:rate=5",
                                             "-filter_complex",
                                             "split[a][b];[a]palettegen=max_colors=64[p];[b][p]paletteuse", "-y", ffp},
                                  ffp));
    return files;
}
