#pragma once

#include "gif/GifColorMap.h"
#include "gif/GifException.h"
#include "gif/GifStream.h"
#include "gif/ReductionKinds.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The GIF codec keeps a GIF file in memory as a tree that mirrors its blocks:
// a picture owns a header (logical screen and global colour table) and a list
// of frames; each frame owns its local colour table, its pixel indices and the
// extension blocks that stand before it in the file.
//
// Ownership follows the file: lists own their items, and an item deleted
// directly first takes itself out of the list that holds it.

class TGIFPicture;
class TGIFSubImage;
class TGIFList;
class TGIFExtension;
class TGIFExtensionList;
class TGIFGraphicControlExtension;
class TGIFHeader;
class TGIFPainter;

enum class TProgressStage { psStarting, psRunning, psEnding };

// Sender is the object that met the problem (item, list, colour table).
using TGIFWarningEvent = std::function<void(const void *sender, int severity, const QString &message)>;
using TGIFProgressEvent =
    std::function<void(const void *sender, TProgressStage stage, int percent, bool redraw, const QString &message)>;
using TGIFNotifyEvent = std::function<void(const void *sender)>;

enum TGIFEncoderKind : uint8_t { ekLZW, ekRunLength };

using TGIFRenderOptions = uint16_t;
inline constexpr TGIFRenderOptions roOwnThread = 0x0001;
inline constexpr TGIFRenderOptions roTransparent = 0x0002;
inline constexpr TGIFRenderOptions roAnimate = 0x0004;
inline constexpr TGIFRenderOptions roRepeat = 0x0008;
inline constexpr TGIFRenderOptions roRepeatAlways = 0x0010;
inline constexpr TGIFRenderOptions roCheckDC = 0x0020;
inline constexpr TGIFRenderOptions roOnTarget = 0x0040;
inline constexpr TGIFRenderOptions roClearFirstFrame = 0x0080;
inline constexpr TGIFRenderOptions roTile = 0x0100;
inline constexpr TGIFRenderOptions roDither = 0x0200;
inline constexpr TGIFRenderOptions roAutoDither = 0x0400;
inline constexpr TGIFRenderOptions DefaultRenderOptions = 0x060F;

// The frames of one picture may hold at most this many pixels together: a
// file of a few bytes can otherwise ask for gigabytes. A side may be anything
// the format allows (65535); the budget alone guards against such files.
inline constexpr int64_t MaxGifPicturePixels = int64_t(1) << 30;

// True when the display shows 8 bits per pixel or fewer (read once).
bool GifDisplayIsPaletted();

// ---------------------------------------------------------------------------

class TGIFItem {
public:
    explicit TGIFItem(TGIFPicture *picture) : picture_(picture) {}
    virtual ~TGIFItem();
    TGIFItem(const TGIFItem &) = delete;
    TGIFItem &operator=(const TGIFItem &) = delete;

    TGIFPicture *Picture() const { return picture_; }
    // The list that holds the item, if any.
    TGIFList *OwnerList() const { return list_; }

    // 1 = "87a", 2 = "89a".
    virtual int RequiredVersion() const { return 1; }
    virtual void ReportWarning(int severity, const QString &message);
    virtual void SaveToStream(GifWriteStream &stream) = 0;
    virtual void LoadFromStream(GifReadStream &stream) = 0;
    void SaveItemFile(const QString &name);
    void LoadItemFile(const QString &name);
    // Bytes of pixel data the item holds (frames only).
    virtual int64_t HeldPixels() const { return 0; }

private:
    friend class TGIFList;
    TGIFPicture *picture_;
    TGIFList *list_ = nullptr;
};

// A list that owns its items.
class TGIFList {
public:
    explicit TGIFList(TGIFPicture *picture) : picture_(picture) {}
    virtual ~TGIFList();
    TGIFList(const TGIFList &) = delete;
    TGIFList &operator=(const TGIFList &) = delete;

    TGIFPicture *Picture() const { return picture_; }
    virtual void ReportWarning(int severity, const QString &message);
    void SaveItems(GifWriteStream &stream);
    virtual void LoadItems(GifReadStream &stream) = 0;

    int FrameTotal() const { return int(items_.size()); }
    // Raises "List index out of bounds" outside 0..FrameTotal()-1.
    TGIFItem *ItemAt(int index) const;
    // The list now owns the item; an item that another list holds is refused.
    int AppendItem(TGIFItem *item);
    void DeleteItem(int index);
    // Takes the item out without freeing it.
    void RemoveItem(TGIFItem *item);
    void ClearItems();
    // Pixel bytes of all items, kept as items come, go and change, so the
    // picture's limit costs nothing per frame however many frames there are.
    int64_t PixelTotal() const { return pixelTotal_; }

protected:
    QList<TGIFItem *> items_;

private:
    friend class TGIFSubImage;
    TGIFItem *TakeAt(int index);
    TGIFPicture *picture_;
    int64_t pixelTotal_ = 0;
};

