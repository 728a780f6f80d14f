// Reading and writing the blocks of a GIF file into and out of the picture's
// object tree. All numbers are little-endian.
#include "gif/GifPicture.h"

#include "gif/GifLzwDecoder.h"
#include "gif/GifLzwEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The message sent with each progress report of a load; Saving plays the same part for a save.
const QString Loading = QStringLiteral("Loading...");
const QString Saving = QStringLiteral("Saving...");

// Reads a little-endian 16-bit value: the bytes 0x34, 0x12 give 0x1234.
uint16_t Word(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Stores the value little-endian, low byte first, which is the reverse of Word.
void PutWord(uint8_t *p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

// Rounds to the nearest whole percent: part 1 of 3 gives (100 + 1) / 3 = 33, and part 2 of 3 gives
// (200 + 1) / 3 = 67. A whole of 0 or less reports 0 instead of dividing.
int Percent(int64_t part, int64_t whole)
{
    return whole > 0 ? int((part * 100 + whole / 2) / whole) : 0;
}

// Each line as sub-blocks of at most 255 bytes, then one 0.
void WriteTextBlocks(GifWriteStream &stream, const QList<QByteArray> &lines)
{
    // A line of 600 bytes goes out as sub-blocks of 255, 255 and 90 bytes. An empty line writes
    // nothing, because a size byte of 0 would end the whole sequence, so such a line is not read
    // back.
    for (const QByteArray &line : lines)
        for (qsizetype at = 0; at < line.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, line.size() - at);
            stream.PutByte(uint8_t(n));
            stream.Write(line.constData() + at, n);
        }
    stream.PutByte(0);
}

// Every sub-block becomes one line, cut at its first zero byte.
QList<QByteArray> ReadTextBlocks(GifReadStream &stream)
{
    QList<QByteArray> lines;
    for (;;) {
        // GetByte yields 0 at the end of the data, so a sequence cut off before its terminator
        // ends here as if it were terminated.
        const uint8_t size = stream.GetByte();
        if (size == 0)
            break;
        // A size byte is at most 255, so the buffer always holds one sub-block.
        char buffer[255];
        // A sub-block shorter than its size byte says raises PrematureEnd.
        stream.ReadExact(buffer, size);
        lines.append(QByteArray(buffer, qsizetype(strnlen(buffer, size))));
    }
    return lines;
}

bool IsGifSignature(const uint8_t *p)
{
    // Clearing bit 0x20 folds lower-case letters onto upper case, so "gif" is accepted as well as
    // "GIF". The three version bytes after the letters are not checked.
    return (p[0] & 0xDF) == 'G' && (p[1] & 0xDF) == 'I' && (p[2] & 0xDF) == 'F';
}

// The class that reads the extension block at the stream (which stands after
// the introducer), or nullptr. The stream is left where it was.
const TGIFExtensionClass *FindExtensionClass(GifReadStream &stream)
{
    // Resolving may read bytes past the label, so the start, just after the introducer, is kept to
    // return to.
    const int64_t start = stream.Position();
    uint8_t label;
    if (!stream.ReadByte(label))
        return nullptr;
    const TGIFExtensionClass *cls = FindLabelClass(label);
    // A class can hand over to a more specific class after looking at the data. The chain ends at
    // a class that answers with itself, or at nullptr when a step cannot decide.
    while (cls) {
        const TGIFExtensionClass *next = cls->ResolveClass(stream);
        if (next == cls)
            break;
        cls = next;
    }
    stream.Seek(start);
    return cls;
}

// The class of an extension that is what its label says: it resolves to
// itself and makes a T.
template <class T>
constexpr TGIFExtensionClass SelfResolvingClass(uint8_t label)
{
    return {label, [](GifReadStream &) -> const TGIFExtensionClass * { return &T::Class; },
            [](TGIFSubImage *f) -> TGIFExtension * { return new T(f); }};
}

const TGIFExtensionClass *ResolveApplication(GifReadStream &stream)
{
    // Kept so that a block this function cannot classify is handed back unread.
    const int64_t start = stream.Position();
    uint8_t size;
    if (!stream.ReadByte(size))
        return nullptr;
    uint8_t identifier[11] = {};
    // A 10-byte identifier is taken as unknown. If fewer than 10 bytes remain, the answer is
    // nullptr, which the extension list raises as UnknownExtension.
    if (size == 10)
        return stream.Read(identifier, 10) == 10 ? &TGIFUnknownAppExtension::Class : nullptr;
    // An 11-byte identifier is looked up by FindAppIdClass; one that is not found is kept as
    // unknown.
    if (size == 11 && stream.Read(identifier, 11) == 11) {
        const TGIFExtensionClass *found = FindAppIdClass(identifier);
        return found ? found : &TGIFUnknownAppExtension::Class;
    }
    // Longer identifier blocks are read as unknown blocks of their own.
    if (size > 11)
        return &TGIFUnknownAppExtension::Class;
    // Sizes below 10, and an 11-byte identifier that is cut short, come here. The stream goes back
    // to the size byte, and the abstract class answers with itself, which ends the resolving
    // chain.
    stream.Seek(start);
    return &TGIFApplicationExtension::Class;
}

} // namespace

