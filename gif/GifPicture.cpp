/*
 * Keeps a GIF picture in memory: a header with the global colour table and logical screen
 * descriptor, a list of frames each holding index pixels, a local colour table and extensions, and
 * the picture that owns them. An item belongs to at most one list, and the list keeps a running
 * pixel total so that frame allocation can cap the whole picture at MaxGifPicturePixels. Colour
 * tables reach the pixels that use them, through the picture's frame list for the global table or
 * through the owner frame for a local one, to count and remap indices. Extension classes are found
 * by label or application identifier in registries searched newest first. Cached palettes and
 * bitmaps at frame and picture level are dropped when sizes, options or colours change, and
 * Changed notifies the owner.
 */
#include "gif/GifPicture.h"

#include "common/MulDiv.h"
#include "gif/Palettes.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Answers whether the primary screen has 8 bits per pixel or fewer. The lambda runs once, on the
// first call, so later screen changes are never seen. The answer is false when the application
// object is not a QGuiApplication or there is no primary screen.
bool GifDisplayIsPaletted()
{
    static const bool paletted = [] {
        const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        return screen && screen->depth() > 0 && screen->depth() <= 8;
    }();
    return paletted;
}

// --- items and lists --------------------------------------------------------

TGIFItem::~TGIFItem()
{
    // An item still in a list unlinks itself, so the list never keeps a dangling pointer and its
    // pixel total drops by the item's pixels.
    if (list_)
        list_->RemoveItem(this);
}

// Warnings go to the picture's handler; an item without a picture drops them.
void TGIFItem::ReportWarning(int severity, const QString &message)
{
    if (picture_)
        picture_->ReportWarning(this, severity, message);
}

// The whole item is serialised into memory before the file is touched, so a throw from
// SaveToStream leaves any existing file as it was.
void TGIFItem::SaveItemFile(const QString &name)
{
    GifWriteStream stream;
    SaveToStream(stream);
    WriteFileAtomically(name, stream.Bytes());
}

namespace {

// The whole file. Only a regular file is opened: a pipe would block the
// caller until some other process writes to it, and a device may never end.
QByteArray ReadGifFile(const QString &path)
{
    QFile file(path);
    // A path that is not a regular file, or that cannot be opened, throws QxError with the path
    // appended to the message.
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        throw QxError(QStringLiteral("文件不存在!") + path);
    return file.readAll();
}

} // namespace

// Reads the entire file into memory, then parses the item from that buffer.
void TGIFItem::LoadItemFile(const QString &name)
{
    GifReadStream stream(ReadGifFile(name));
    LoadFromStream(stream);
}

TGIFList::~TGIFList()
{
    // ClearItems deletes every item the list still owns.
    ClearItems();
}

void TGIFList::ReportWarning(int severity, const QString &message)
{
    if (picture_)
        picture_->ReportWarning(this, severity, message);
}

void TGIFList::SaveItems(GifWriteStream &stream)
{
    // Items are written in list order.
    for (TGIFItem *item : std::as_const(items_))
        item->SaveToStream(stream);
}

TGIFItem *TGIFList::ItemAt(int index) const
{
    // A bad index throws, with the index appended; for example, index 5 in a 3-item list gives
    // "... (5)".
    if (index < 0 || index >= items_.size())
        throw GIFException(QStringLiteral("%1 (%2)").arg(GifMsg::ListIndexOutOfBounds).arg(index));
    return items_[index];
}

int TGIFList::AppendItem(TGIFItem *item)
{
    // An item can be in only one list. Appending an item that is already listed raises
    // FrameInList, even when it is already in this same list.
    if (item->list_)
        RaiseGifError(GifMsg::FrameInList);
    // The list now owns the item: ClearItems and DeleteItem delete it. The answer is the new
    // index, so the first item appended gets 0.
    items_.append(item);
    item->list_ = this;
    pixelTotal_ += item->HeldPixels();
    return int(items_.size() - 1);
}

TGIFItem *TGIFList::TakeAt(int index)
{
    // ItemAt throws before anything changes, so a bad index leaves the list intact. The item is
    // handed back undeleted, and its pixels leave the total.
    TGIFItem *item = ItemAt(index);
    items_.removeAt(index);
    item->list_ = nullptr;
    pixelTotal_ -= item->HeldPixels();
    return item;
}