class TGIFFrameList : public TGIFList {
public:
    using TGIFList::TGIFList;
    TGIFSubImage *FrameAt(int index) const;
    void LoadItems(GifReadStream &stream) override;
};

class TGIFExtensionList : public TGIFList {
public:
    TGIFExtensionList(TGIFSubImage *frame);
    TGIFExtension *ExtensionAt(int index) const;
    void LoadItems(GifReadStream &stream) override;
    TGIFSubImage *Frame() const { return frame_; }

private:
    TGIFSubImage *frame_;
};

// ---------------------------------------------------------------------------

// The two colour tables read alike on purpose: the same overrides, each
// reaching the pixels through its own owner (for the header's table every
// frame that renders with it, for a local table its one frame).
class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader *owner) : owner_(owner) {}
    void ReportWarning(int severity, const QString &message) override;
    void CountColorUse(TColorUses &pairs) override;
    void RemapPixels(const TColorRemap &map) override;
    bool SortByUse() override;
    void ColorsChanged() override;

private:
    TGIFHeader *owner_;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage *owner) : owner_(owner) {}
    void ReportWarning(int severity, const QString &message) override;
    void CountColorUse(TColorUses &pairs) override;
    void RemapPixels(const TColorRemap &map) override;
    bool SortByUse() override;
    void ColorsChanged() override;

private:
    TGIFSubImage *owner_;
};

// The logical screen descriptor as stored in the file.
struct TLogicalScreenDescriptor {
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
    uint8_t PackedFields = 0;
    uint8_t BackgroundColorIndex = 0;
    uint8_t AspectRatio = 0;
};

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFPicture *picture);
    void Assign(const TGIFHeader &source);
    // Clears the header and takes the table as the global table.
    void Assign(const TGIFColorMap &table);
    int RequiredVersion() const override;
    void SaveToStream(GifWriteStream &stream) override;
    void LoadFromStream(GifReadStream &stream) override;
    void ClearHeader();

    TLogicalScreenDescriptor Descriptor;
    TGIFGlobalColorMap &ColorMap() { return colorMap_; }
    const TGIFGlobalColorMap &ColorMap() const { return colorMap_; }

private:
    TGIFGlobalColorMap colorMap_{this};
};

// The image descriptor as stored in the file.
struct TImageDescriptor {
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PackedFields = 0;
};

// One frame: image descriptor, local colour table, pixel indices (one byte per
// pixel, rows from the top, width bytes per row) and extensions.
class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFPicture *picture);
    ~TGIFSubImage() override;

    // A copy of another frame; nullptr clears this one.
    void Assign(const TGIFSubImage *source);
    // Import of a bitmap. Indexed (8-bit) bitmaps are taken as they are.
    void Assign(const QImage &bitmap);
    // The bitmap takes the frame's RenderedBitmap.
    void AssignTo(QImage &bitmap);

    int RequiredVersion() const override;
    void SaveToStream(GifWriteStream &stream) override;
    void LoadFromStream(GifReadStream &stream) override;

    void ClearFrame();
    bool FrameEmpty() const;
    // Raises "Image is too large" beyond the picture's pixel budget.
    void AllocPixels();
    void FreePixels();
    void RequirePixels();
    uint8_t *PixelRow(int y);
    uint8_t PixelAt(int x, int y);
    uint8_t *PixelData() { return pixels_.get(); }
    const uint8_t *PixelData() const { return pixels_.get(); }
    int64_t PixelDataSize() const { return pixelsSize_; }
    int64_t HeldPixels() const override { return pixelsSize_; }
    // The frame as read from a file: its image data coded every row it keeps,
    // whole, and named no code its table lacked (see DecodePixels).
    bool PixelsComplete() const { return pixelsComplete_; }

    TGIFColorMap &ActiveColorTable();
    bool IsInterlaced() const { return Descriptor.PackedFields & 0x40; }
    QRect FrameArea() const;
    int Left() const { return Descriptor.Left; }
    int Top() const { return Descriptor.Top; }
    int Width() const { return Descriptor.Width; }
    int Height() const { return Descriptor.Height; }
    // 1 left, 2 top, 3 width, 4 height; other indices answer 0 / do nothing.
    uint16_t FrameBounds(int index) const;
    void SetFrameBounds(int index, uint16_t value);
    void PlaceFrame(int left, int top, int width, int height);

    // The palette the frame renders with (a Qt colour table; empty = none).
    QList<QRgb> FramePalette();
    void SetFramePalette(const QList<QRgb> &palette);

    // The frame rendered to a bitmap (8-bit, its colour table as palette),
    // made on first use; null for an empty frame.
    const QImage &RenderedBitmap();
    void DropRenderedBitmap();
    bool HasRenderedBitmap() const { return !rendered_.isNull(); }
    // 1-bit mask of the transparent pixels (set bit = transparent), or null.
    const QImage &TransparencyMask() const { return mask_; }
    void DropMask();
    bool FrameHasMask();
    bool MaskPending() const { return maskPending_; }

    TImageDescriptor Descriptor;
    TGIFLocalColorMap &FrameColorTable() { return colorTable_; }
    const TGIFLocalColorMap &FrameColorTable() const { return colorTable_; }
    TGIFExtensionList &FrameExtensions() { return *extensions_; }
    const TGIFExtensionList &FrameExtensions() const { return *extensions_; }
    // The frame has a transparent colour index in effect (never without a
    // graphic control extension to hold the index).
    bool UsesKeyColor() const { return usesKeyColor_ && ControlExtension; }
    void SetUsesKeyColor(bool on) { usesKeyColor_ = on; }
    // The frame's first graphic control extension (not owned here).
    TGIFGraphicControlExtension *ControlExtension = nullptr;