// The application class itself is abstract: what it is asked to read (an
// identifier block of an unsupported size) is read, and refused, as unknown.
const TGIFExtensionClass TGIFApplicationExtension::Class = {
    0xFF, ResolveApplication, [](TGIFSubImage *f) -> TGIFExtension * { return new TGIFUnknownAppExtension(f); }};
const TGIFExtensionClass TGIFUnknownAppExtension::Class = SelfResolvingClass<TGIFUnknownAppExtension>(0xFF);
const TGIFExtensionClass TGIFAppExtNSLoop::Class = SelfResolvingClass<TGIFAppExtNSLoop>(0xFF);
// In GIF, 0xF9, 0x01 and 0xFE are the labels of graphic control, plain text and comment blocks.
// All application classes share 0xFF and are told apart by ResolveApplication.
const TGIFExtensionClass TGIFGraphicControlExtension::Class = SelfResolvingClass<TGIFGraphicControlExtension>(0xF9);
const TGIFExtensionClass TGIFTextExtension::Class = SelfResolvingClass<TGIFTextExtension>(0x01);
const TGIFExtensionClass TGIFCommentExtension::Class = SelfResolvingClass<TGIFCommentExtension>(0xFE);

// --- picture ------------------------------------------------------------------

void TGIFPicture::LoadFromStream(GifReadStream &stream)
{
    // A load reports progress from 0 when starting, through each frame, to 100 when ending. The
    // image is cleared before any byte is read.
    ReportProgress(this, TProgressStage::psStarting, 0, false, Loading);
    ClearImage();
    // The start is kept so that a failed load leaves the stream where it was.
    const int64_t start = stream.Position();
    try {
        header_->LoadFromStream(stream);
        frames_->LoadItems(stream);
        // The trailer is read by a temporary object, and nothing of it is stored in the picture.
        TGIFTrailer trailer(this);
        trailer.LoadFromStream(stream);
    } catch (...) {
        // On any exception the stream is rewound, the ending is reported at 0 per cent, and the
        // exception goes on to the caller.
        stream.Seek(start);
        ReportProgress(this, TProgressStage::psEnding, 0, true, Loading);
        throw;
    }
    ReportProgress(this, TProgressStage::psEnding, 100, true, Loading);
}

void TGIFPicture::SaveToStream(GifWriteStream &stream)
{
    ReportProgress(this, TProgressStage::psStarting, 0, false, Saving);
    try {
        header_->SaveToStream(stream);
        // Frames are written in list order, and a progress report follows each one: with 4 frames
        // the reports are 25, 50, 75 and 100.
        const int count = frames_->FrameTotal();
        for (int i = 0; i < count; ++i) {
            frames_->FrameAt(i)->SaveToStream(stream);
            ReportProgress(this, TProgressStage::psRunning, Percent(i + 1, count), false, Saving);
        }
        TGIFTrailer trailer(this);
        trailer.SaveToStream(stream);
    } catch (...) {
        ReportProgress(this, TProgressStage::psEnding, 0, true, Saving);
        throw;
    }
    ReportProgress(this, TProgressStage::psEnding, 100, true, Saving);
}

void TGIFTrailer::SaveToStream(GifWriteStream &stream)
{
    // 0x3B is the GIF trailer byte that ends the file.
    stream.PutByte(0x3B);
}

void TGIFTrailer::LoadFromStream(GifReadStream &stream)
{
    uint8_t byte;
    // Data that ends before the trailer is accepted without a warning. Any other byte warns, but
    // it is still consumed.
    if (stream.ReadByte(byte) && byte != 0x3B)
        ReportWarning(1, GifMsg::InvalidTrailer);
}