void TGIFList::DeleteItem(int index)
{
    // TakeAt clears the item's list_ first, so the item's destructor does not try to remove itself
    // a second time.
    delete TakeAt(index);
}

void TGIFList::RemoveItem(TGIFItem *item)
{
    // Items not in the list are ignored; destructors call this.
    const qsizetype index = items_.indexOf(item);
    if (index >= 0)
        TakeAt(int(index));
}

void TGIFList::ClearItems()
{
    // Deleting the head repeatedly goes through TakeAt, so each item's pixels are subtracted from
    // the total as it is deleted.
    while (!items_.isEmpty())
        DeleteItem(0);
}

TGIFSubImage *TGIFFrameList::FrameAt(int index) const
{
    // The cast assumes the frame list holds only TGIFSubImage items.
    return static_cast<TGIFSubImage *>(ItemAt(index));
}

// Extensions report to the picture of the frame that owns them.
TGIFExtensionList::TGIFExtensionList(TGIFSubImage *frame) : TGIFList(frame->Picture()), frame_(frame) {}

TGIFExtension *TGIFExtensionList::ExtensionAt(int index) const
{
    return static_cast<TGIFExtension *>(ItemAt(index));
}

// --- colour tables ----------------------------------------------------------

namespace {

template <typename Visit>
void ForFramesUsing(TGIFPicture *picture, const TGIFColorMap *table, Visit visit)
{
    if (!picture)
        return;
    TGIFFrameList &frames = picture->FrameList();
    for (int i = 0; i < frames.FrameTotal(); ++i) {
        TGIFSubImage *frame = frames.FrameAt(i);
        if (&frame->ActiveColorTable() == table)
            visit(*frame);
    }
}

// Tallies each index value into 256 local counters, then adds them to `pairs`, which must have at
// least 256 entries. For example, pixels {3,3,7} add 2 to pairs[3].Use and 1 to pairs[7].Use. A
// frame without pixels adds nothing.
void CountFramePixels(TGIFSubImage &frame, TColorUses &pairs)
{
    const uint8_t *p = frame.PixelData();
    if (!p)
        return;
    int64_t counts[256] = {};
    for (int64_t i = 0, n = frame.PixelDataSize(); i < n; ++i)
        ++counts[p[i]];
    for (int i = 0; i < 256; ++i)
        pairs[size_t(i)].Use += counts[i];
}

// Rewrites every pixel index through `map`. The key index of a frame that uses a key colour goes
// through the same map, so the same colour stays transparent; for example, map[5]=0 turns key 5
// into 0. The rendered bitmap is dropped because it shows the old indices.
void RemapFramePixels(TGIFSubImage &frame, const TColorRemap &map)
{
    if (uint8_t *p = frame.PixelData())
        for (int64_t i = 0, n = frame.PixelDataSize(); i < n; ++i)
            p[i] = map[p[i]];
    if (frame.UsesKeyColor() && frame.ControlExtension)
        frame.ControlExtension->SetKeyIndex(map[frame.ControlExtension->KeyIndex()]);
    frame.DropRenderedBitmap();
}

} // namespace

void TGIFGlobalColorMap::ReportWarning(int severity, const QString &message)
{
    if (owner_->Picture())
        owner_->Picture()->ReportWarning(this, severity, message);
}

void TGIFGlobalColorMap::CountColorUse(TColorUses &pairs)
{
    // Counts use over every frame that draws with the global table.
    ForFramesUsing(owner_->Picture(), this, [&](TGIFSubImage &frame) { CountFramePixels(frame, pairs); });
}

void TGIFGlobalColorMap::RemapPixels(const TColorRemap &map)
{
    ForFramesUsing(owner_->Picture(), this, [&](TGIFSubImage &frame) { RemapFramePixels(frame, map); });
}

bool TGIFGlobalColorMap::SortByUse()
{
    // Without a picture, or when the picture is empty, there are no pixels to count, so nothing is
    // sorted and the answer is false.
    if (!owner_->Picture() || owner_->Picture()->GetEmpty())
        return false;
    return SortByUseBody();
}

void TGIFGlobalColorMap::ColorsChanged()
{
    // Clears the picture's cached palette; SetPalette then drops a composed bitmap whose colour
    // table differs.
    if (owner_->Picture())
        owner_->Picture()->SetPalette({});
}

void TGIFLocalColorMap::ReportWarning(int severity, const QString &message)
{
    if (owner_->Picture())
        owner_->Picture()->ReportWarning(this, severity, message);
}

