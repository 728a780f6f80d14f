#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <vector>

class ThumbnailCache;

// The slots of the thumbnail grid: each stands for one picture file and
// carries a top and a bottom caption, which move with it.
class ThumbnailModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, TopTextRole, BottomTextRole };
    struct Slot {
        QString path, top, bottom;
    };

    explicit ThumbnailModel(ThumbnailCache &cache, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int count() const { return int(slots_.size()); }
    const Slot &slot(int index) const { return slots_.at(size_t(index)); }

    // Appends a slot and answers its index.
    int append(const Slot &slot);
    // Appends several slots at once (one insertion for the view).
    void append(std::vector<Slot> &&block);
    void remove(int index);
    void move(int from, int to);
    void clear();

    ThumbnailCache &cache() const { return cache_; }

private:
    void thumbnailReady(const QString &path);

    ThumbnailCache &cache_;
    std::vector<Slot> slots_;
};

// Draws a slot: the thumbnail centred in its box with a black border, the
// top caption above it, the bottom caption below, a red frame when selected.
class ThumbnailDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ThumbnailDelegate(ThumbnailCache &cache, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ThumbnailCache &cache_;
};

// The grid: as many columns as fit, one selected slot at most.
class ThumbnailView final : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget *parent = nullptr);
    // The selected slot, -1 when none.
    int selectedIndex() const;
    // Selects one slot (-1 clears the selection) and shows it.
    void selectIndex(int index);
};