// --- header -------------------------------------------------------------------

void TGIFHeader::LoadFromStream(GifReadStream &stream)
{
    const int64_t start = stream.Position();
    uint8_t signature[6];
    // Six bytes are read: the three signature letters and three version bytes.
    stream.ReadExact(signature, 6);
    if (!IsGifSignature(signature)) {
        // Some files carry 4 bytes of their own before the header.
        stream.Seek(start + 4);
        stream.ReadExact(signature, 6);
        if (!IsGifSignature(signature))
            RaiseGifError(GifMsg::InvalidSignature);
    }
    uint8_t d[7];
    // The 7-byte logical screen descriptor holds width and height as little-endian words, then the
    // packed flags, the background index and the aspect ratio.
    stream.ReadExact(d, 7);
    Descriptor.ScreenWidth = Word(d);
    Descriptor.ScreenHeight = Word(d + 2);
    Descriptor.PackedFields = d[4];
    Descriptor.BackgroundColorIndex = d[5];
    Descriptor.AspectRatio = d[6];
    // Bit 0x80 flags a global colour table of 2 << (bits 0..2) entries, so 0 gives 2 entries and 7
    // gives 256.
    if (d[4] & 0x80)
        ColorMap().ReadTable(stream, 2 << (d[4] & 7));
    else
        ColorMap().ClearTable();
}

void TGIFHeader::SaveToStream(GifWriteStream &stream)
{
    TGIFPicture *picture = Picture();
    // ChooseVersion answers 0 when the picture cannot be written. 1 writes the GIF87a signature,
    // and any other value writes GIF89a.
    const int version = picture->ChooseVersion();
    if (version == 0)
        RaiseGifError(GifMsg::UnsupportedVersion);
    stream.Write(version == 1 ? "GIF87a" : "GIF89a", 6);
    // The packed flags are recomputed from the picture before writing, so the 0x80 test below uses
    // the current state to decide whether the global table follows.
    Descriptor.PackedFields = picture->PackScreenFlags();
    uint8_t d[7];
    PutWord(d, Descriptor.ScreenWidth);
    PutWord(d + 2, Descriptor.ScreenHeight);
    d[4] = Descriptor.PackedFields;
    d[5] = Descriptor.BackgroundColorIndex;
    d[6] = Descriptor.AspectRatio;
    stream.Write(d, 7);
    if (d[4] & 0x80)
        ColorMap().WriteTable(stream);
}

// --- frames -------------------------------------------------------------------

void TGIFFrameList::LoadItems(GifReadStream &stream)
{
    // Sums the pixel data of frames whose pixels are freed as they load, so that the total can be
    // capped.
    int64_t droppedPixels = 0;
    for (;;) {
        uint8_t byte;
        // Zero bytes between blocks are skipped. Running out of data here ends the list without a
        // warning.
        do {
            if (!stream.ReadByte(byte))
                return;
        } while (byte == 0);
        // The trailer is put back so that TGIFTrailer::LoadFromStream can read it.
        if (byte == 0x3B) {
            stream.Unread();
            return;
        }
        // Only an extension introducer (0x21) or an image separator (0x2C) starts a frame. Any
        // other byte ends the list with a warning and is left for the trailer check, which then
        // warns with InvalidTrailer.
        if (byte != 0x21 && byte != 0x2C) {
            ReportWarning(1, GifMsg::UnknownBlockType);
            stream.Unread();
            return;
        }
        // The byte is put back because the frame's own readers expect to see the introducer or
        // separator.
        stream.Unread();
        auto frame = std::make_unique<TGIFSubImage>(Picture());
        try {
            // A frame that fails to load is freed by the unique_ptr and never joins the list.
            frame->LoadFromStream(stream);
        } catch (const GIFException &) {
            // A file cut inside a block ends the load; the frames before stay.
            if (!stream.AtEnd())
                throw;
            ReportWarning(1, GifMsg::PrematureEnd);
            return;
        }
        // The unique_ptr keeps ownership until AppendItem has returned, and release then hands the
        // frame to the list.
        AppendItem(frame.get());
        TGIFSubImage *loaded = frame.release();
        // With DropPixelsOnLoad, each frame's pixels are freed after loading, but their sizes
        // still add up. Once the total passes MaxGifPicturePixels, the load fails.
        if (Picture()->DropPixelsOnLoad) {
            droppedPixels += loaded->PixelDataSize();
            loaded->FreePixels();
            if (droppedPixels > MaxGifPicturePixels)
                RaiseGifError(GifMsg::ImageTooLarge);
        }
        // Progress follows the stream position: at byte 500 of 2000 it reports 25.
        Picture()->ReportProgress(this, TProgressStage::psRunning, Percent(stream.Position(), stream.Size()), false,
                                  Loading);
    }
}