void TGIFLocalColorMap::CountColorUse(TColorUses &pairs)
{
    // A local table counts only its owner frame's pixels.
    CountFramePixels(*owner_, pairs);
}

void TGIFLocalColorMap::RemapPixels(const TColorRemap &map)
{
    RemapFramePixels(*owner_, map);
}

bool TGIFLocalColorMap::SortByUse()
{
    return SortByUseBody();
}

void TGIFLocalColorMap::ColorsChanged()
{
    // Clears the frame's cached palette, so the next FramePalette call rebuilds it from the
    // changed colours.
    owner_->SetFramePalette({});
}

// --- header -------------------------------------------------------------------

TGIFHeader::TGIFHeader(TGIFPicture *picture) : TGIFItem(picture)
{
    ClearHeader();
}

void TGIFHeader::ClearHeader()
{
    colorMap_.ClearTable();
    Descriptor = {};
}

void TGIFHeader::Assign(const TGIFHeader &source)
{
    // Assigning a header to itself is a no-op.
    if (&source == this)
        return;
    colorMap_.Assign(source.colorMap_);
    Descriptor = source.Descriptor;
}

void TGIFHeader::Assign(const TGIFColorMap &table)
{
    // Resets the descriptor and keeps only the colours of `table`.
    ClearHeader();
    colorMap_.Assign(table);
}

int TGIFHeader::RequiredVersion() const
{
    // Answers 2 when the global table is sorted or an aspect ratio is set, and 1 otherwise.
    return colorMap_.SortFlag() || Descriptor.AspectRatio != 0 ? 2 : 1;
}

// --- frames -------------------------------------------------------------------

void TGIFSubImage::FreeDeleter::operator()(uint8_t *p) const
{
    // The pixels come from calloc in AllocPixels, so they are released with free.
    std::free(p);
}

TGIFSubImage::TGIFSubImage(TGIFPicture *picture)
    : TGIFItem(picture), extensions_(std::make_unique<TGIFExtensionList>(this))
{
}

TGIFSubImage::~TGIFSubImage()
{
    // Unlinking first means FreePixels, called from ClearFrame, finds no owner list. TakeAt has
    // already subtracted the frame's pixels, so they are not subtracted twice.
    if (OwnerList())
        OwnerList()->RemoveItem(this);
    ClearFrame();
}

void TGIFSubImage::ClearFrame()
{
    // The extensions go first; the control extension's destructor resets the frame's key-colour
    // use before the fields below are zeroed.
    extensions_->ClearItems();
    colorTable_.ClearTable();
    FreePixels();
    // Zeroed directly: placing a frame of size 0 would warn and widen.
    Descriptor.Left = Descriptor.Top = Descriptor.Width = Descriptor.Height = 0;
    Descriptor.PackedFields = 0;
    usesKeyColor_ = false;
    ControlExtension = nullptr;
    DropRenderedBitmap();
    DropMask();
    palette_.clear();
}

bool TGIFSubImage::FrameEmpty() const
{
    return !pixels_ || pixelsSize_ == 0 || Descriptor.Width == 0 || Descriptor.Height == 0;
}

void TGIFSubImage::AllocPixels()
{
    FreePixels();
    // The size is computed in 64 bits, so 65535×65535 does not overflow. A zero size leaves the
    // frame with no buffer.
    const int64_t width = Descriptor.Width, height = Descriptor.Height;
    const int64_t size = width * height;
    if (size == 0)
        return;
    // The frame's own pixels are freed above, so the total holds the others.
    const int64_t others = Picture() ? Picture()->FrameList().PixelTotal() : 0;
    // Example: with 1,000,000 pixels in other frames, a 2000×1000 frame raises ImageTooLarge when
    // 3,000,000 exceeds the cap.
    if (others + size > MaxGifPicturePixels)
        RaiseGifError(GifMsg::ImageTooLarge);
    // calloc zero-fills the buffer, so a fresh frame holds index 0 everywhere. A failed allocation
    // also raises ImageTooLarge.
    pixels_.reset(static_cast<uint8_t *>(std::calloc(size_t(size), 1)));
    if (!pixels_)
        RaiseGifError(GifMsg::ImageTooLarge);
    pixelsSize_ = size;
    if (OwnerList())
        OwnerList()->pixelTotal_ += size;
}