private:
    friend class TGIFPicture;
    void RenderIndexed();
    void RenderDithered();
    void ImportIndexed(const QImage &bitmap);

    struct FreeDeleter {
        void operator()(uint8_t *p) const;
    };
    std::unique_ptr<uint8_t, FreeDeleter> pixels_;
    int64_t pixelsSize_ = 0;
    QImage rendered_;
    QImage mask_;
    bool maskPending_ = true;
    bool usesKeyColor_ = false;
    bool pixelsComplete_ = false;
    QList<QRgb> palette_; // cached; empty = none
    TGIFLocalColorMap colorTable_{this};
    std::unique_ptr<TGIFExtensionList> extensions_;
};

// The one-byte trailer; exists only while a picture is read or written.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(GifWriteStream &stream) override;
    // Warns "Invalid Image trailer" when the byte is not 0x3B; the end of the
    // data is accepted.
    void LoadFromStream(GifReadStream &stream) override;
};

// ---------------------------------------------------------------------------

// What the readers know of an extension class: its label, how it picks the
// class that reads the block at the stream, and how to make one.
struct TGIFExtensionClass {
    uint8_t Label;
    const TGIFExtensionClass *(*ResolveClass)(GifReadStream &stream);
    TGIFExtension *(*Create)(TGIFSubImage *frame);
};

// An extension block of one frame. Deleting it takes it out of the frame's list.
class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage *frame);
    TGIFSubImage *OwnerFrame() const { return frame_; }
    int RequiredVersion() const override { return 2; }
    virtual uint8_t ExtensionLabel() const = 0;
    virtual const TGIFExtensionClass &ExtensionClass() const = 0;
    // Introducer, label, then the block's own bytes.
    void SaveToStream(GifWriteStream &stream) override;
    void LoadFromStream(GifReadStream &stream) override;

protected:
    virtual void SaveBody(GifWriteStream &stream) = 0;
    virtual void LoadBody(GifReadStream &stream) = 0;

private:
    TGIFSubImage *frame_;
};

// Delay, disposal and transparency of a frame. It becomes the frame's
// ControlExtension when the frame has none; the caller appends it.
class TGIFGraphicControlExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFGraphicControlExtension(TGIFSubImage *frame);
    ~TGIFGraphicControlExtension() override;
    uint8_t ExtensionLabel() const override { return 0xF9; }
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    bool HasKeyColor() const { return Packed & 0x01; }
    void SetHasKeyColor(bool on);
    bool UserInput() const { return Packed & 0x02; }
    void SetUserInput(bool on) { Packed = uint8_t(on ? Packed | 0x02 : Packed & ~0x02); }
    int DisposalMethod() const { return (Packed >> 2) & 7; }
    void SetDisposalMethod(int method) { Packed = uint8_t((Packed & ~0x1C) | ((method * 4) & 0x1C)); }
    uint16_t FrameDelay() const { return Delay; }
    void SetFrameDelay(uint16_t delay) { Delay = delay; }
    uint8_t KeyIndex() const { return Key; }
    // An index past the active table's colours (when it has any) warns and stores 0.
    void SetKeyIndex(int index);
    TColor KeyColor();

    // The six bytes as in the file.
    uint8_t BlockSize = 4;
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t Key = 0;
    uint8_t Terminator = 0;