void TGIFSubImage::LoadFromStream(GifReadStream &stream)
{
    // The frame is cleared and marked incomplete first, so a frame that stops early, or holds only
    // extensions, carries no stale pixels.
    ClearFrame();
    pixelsComplete_ = false;
    extensions_->LoadItems(stream);
    // Extensions followed by the end of data, the trailer or a 0 byte make a frame without an
    // image. Current only peeks, so that byte stays for the frame list.
    if (stream.AtEnd())
        return;
    const uint8_t next = *stream.Current();
    if (next == 0x3B || next == 0)
        return;
    uint8_t d[10];
    // The 10-byte image descriptor holds the separator, then left, top, width and height as words,
    // then the packed flags.
    stream.ReadExact(d, 10);
    Descriptor.Separator = d[0];
    Descriptor.Left = Word(d + 1);
    Descriptor.Top = Word(d + 3);
    Descriptor.Width = Word(d + 5);
    Descriptor.Height = Word(d + 7);
    Descriptor.PackedFields = d[9];
    // A zero side is replaced by the screen size, with a warning. For example, a 0 x 0 frame on a
    // 320 x 200 screen is read as 320 x 200.
    if (Descriptor.Width == 0 || Descriptor.Height == 0) {
        Descriptor.Width = uint16_t(Picture()->Width());
        Descriptor.Height = uint16_t(Picture()->Height());
        ReportWarning(1, GifMsg::ExceedsScreen);
    }
    // Bit 0x80 flags a local colour table, sized the same way as the global one.
    if (d[9] & 0x80)
        colorTable_.ReadTable(stream, 2 << (d[9] & 7));
    // The coded size is kept because the pixel data in the file holds that many pixels, whatever
    // is cut off below.
    const int codedWidth = Descriptor.Width, codedHeight = Descriptor.Height;
    if (Picture()->CutFramesToScreen) {
        // Keeps the part of a side that lies on the screen, at least 1 pixel and at most the coded
        // side. Screen 100, offset 80 and side 50 give 20; an offset of 120 gives 1; a screen of 0
        // keeps the side.
        const auto kept = [](int side, int offset, int screen) {
            return screen > 0 ? std::clamp(screen - offset, 1, side) : side;
        };
        Descriptor.Width = uint16_t(kept(codedWidth, Descriptor.Left, Picture()->Width()));
        Descriptor.Height = uint16_t(kept(codedHeight, Descriptor.Top, Picture()->Height()));
    }
    // DecodePixels reads the image data at the coded size and answers whether every pixel was
    // decoded.
    pixelsComplete_ = DecodePixels(*this, stream, codedWidth, codedHeight);
}

void TGIFSubImage::SaveToStream(GifWriteStream &stream)
{
    // Extensions come first, as in the file, and a frame with no image writes only them.
    extensions_->SaveItems(stream);
    if (FrameEmpty())
        return;
    uint8_t packed;
    // With a local table, the packed byte is flag 0x80, sort flag 0x20, and table bits minus 1 in
    // the low three bits, so 16 unsorted colours (4 bits) give 0x83. Without a table, only the
    // interlace bit 0x40 and the two reserved bits 0x18 are kept.
    if (colorTable_.ColorCount() > 0)
        packed = uint8_t(0x80 | (colorTable_.SortFlag() ? 0x20 : 0) | ((colorTable_.TableBits() - 1) & 7));
    else
        packed = Descriptor.PackedFields & 0x58;
    Descriptor.PackedFields = packed;
    uint8_t d[10];
    d[0] = 0x2C; // whatever byte a damaged file had there
    PutWord(d + 1, Descriptor.Left);
    PutWord(d + 3, Descriptor.Top);
    PutWord(d + 5, Descriptor.Width);
    PutWord(d + 7, Descriptor.Height);
    d[9] = packed;
    stream.Write(d, 10);
    colorTable_.WriteTable(stream);
    WritePixelData(*this, stream);
}