void TGIFSubImage::FreePixels()
{
    // The owner list's total loses this frame's pixels before the buffer goes.
    if (OwnerList())
        OwnerList()->pixelTotal_ -= pixelsSize_;
    pixels_.reset();
    pixelsSize_ = 0;
}

void TGIFSubImage::RequirePixels()
{
    // Pixels are allocated on first use; a frame with zero width or height raises ImageEmpty.
    if (!pixels_)
        AllocPixels();
    if (pixelsSize_ == 0)
        RaiseGifError(GifMsg::ImageEmpty);
}

uint8_t *TGIFSubImage::PixelRow(int y)
{
    RequirePixels();
    if (y < 0 || y >= Descriptor.Height)
        RaiseGifError(GifMsg::InvalidPixelCoordinates);
    // The row starts at y×Width; for example, width 10 and y 3 give offset 30.
    return pixels_.get() + int64_t(y) * Descriptor.Width;
}

uint8_t TGIFSubImage::PixelAt(int x, int y)
{
    // x is checked here; PixelRow checks y and allocates the pixels when needed.
    if (x < 0 || x >= Descriptor.Width)
        RaiseGifError(GifMsg::InvalidPixelCoordinates);
    return PixelRow(y)[x];
}

TGIFColorMap &TGIFSubImage::ActiveColorTable()
{
    // The local table wins whenever it has colours. The global table is used only when a picture
    // exists and its global table has colours. Otherwise the empty local table is answered.
    if (colorTable_.ColorCount() > 0 || !Picture() || Picture()->GlobalColorTable().ColorCount() == 0)
        return colorTable_;
    return Picture()->GlobalColorTable();
}

QRect TGIFSubImage::FrameArea() const
{
    return QRect(QPoint(Descriptor.Left, Descriptor.Top), QSize(Descriptor.Width, Descriptor.Height));
}

uint16_t TGIFSubImage::FrameBounds(int index) const
{
    // Indices 1 to 4 select left, top, width and height; any other index gives 0.
    switch (index) {
    case 1: return Descriptor.Left;
    case 2: return Descriptor.Top;
    case 3: return Descriptor.Width;
    case 4: return Descriptor.Height;
    default: return 0;
    }
}

void TGIFSubImage::SetFrameBounds(int index, uint16_t value)
{
    const TImageDescriptor &d = Descriptor;
    // Each change goes through PlaceFrame, so a new size reallocates the pixels and the screen
    // grows to hold the frame.
    switch (index) {
    case 1: PlaceFrame(value, d.Top, d.Width, d.Height); break;
    case 2: PlaceFrame(d.Left, value, d.Width, d.Height); break;
    case 3: PlaceFrame(d.Left, d.Top, value, d.Height); break;
    case 4: PlaceFrame(d.Left, d.Top, d.Width, value); break;
    default: break;
    }
}

void TGIFSubImage::PlaceFrame(int left, int top, int width, int height)
{
    // Only a change of size is range-checked and reallocates pixels; moving a frame keeps its
    // pixels.
    const bool resized = width != Descriptor.Width || height != Descriptor.Height;
    if (resized && (width > 0xFFFF || height > 0xFFFF))
        RaiseGifError(GifMsg::ImageTooLarge);
    Descriptor.Left = uint16_t(left);
    Descriptor.Top = uint16_t(top);
    Descriptor.Width = uint16_t(width);
    Descriptor.Height = uint16_t(height);
    if (resized) {
        DropRenderedBitmap();
        DropMask();
        // AllocPixels discards the old pixels, so a resized frame restarts at index 0.
        AllocPixels();
    }
    TGIFPicture *picture = Picture();
    if (!picture)
        return;
    // The logical screen grows to hold the frame (within 16 bits).
    const int right = std::min(Descriptor.Left + Descriptor.Width, 0xFFFF);
    const int bottom = std::min(Descriptor.Top + Descriptor.Height, 0xFFFF);
    bool warned = false;
    if (picture->Width() < right) {
        if (picture->Width() >= 1) {
            ReportWarning(1, GifMsg::WidthTooSmall);
            warned = true;
        }
        picture->SetWidth(right);
    }
    if (picture->Height() < bottom) {
        if (picture->Height() >= 1) {
            ReportWarning(1, GifMsg::HeightTooSmall);
            warned = true;
        }
        picture->SetHeight(bottom);
    }
    if (warned)
        ReportWarning(1, GifMsg::ExceedsScreen);
}