protected:
    void SaveBody(GifWriteStream &stream) override;
    void LoadBody(GifReadStream &stream) override;
};

class TGIFTextExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFTextExtension(TGIFSubImage *frame) : TGIFExtension(frame) {}
    uint8_t ExtensionLabel() const override { return 0x01; }
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    QList<QByteArray> TextLines;
    // The 13 bytes as in the file: block size, grid, cell size, colours.
    uint8_t BlockSize = 12;
    uint16_t GridLeft = 0, GridTop = 0, GridWidth = 0, GridHeight = 0;
    uint8_t CellWidth = 0, CellHeight = 0, TextForeground = 0, TextBackground = 0;

protected:
    void SaveBody(GifWriteStream &stream) override;
    void LoadBody(GifReadStream &stream) override;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFCommentExtension(TGIFSubImage *frame) : TGIFExtension(frame) {}
    uint8_t ExtensionLabel() const override { return 0xFE; }
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    QList<QByteArray> CommentLines;

protected:
    void SaveBody(GifWriteStream &stream) override;
    void LoadBody(GifReadStream &stream) override;
};

using TGIFAppIdentifier = std::array<uint8_t, 11>;

// An application block: an 11-byte identifier (8 name, 3 authentication
// bytes) and data sub-blocks, which the subclasses read and write.
class TGIFApplicationExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFApplicationExtension(TGIFSubImage *frame) : TGIFExtension(frame) {}
    uint8_t ExtensionLabel() const override { return 0xFF; }
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    TGIFAppIdentifier AppIdentifier{};

protected:
    void SaveBody(GifWriteStream &stream) override;
    void LoadBody(GifReadStream &stream) override;
    virtual void WriteAppData(GifWriteStream &stream) = 0;
    virtual void ReadAppData(GifReadStream &stream) = 0;
};

// An application block whose identifier is not registered; keeps its data.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFUnknownAppExtension(TGIFSubImage *frame) : TGIFApplicationExtension(frame) {}
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    // The data sub-blocks, 1..255 bytes each.
    QList<QByteArray> DataBlocks;

protected:
    void WriteAppData(GifWriteStream &stream) override;
    void ReadAppData(GifReadStream &stream) override;
};

// The looping block ("NETSCAPE2.0", also read under "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass Class;
    explicit TGIFAppExtNSLoop(TGIFSubImage *frame);
    const TGIFExtensionClass &ExtensionClass() const override { return Class; }

    uint16_t LoopCount = 0; // 0 = for ever
    uint32_t BufferSize = 0;

protected:
    void WriteAppData(GifWriteStream &stream) override;
    void ReadAppData(GifReadStream &stream) override;
};

// The extension class registered for a label or an identifier; later
// registrations win. nullptr when there is none.
const TGIFExtensionClass *FindLabelClass(uint8_t label);
const TGIFExtensionClass *FindAppIdClass(const uint8_t *identifier);
void RegisterExtensionClass(const TGIFExtensionClass *cls, uint8_t label);
void RegisterAppIdClass(const TGIFExtensionClass *cls, const char identifier[11]);

// ---------------------------------------------------------------------------

// The picture. Width and Height are the logical screen size.
class TGIFPicture {
public:
    TGIFPicture();
    virtual ~TGIFPicture();
    TGIFPicture(const TGIFPicture &) = delete;
    TGIFPicture &operator=(const TGIFPicture &) = delete;

    TGIFFrameList &FrameList() { return *frames_; }
    const TGIFFrameList &FrameList() const { return *frames_; }
    TGIFHeader &ScreenHeader() { return *header_; }
    const TGIFHeader &ScreenHeader() const { return *header_; }
    TGIFGlobalColorMap &GlobalColorTable() { return header_->ColorMap(); }

    int Width() const { return header_->Descriptor.ScreenWidth; }
    int Height() const { return header_->Descriptor.ScreenHeight; }
    // Raise "Image width/height too small for contained frames" below a frame's extent.
    void SetWidth(int width);
    void SetHeight(int height);
    bool GetEmpty() const { return frames_->FrameTotal() == 0; }

    // Reads the whole file first; raises QxError "文件不存在!" + path when it
    // is not a regular file or cannot be read.
    void LoadFromFile(const QString &path);
    // Written through a temporary file, so a failed save leaves no half file.
    void SaveToFile(const QString &path);
    void LoadFromStream(GifReadStream &stream);
    void SaveToStream(GifWriteStream &stream);
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray SaveToBytes();