// --- extensions -------------------------------------------------------------

void TGIFExtensionList::LoadItems(GifReadStream &stream)
{
    uint8_t byte;
    // Empty data gives an empty list.
    if (!stream.ReadByte(byte))
        return;
    for (;;) {
        // An image separator or the trailer ends the extensions and is put back for the caller.
        if (byte == 0x2C || byte == 0x3B) {
            stream.Unread();
            return;
        }
        // Any other byte ends the list with a warning and is put back unread.
        if (byte != 0x21) {
            ReportWarning(1, GifMsg::InvalidIntroducer);
            stream.Unread();
            return;
        }
        // The stream now stands after the introducer, and FindExtensionClass leaves it there.
        // Unread then steps back onto the introducer, which LoadFromStream checks.
        const TGIFExtensionClass *cls = FindExtensionClass(stream);
        if (!cls)
            RaiseGifError(GifMsg::UnknownExtension);
        stream.Unread();
        // The unique_ptr owns the extension until the list has it, so a failing load frees it.
        std::unique_ptr<TGIFExtension> extension(cls->Create(frame_));
        extension->LoadFromStream(stream);
        AppendItem(extension.get());
        extension.release();
        // The byte after each extension decides whether another extension comes.
        if (!stream.ReadByte(byte))
            return;
    }
}

void TGIFExtension::SaveToStream(GifWriteStream &stream)
{
    stream.PutByte(0x21);
    stream.PutByte(ExtensionLabel());
    SaveBody(stream);
}

void TGIFExtension::LoadFromStream(GifReadStream &stream)
{
    // The introducer and label are checked against the class's own label before the body is read,
    // so a block handed to the wrong class raises ExtensionMismatch.
    uint8_t start[2];
    stream.ReadExact(start, 2);
    if (start[0] != 0x21)
        RaiseGifError(GifMsg::InvalidIntroducer);
    if (start[1] != ExtensionLabel())
        RaiseGifError(GifMsg::ExtensionMismatch);
    LoadBody(stream);
}

void TGIFGraphicControlExtension::SaveBody(GifWriteStream &stream)
{
    // Six bytes: block size, packed flags, delay as a little-endian word, key index and
    // terminator. BlockSize and Terminator go out as they were loaded.
    const uint8_t bytes[6] = {BlockSize, Packed, uint8_t(Delay), uint8_t(Delay >> 8), Key, Terminator};
    stream.Write(bytes, 6);
}

void TGIFGraphicControlExtension::LoadBody(GifReadStream &stream)
{
    uint8_t bytes[6] = {};
    // A short read keeps the zero-filled bytes and only warns, so a cut-off control block still
    // yields an extension.
    const bool complete = stream.Read(bytes, 6) == 6;
    BlockSize = bytes[0];
    Packed = bytes[1];
    Delay = Word(bytes + 2);
    Key = bytes[4];
    Terminator = bytes[5];
    // Bit 0x01 of the packed flags marks a key colour. The owning frame is told of it only when
    // all six bytes were read.
    if (!complete)
        ReportWarning(1, GifMsg::PrematureEnd);
    else if (Packed & 0x01)
        OwnerFrame()->SetUsesKeyColor(true);
}

void TGIFTextExtension::SaveBody(GifWriteStream &stream)
{
    // 13 bytes: block size; grid left, top, width and height as words; cell width and height;
    // foreground and background indices. The text sub-blocks follow.
    uint8_t b[13];
    b[0] = BlockSize;
    PutWord(b + 1, GridLeft);
    PutWord(b + 3, GridTop);
    PutWord(b + 5, GridWidth);
    PutWord(b + 7, GridHeight);
    b[9] = CellWidth;
    b[10] = CellHeight;
    b[11] = TextForeground;
    b[12] = TextBackground;
    stream.Write(b, 13);
    WriteTextBlocks(stream, TextLines);
}

void TGIFTextExtension::LoadBody(GifReadStream &stream)
{
    uint8_t b[13];
    // Unlike the graphic control block, a short text header raises PrematureEnd.
    stream.ReadExact(b, 13);
    BlockSize = b[0];
    GridLeft = Word(b + 1);
    GridTop = Word(b + 3);
    GridWidth = Word(b + 5);
    GridHeight = Word(b + 7);
    CellWidth = b[9];
    CellHeight = b[10];
    TextForeground = b[11];
    TextBackground = b[12];
    TextLines = ReadTextBlocks(stream);
}