int TGIFSubImage::RequiredVersion() const
{
    // A frame needs version 2 when its local table is sorted or it has any extension.
    return colorTable_.SortFlag() || extensions_->FrameTotal() > 0 ? 2 : 1;
}

QList<QRgb> TGIFSubImage::FramePalette()
{
    // The palette is looked up in order: the rendered bitmap's table, the cached palette, the
    // web-safe palette when dithering, the picture's palette when there is no local table, and
    // last one built from the local table and cached.
    if (!rendered_.isNull() && !rendered_.colorTable().isEmpty())
        return rendered_.colorTable();
    if (!palette_.isEmpty())
        return palette_;
    if (Picture() && Picture()->DitheredRendering()) {
        palette_ = WebSafePalette();
        return palette_;
    }
    if (colorTable_.ColorCount() == 0)
        return Picture() ? Picture()->GetPalette() : QList<QRgb>{};
    palette_ = colorTable_.MakePalette();
    return palette_;
}

void TGIFSubImage::SetFramePalette(const QList<QRgb> &palette)
{
    // An equal palette changes nothing. A rendered bitmap whose table differs is dropped, and the
    // picture is marked PaletteReplaced and notified.
    if (palette == palette_)
        return;
    palette_ = palette;
    if (!rendered_.isNull() && rendered_.colorTable() != palette) {
        DropRenderedBitmap();
        if (Picture()) {
            Picture()->PaletteReplaced = true;
            Picture()->Changed(this);
        }
    }
}

void TGIFSubImage::DropRenderedBitmap()
{
    rendered_ = QImage();
}

void TGIFSubImage::DropMask()
{
    mask_ = QImage();
    maskPending_ = true;
}

bool TGIFSubImage::FrameHasMask()
{
    // The mask is made as a side effect of rendering. While it is pending and the frame uses a key
    // colour, the frame is rendered again to produce it.
    if (maskPending_ && UsesKeyColor()) {
        DropRenderedBitmap();
        RenderedBitmap();
    }
    return !mask_.isNull();
}

void TGIFSubImage::AssignTo(QImage &bitmap)
{
    bitmap = RenderedBitmap();
}

// --- extensions -----------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage *frame) : TGIFItem(frame->Picture()), frame_(frame) {}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage *frame) : TGIFExtension(frame)
{
    // The first control extension made for a frame becomes its ControlExtension; later ones do not
    // replace it.
    if (!frame->ControlExtension)
        frame->ControlExtension = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    // The frame's key-colour use is cleared, and the frame's pointer is reset only when it points
    // at this extension.
    if (HasKeyColor())
        OwnerFrame()->SetUsesKeyColor(false);
    if (OwnerFrame()->ControlExtension == this)
        OwnerFrame()->ControlExtension = nullptr;
}

void TGIFGraphicControlExtension::SetHasKeyColor(bool on)
{
    // Bit 0 of Packed is the key-colour flag; the frame's own flag is kept the same.
    Packed = uint8_t(on ? Packed | 0x01 : Packed & ~0x01);
    OwnerFrame()->SetUsesKeyColor(on);
}

void TGIFGraphicControlExtension::SetKeyIndex(int index)
{
    // An index past a non-empty table warns and falls back to 0; for example, 20 on a 16-colour
    // table becomes 0. With an empty table any index is accepted.
    const TGIFColorMap &table = OwnerFrame()->ActiveColorTable();
    if (index >= table.ColorCount() && table.ColorCount() > 0) {
        ReportWarning(1, GifMsg::InvalidColorIndex);
        index = 0;
    }
    Key = uint8_t(index);
}

TColor TGIFGraphicControlExtension::KeyColor()
{
    return OwnerFrame()->ActiveColorTable().ColorAt(Key);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage *frame) : TGIFApplicationExtension(frame)
{
    // Copies the fixed 11-byte application identifier, without a terminating zero.
    std::memcpy(AppIdentifier.data(), "NETSCAPE2.0", 11);
}

// --- registries -------------------------------------------------------------------