    // A bitmap becomes one frame; another picture is copied (settings and
    // events as the copy rules say); nullptr clears.
    void Assign(const TGIFPicture *source);
    void Assign(const QImage &bitmap);
    // Appends a frame that belongs to no list (the picture takes it), or
    // imports a bitmap as a new frame. Answers the new frame's index.
    int AppendFrame(TGIFSubImage *frame);
    int AppendFrame(const QImage &bitmap);

    // The clipboard holds the picture as an image and as GIF file bytes
    // (MIME type "image/gif"). Loading takes the GIF bytes, else the image.
    void SaveToClipboardFormat();
    void LoadFromClipboardFormat();

    virtual void ReportWarning(const void *sender, int severity, const QString &message);
    void ReportProgress(const void *sender, TProgressStage stage, int percent, bool redraw, const QString &message);
    void Changed(const void *sender);

    void ClearImage();
    int ChooseVersion() const;
    int MaxTableBits() const;
    int MaxColorResolution() const;
    TColor ScreenBackColor();
    // Packed byte of the logical screen descriptor from the tables as they are.
    uint8_t PackScreenFlags() const;

    TGIFRenderOptions RenderOptions() const { return renderOptions_; }
    void SetRenderOptions(TGIFRenderOptions options);
    bool DitheredRendering() const;
    void DropRenderCaches();

    QList<QRgb> GetPalette();
    void SetPalette(const QList<QRgb> &palette);

    // Settings.
    TGIFPaletteReduction PaletteReduction = prOctreeSystem;
    int PaletteBits = 8;
    TGIFDitherKind DitherKind = dkFloydSteinberg;
    TGIFEncoderKind EncoderKind = ekLZW;
    int PainterPriority = 3;
    int SpeedPercent = 100;
    int FixedFrame = -1;
    TColor AnimBackColor = clNone;
    // Frames are cut to the logical screen as they are read: only the part
    // inside it can ever be shown, and a small file can declare frames far
    // larger than its screen. A frame keeps at least its top-left pixel, so
    // one lying wholly off the screen stays a frame that shows nothing. A
    // side of the screen that is 0 cuts nothing. Pictures read to be shown,
    // or to be saved as they are shown, set it; one read to be saved as the
    // file holds it keeps its frames whole.
    bool CutFramesToScreen = false;
    // Each frame lets its pixels go as soon as it is read: a picture read
    // only to learn whether it decodes whole and what frames it holds keeps
    // one frame's pixels at a time. The picture's pixel budget still counts
    // every frame read, so such a read fails where a whole one would.
    bool DropPixelsOnLoad = false;
    // A palette of the picture or a frame was replaced.
    bool PaletteReplaced = false;
    // The whole-picture bitmap of the painter.
    QImage ComposedBitmap;

    // Events.
    TGIFWarningEvent OnFormatWarning;
    TGIFProgressEvent OnProgress;
    TGIFNotifyEvent OnChange;
    TGIFNotifyEvent OnAnimStart, OnAnimFrame, OnAnimFrameDone, OnAnimLoop, OnAnimEnd;

    // Drawing and animation (GifPainter.cpp), in the GUI thread. Draw paints
    // the picture into `rect` of `canvas`; a picture of several frames is
    // animated by a painter, which keeps ComposedBitmap up to date and calls
    // Changed after each frame.
    void Draw(QImage &canvas, const QRect &rect);
    TGIFPainter *StartPainting(TGIFPainter **cell, QImage *canvas, TGIFRenderOptions options, const QRect &rect);
    void StopActivePainter();
    void StopAllPainters();
    // ComposedBitmap, made from frame 0 when there is none; null when empty.
    QImage *GetComposedBitmap();
    QImage *NewComposedBitmap();
    // Stops the active painter (without waiting) and frees ComposedBitmap.
    void DropComposedBitmap();
    // Stretches (or tiles) `bitmap` into `rect` of the canvas being drawn on.
    void DrawComposed(const QRect &rect, const QImage &bitmap);
    bool DitherInEffect() const { return DitheredRendering(); }
    // The painter of the last animated draw, and every live painter.
    TGIFPainter *ActivePainter = nullptr;
    std::recursive_mutex PaintersLock;
    QList<TGIFPainter *> Painters;

private:
    std::unique_ptr<TGIFFrameList> frames_;
    std::unique_ptr<TGIFHeader> header_;
    TGIFRenderOptions renderOptions_ = DefaultRenderOptions;
    QList<QRgb> palette_; // cached; empty = none
    bool paletteQuery_ = false;
    QImage *drawCanvas_ = nullptr; // the canvas of the draw in progress
    bool drawing_ = false;
};