void TGIFCommentExtension::SaveBody(GifWriteStream &stream)
{
    WriteTextBlocks(stream, CommentLines);
}

void TGIFCommentExtension::LoadBody(GifReadStream &stream)
{
    CommentLines = ReadTextBlocks(stream);
}

void TGIFApplicationExtension::SaveBody(GifWriteStream &stream)
{
    // The identifier is always written as an 11-byte block, so one loaded from a 10-byte block
    // goes out padded with the zero it got on reading.
    stream.PutByte(11);
    stream.Write(AppIdentifier.data(), 11);
    WriteAppData(stream);
}

void TGIFApplicationExtension::LoadBody(GifReadStream &stream)
{
    const uint8_t size = stream.GetByte();
    // Cleared first so that a 10-byte identifier leaves its eleventh byte 0.
    AppIdentifier.fill(0);
    if (size == 10) {
        stream.ReadExact(AppIdentifier.data(), 10);
    } else if (size < 11) {
        RaiseGifError(GifMsg::UnsupportedAppBlockSize);
    } else {
        stream.ReadExact(AppIdentifier.data(), 11);
        // Bytes past the eleventh are skipped, so a longer identifier block keeps only its first
        // 11 bytes.
        stream.Skip(size - 11);
    }
    ReadAppData(stream);
}

void TGIFUnknownAppExtension::WriteAppData(GifWriteStream &stream)
{
    // Each stored block is written as sub-blocks of at most 255 bytes, and the sequence ends with
    // a 0. Blocks read by ReadAppData are never longer than 255, so they go out as they came in.
    for (const QByteArray &block : std::as_const(DataBlocks))
        for (qsizetype at = 0; at < block.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, block.size() - at);
            stream.PutByte(uint8_t(n));
            stream.Write(block.constData() + at, n);
        }
    stream.PutByte(0);
}

void TGIFUnknownAppExtension::ReadAppData(GifReadStream &stream)
{
    DataBlocks.clear();
    uint8_t size;
    // Running out of data ends the list just as a terminator would. A sub-block shorter than its
    // size raises PrematureEnd.
    while (stream.ReadByte(size) && size != 0) {
        QByteArray block(size, Qt::Uninitialized);
        stream.ReadExact(block.data(), size);
        DataBlocks.append(block);
    }
}

void TGIFAppExtNSLoop::WriteAppData(GifWriteStream &stream)
{
    // Sub-block 1 holds the loop count as a word: {3, 1, low, high}. Sub-block 2 is written only
    // for a non-zero BufferSize and holds it as 32 bits: {5, 2, then four bytes, low first}.
    const uint8_t loop[4] = {3, 1, uint8_t(LoopCount), uint8_t(LoopCount >> 8)};
    stream.Write(loop, 4);
    if (BufferSize != 0) {
        const uint8_t buffering[6] = {5, 2, uint8_t(BufferSize), uint8_t(BufferSize >> 8), uint8_t(BufferSize >> 16),
                                      uint8_t(BufferSize >> 24)};
        stream.Write(buffering, 6);
    }
    stream.PutByte(0);
}

void TGIFAppExtNSLoop::ReadAppData(GifReadStream &stream)
{
    for (;;) {
        // GetByte gives 0 at the end of the data, so a truncated block ends the loop like a
        // terminator.
        const int size = stream.GetByte();
        if (size == 0)
            return;
        const uint8_t kind = stream.GetByte();
        // left counts the bytes of the sub-block after its kind byte. A size of 5 for kind 1
        // leaves 2 bytes to skip after the loop count.
        int left = size - 1;
        // Only the low three bits of the kind byte choose the field, and other kinds are skipped
        // whole.
        if ((kind & 7) == 1) {
            if (left < 2)
                RaiseGifError(GifMsg::InvalidData);
            uint8_t b[2];
            stream.ReadExact(b, 2);
            LoopCount = Word(b);
            left -= 2;
        } else if ((kind & 7) == 2) {
            if (left < 4)
                RaiseGifError(GifMsg::InvalidData);
            uint8_t b[4];
            stream.ReadExact(b, 4);
            BufferSize = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
            left -= 4;
        }
        if (left > 0)
            stream.Skip(left);
    }
}