namespace {

struct LabelEntry {
    const TGIFExtensionClass *cls;
    uint8_t label;
};
struct AppIdEntry {
    const TGIFExtensionClass *cls;
    TGIFAppIdentifier identifier;
};

std::vector<LabelEntry> &LabelRegistry()
{
    // A function-local static, so the built-in entries exist before any registration made during
    // static initialisation elsewhere.
    static std::vector<LabelEntry> registry = {
        {&TGIFTextExtension::Class, 0x01},
        {&TGIFGraphicControlExtension::Class, 0xF9},
        {&TGIFCommentExtension::Class, 0xFE},
        {&TGIFApplicationExtension::Class, 0xFF},
    };
    return registry;
}

// Copies exactly 11 bytes, so `text` must have at least 11 readable bytes.
TGIFAppIdentifier Identifier(const char text[11])
{
    TGIFAppIdentifier id;
    std::memcpy(id.data(), text, 11);
    return id;
}

std::vector<AppIdEntry> &AppIdRegistry()
{
    // Both identifiers map to the same loop-extension class.
    static std::vector<AppIdEntry> registry = {
        {&TGIFAppExtNSLoop::Class, Identifier("NETSCAPE2.0")},
        {&TGIFAppExtNSLoop::Class, Identifier("ANIMEXTS1.0")},
    };
    return registry;
}

} // namespace

const TGIFExtensionClass *FindLabelClass(uint8_t label)
{
    const auto &registry = LabelRegistry();
    // The search runs from the end, so a class registered later for the same label overrides a
    // built-in one. An unknown label gives nullptr.
    for (auto it = registry.rbegin(); it != registry.rend(); ++it)
        if (it->label == label)
            return it->cls;
    return nullptr;
}

const TGIFExtensionClass *FindAppIdClass(const uint8_t *identifier)
{
    const auto &registry = AppIdRegistry();
    // Compares 11 bytes; `identifier` must point to at least 11 readable bytes.
    for (auto it = registry.rbegin(); it != registry.rend(); ++it)
        if (std::memcmp(it->identifier.data(), identifier, 11) == 0)
            return it->cls;
    return nullptr;
}

void RegisterExtensionClass(const TGIFExtensionClass *cls, uint8_t label)
{
    // The new entry is appended; lookups search from the end, so it takes precedence over earlier
    // entries.
    LabelRegistry().push_back({cls, label});
}

void RegisterAppIdClass(const TGIFExtensionClass *cls, const char identifier[11])
{
    AppIdRegistry().push_back({cls, Identifier(identifier)});
}

// --- picture -------------------------------------------------------------------------

TGIFPicture::TGIFPicture()
    : frames_(std::make_unique<TGIFFrameList>(this)), header_(std::make_unique<TGIFHeader>(this))
{
}

TGIFPicture::~TGIFPicture()
{
    // Painters are stopped before the frames they draw from are deleted.
    StopAllPainters();
    frames_->ClearItems();
}

void TGIFPicture::SetWidth(int width)
{
    // Raises WidthTooSmall when any frame's right edge lies beyond the new width. An unchanged
    // width returns without notifying; otherwise the value is clamped to 16 bits and the composed
    // bitmap is dropped.
    for (int i = 0; i < frames_->FrameTotal(); ++i) {
        const TGIFSubImage *frame = frames_->FrameAt(i);
        if (width < frame->Left() + frame->Width())
            RaiseGifError(GifMsg::WidthTooSmall);
    }
    if (width == Width())
        return;
    header_->Descriptor.ScreenWidth = uint16_t(std::clamp(width, 0, 0xFFFF));
    DropComposedBitmap();
    Changed(this);
}

void TGIFPicture::SetHeight(int height)
{
    for (int i = 0; i < frames_->FrameTotal(); ++i) {
        const TGIFSubImage *frame = frames_->FrameAt(i);
        if (height < frame->Top() + frame->Height())
            RaiseGifError(GifMsg::HeightTooSmall);
    }
    if (height == Height())
        return;
    header_->Descriptor.ScreenHeight = uint16_t(std::clamp(height, 0, 0xFFFF));
    DropComposedBitmap();
    Changed(this);
}

void TGIFPicture::LoadFromFile(const QString &path)
{
    GifReadStream stream(ReadGifFile(path));
    LoadFromStream(stream);
}

void TGIFPicture::SaveToFile(const QString &path)
{
    // The whole picture is serialised before the file is written.
    WriteFileAtomically(path, SaveToBytes());
}

void TGIFPicture::LoadFromBytes(const QByteArray &bytes)
{
    GifReadStream stream(bytes);
    LoadFromStream(stream);
}

