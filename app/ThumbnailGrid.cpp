/*
 * Builds the thumbnail grid from a list model, a delegate and a view that share one
 * ThumbnailCache. The model holds each slot's path and two captions but no image. The delegate
 * asks the cache for a slot's thumbnail while painting, which queues a decode when none is ready.
 * When the cache emits ready for a path, the model emits dataChanged for every row with that path,
 * so the view repaints those cells and the delegate asks again. Each editing method wraps its
 * vector change in the matching begin/end call, so attached views stay in step.
 */
#include "app/ThumbnailGrid.h"

#include "app/ThumbnailCache.h"

#include <QItemSelectionModel>
#include <QPainter>

namespace {
// Space around the thumbnail box in a cell, in pixels, added on each side.
constexpr int CellMargin = 6;
// Pixels between a caption line and the image box.
constexpr int TextGap = 2;
} // namespace

ThumbnailModel::ThumbnailModel(ThumbnailCache &cache, QObject *parent) : QAbstractListModel(parent), cache_(cache)
{
    connect(&cache_, &ThumbnailCache::ready, this, &ThumbnailModel::thumbnailReady);
}

int ThumbnailModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant ThumbnailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Slot &s = slots_[size_t(index.row())];
    // There is no DecorationRole case: the delegate takes the image from the cache itself.
    switch (role) {
    case Qt::DisplayRole:
    case BottomTextRole:
        return s.bottom;
    case TopTextRole:
        return s.top;
    case PathRole:
    case Qt::ToolTipRole:
        return s.path;
    default:
        return {};
    }
}

int ThumbnailModel::append(const Slot &slot)
{
    const int row = count();
    beginInsertRows({}, row, row);
    slots_.push_back(slot);
    endInsertRows();
    return row;
}

void ThumbnailModel::append(std::vector<Slot> &&block)
{
    if (block.empty())
        return;
    const int first = count();
    // One insertion covers the whole block; for example, 3 slots after 10 become rows 10 to 12.
    beginInsertRows({}, first, first + int(block.size()) - 1);
    for (Slot &slot : block)
        slots_.push_back(std::move(slot));
    endInsertRows();
    // Leaves the moved-from vector empty, so the caller can refill it for the next block.
    block.clear();
}

void ThumbnailModel::remove(int index)
{
    // `index` must be a valid row; it is not checked here.
    beginRemoveRows({}, index, index);
    slots_.erase(slots_.begin() + index);
    endRemoveRows();
}

void ThumbnailModel::move(int from, int to)
{
    if (from == to)
        return;
    // Qt names the destination as the row before which the slot lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    Slot moved = std::move(slots_[size_t(from)]);
    slots_.erase(slots_.begin() + from);
    // After the erase, `to` is already the final row in both directions.
    slots_.insert(slots_.begin() + to, std::move(moved));
    endMoveRows();
}

void ThumbnailModel::clear()
{
    beginResetModel();
    slots_.clear();
    endResetModel();
}

void ThumbnailModel::thumbnailReady(const QString &path)
{
    // Scans every slot, so a path listed twice has all its rows repainted.
    for (int row = 0; row < count(); ++row)
        if (slots_[size_t(row)].path == path)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

ThumbnailDelegate::ThumbnailDelegate(ThumbnailCache &cache, QObject *parent)
    : QStyledItemDelegate(parent), cache_(cache)
{
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QSize box = cache_.box();
    const int line = option.fontMetrics.height();
    // For example, with a 128x96 box and 15-pixel lines the cell is 140 wide and 96+12+34 = 142
    // tall.
    return QSize(box.width() + 2 * CellMargin, box.height() + 2 * CellMargin + 2 * (line + TextGap));
}

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect cell = option.rect;
    const QSize box = cache_.box();
    const int line = option.fontMetrics.height();
    // The top caption sits half a margin below the cell top. The image box and the bottom caption
    // each start TextGap below the row after the previous rect's bottom().
    const QRect topText(cell.left() + CellMargin, cell.top() + CellMargin / 2, box.width(), line);
    const QRect imageBox(cell.left() + CellMargin, topText.bottom() + 1 + TextGap, box.width(), box.height());
    const QRect bottomText(imageBox.left(), imageBox.bottom() + 1 + TextGap, box.width(), line);

    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::red, 2));
        // Inset by one pixel so the 2-pixel pen stays inside the cell.
        painter->drawRect(cell.adjusted(1, 1, -1, -1));
    }
    QImage thumbnail;
    const QString path = index.data(ThumbnailModel::PathRole).toString();
    // This call also queues a decode when none exists yet. Pending and Failed both draw a grey
    // outline; a later ready signal brings a repaint.
    if (cache_.thumbnail(path, thumbnail) == ThumbnailCache::State::Ready) {
        QRect placed(QPoint(), thumbnail.size());
        // Centred, because the cached image fits the box but may be smaller in one direction.
        placed.moveCenter(imageBox.center());
        painter->drawImage(placed.topLeft(), thumbnail);
        painter->setPen(Qt::black);
        painter->drawRect(placed.adjusted(-1, -1, 0, 0));
    } else {
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->drawRect(imageBox.adjusted(0, 0, -1, -1));
    }
    painter->setPen(option.palette.color(QPalette::Text));
    const auto caption = [&](const QRect &rect, int role) {
        const QString text = index.data(role).toString();
        if (!text.isEmpty())
            painter->drawText(rect, Qt::AlignCenter,
                              option.fontMetrics.elidedText(text, Qt::ElideMiddle, rect.width()));
    };
    caption(topText, ThumbnailModel::TopTextRole);
    caption(bottomText, ThumbnailModel::BottomTextRole);
    // Undoes the pens set above, so the next cell starts from the view's painter state.
    painter->restore();
}

ThumbnailView::ThumbnailView(QWidget *parent) : QListView(parent)
{
    // Icon mode with wrapping and Adjust reflows the columns when the width changes. Uniform sizes
    // let the view lay out all cells from one sizeHint. Batched layout places 200 items per step.
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSpacing(2);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int ThumbnailView::selectedIndex() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With single selection there is at most one index; its row is the answer.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ThumbnailView::selectIndex(int index)
{
    if (!selectionModel())
        return;
    // Any out-of-range value, -1 included, clears the selection instead of selecting.
    if (index < 0 || index >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex at = model()->index(index, 0);
    // Also moves the current index, so keyboard navigation continues from this slot.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
}