QByteArray TGIFPicture::SaveToBytes()
{
    GifWriteStream stream;
    SaveToStream(stream);
    return stream.Bytes();
}

void TGIFPicture::ReportWarning(const void *sender, int severity, const QString &message)
{
    // Each handler is optional; when it is unset the report is dropped.
    if (OnFormatWarning)
        OnFormatWarning(sender, severity, message);
}

void TGIFPicture::ReportProgress(const void *sender, TProgressStage stage, int percent, bool redraw,
                                 const QString &message)
{
    if (OnProgress)
        OnProgress(sender, stage, percent, redraw, message);
}

void TGIFPicture::Changed(const void *sender)
{
    if (OnChange)
        OnChange(sender);
}

int TGIFPicture::AppendFrame(TGIFSubImage *frame)
{
    // A null frame raises UnsupportedObject; a frame already in a list raises inside AppendItem.
    // On success the frame list owns the frame.
    if (!frame)
        RaiseGifError(GifMsg::UnsupportedObject);
    const int index = frames_->AppendItem(frame);
    DropComposedBitmap();
    Changed(this);
    return index;
}

int TGIFPicture::AppendFrame(const QImage &bitmap)
{
    // The unique_ptr frees the frame if Assign or AppendItem throws; it is released only once the
    // list owns the frame.
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(bitmap);
    const int index = frames_->AppendItem(frame.get());
    frame.release();
    DropComposedBitmap();
    Changed(this);
    return index;
}

void TGIFPicture::Assign(const TGIFPicture *source)
{
    if (source == this)
        return;
    // The picture is cleared first, so a null source leaves it empty.
    ClearImage();
    if (!source)
        return;
    // The source's handlers are borrowed for reports during the copy and cleared on both exits.
    OnProgress = source->OnProgress;
    OnFormatWarning = source->OnFormatWarning;
    const QString copying = QStringLiteral("Copying...");
    bool done = false;
    ReportProgress(this, TProgressStage::psStarting, 0, false, copying);
    try {
        header_->Assign(*source->header_);
        PainterPriority = source->PainterPriority;
        AnimBackColor = source->AnimBackColor;
        renderOptions_ = source->renderOptions_;
        PaletteReduction = source->PaletteReduction;
        DitherKind = source->DitherKind;
        FixedFrame = source->FixedFrame;
        OnAnimStart = source->OnAnimStart;
        OnAnimFrame = source->OnAnimFrame;
        OnAnimFrameDone = source->OnAnimFrameDone;
        OnAnimLoop = source->OnAnimLoop;
        OnAnimEnd = source->OnAnimEnd;
        const int count = source->frames_->FrameTotal();
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(source->frames_->FrameAt(i));
            AppendFrame(frame.get());
            frame.release();
            // Progress is a percentage of the frames copied; for example, the second of 4 frames
            // reports 50.
            ReportProgress(this, TProgressStage::psRunning, MulDiv(i + 1, 100, count), false, copying);
        }
        done = true;
    } catch (...) {
        // On a failure the end is still reported, with 0 and a redraw, before the exception is
        // rethrown; the frames copied so far remain.
        ReportProgress(this, TProgressStage::psEnding, 0, true, copying);
        OnProgress = nullptr;
        OnFormatWarning = nullptr;
        throw;
    }
    ReportProgress(this, TProgressStage::psEnding, done ? 100 : 0, true, copying);
    OnProgress = nullptr;
    OnFormatWarning = nullptr;
}

void TGIFPicture::Assign(const QImage &bitmap)
{
    ClearImage();
    AppendFrame(bitmap);
}

void TGIFPicture::ClearImage()
{
    // Painters are stopped first, then the frames, global table and screen size are cleared, and
    // the screen flags are recomputed for the now empty picture.
    StopAllPainters();
    frames_->ClearItems();
    header_->ColorMap().ClearTable();
    header_->Descriptor.ScreenWidth = 0;
    header_->Descriptor.ScreenHeight = 0;
    header_->Descriptor.PackedFields = PackScreenFlags();
    SetPalette({});
}

int TGIFPicture::ChooseVersion() const
{
    // Takes the highest version any frame needs and stops once it reaches 2; with no frames the
    // answer is 0.
    int version = 0;
    for (int i = 0; i < frames_->FrameTotal(); ++i) {
        version = std::max(version, frames_->FrameAt(i)->RequiredVersion());
        if (version >= 2)
            break;
    }
    return version;
}

int TGIFPicture::MaxTableBits() const
{
    // The largest table size in bits among the global table and every local table.
    int bits = header_->ColorMap().TableBits();
    for (int i = 0; i < frames_->FrameTotal(); ++i)
        bits = std::max(bits, frames_->FrameAt(i)->FrameColorTable().TableBits());
    return bits;
}

int TGIFPicture::MaxColorResolution() const
{
    // The colour resolution is one less than that, never below 0.
    return std::max(0, MaxTableBits() - 1);
}

TColor TGIFPicture::ScreenBackColor()
{
    return header_->ColorMap().ColorAt(header_->Descriptor.BackgroundColorIndex);
}

// Bit 7 marks a global table, and bit 3 marks it sorted. Bits 4 to 6 hold the resolution. Bits 0
// to 2 hold the table bits minus one, taken from the global table or, when there is none, the
// largest local table; for example, a 256-colour table with 8 bits gives 7.
uint8_t TGIFPicture::PackScreenFlags() const
{
    const TGIFGlobalColorMap &global = header_->ColorMap();
    uint8_t packed = 0;
    if (global.ColorCount() > 0) {
        packed |= 0x80;
        if (global.SortFlag())
            packed |= 0x08;
    }
    packed |= uint8_t((MaxColorResolution() & 7) << 4);
    const int bits = global.ColorCount() > 0 ? global.TableBits() : MaxTableBits();
    packed |= uint8_t((bits - 1) & 7);
    return packed;
}

void TGIFPicture::SetRenderOptions(TGIFRenderOptions options)
{
    if (options == renderOptions_)
        return;
    // The active painter is stopped before the options it renders with change.
    if (ActivePainter)
        StopActivePainter();
    renderOptions_ = options;
    DropRenderCaches();
    Changed(this);
}

bool TGIFPicture::DitheredRendering() const
{
    // Dithering needs roDither; when roAutoDither is also set, it applies only on a paletted
    // display.
    return (renderOptions_ & roDither) && (!(renderOptions_ & roAutoDither) || GifDisplayIsPaletted());
}

void TGIFPicture::DropRenderCaches()
{
    DropComposedBitmap();
    SetPalette({});
    for (int i = 0; i < frames_->FrameTotal(); ++i) {
        TGIFSubImage *frame = frames_->FrameAt(i);
        frame->DropRenderedBitmap();
        frame->SetFramePalette({});
    }
    // A single-frame picture without a global table has the frame's local table moved into the
    // global table. ColorsChanged then clears the frame's cached palette.
    if (GlobalColorTable().ColorCount() == 0 && frames_->FrameTotal() == 1) {
        TGIFSubImage *frame = frames_->FrameAt(0);
        GlobalColorTable().Assign(frame->FrameColorTable());
        frame->FrameColorTable().ClearTable();
        frame->FrameColorTable().ColorsChanged();
    }
}

QList<QRgb> TGIFPicture::GetPalette()
{
    // FramePalette of frame 0 can call back into GetPalette. A nested call raises NoColorTable
    // instead of recursing, and Reset clears the flag on every return or throw.
    if (paletteQuery_)
        RaiseGifError(GifMsg::NoColorTable);
    paletteQuery_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{paletteQuery_};
    if (!ComposedBitmap.isNull() && !ComposedBitmap.colorTable().isEmpty())
        return ComposedBitmap.colorTable();
    if (!palette_.isEmpty())
        return palette_;
    if (DitheredRendering()) {
        palette_ = WebSafePalette();
        return palette_;
    }
    if (GlobalColorTable().ColorCount() > 0) {
        palette_ = GlobalColorTable().MakePalette();
        return palette_;
    }
    if (!GetEmpty())
        return frames_->FrameAt(0)->FramePalette();
    return {};
}

void TGIFPicture::SetPalette(const QList<QRgb> &palette)
{
    // Mirrors SetFramePalette: a composed bitmap whose colour table differs is dropped, and the
    // picture is marked PaletteReplaced and notified.
    if (palette == palette_)
        return;
    palette_ = palette;
    if (!ComposedBitmap.isNull() && ComposedBitmap.colorTable() != palette) {
        DropComposedBitmap();
        PaletteReplaced = true;
        Changed(this);
    }
}
