#pragma once

#include "gif/Palettes.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

// Octree colour quantizer. Every pixel is inserted down to a leaf at level
// `depth`; whenever that makes more leaves than the limit, the most recently
// created inner node of the deepest level that has any is folded into a leaf.
// So the tree never holds more than limit + 1 leaves, and a picture with no
// more colours than the limit keeps them exactly.
class TColorQuantizer {
public:
    TColorQuantizer(int colorLimit, int depth);
    TColorQuantizer(const TColorQuantizer &) = delete;
    TColorQuantizer &operator=(const TColorQuantizer &) = delete;

    // Counts every pixel of a 24-bit picture (bytes blue, green, red), rows
    // top to bottom, pixels left to right.
    void AddImage(const QImage &bgr24);
    // The leaves' mean colours, depth first with children in order; answers
    // how many entries were written (at most 256 are).
    int FillColorTable(QRgb table[256]) const;

    int Leaves() const { return leaves_; }

private:
    static constexpr int32_t None = -1;
    struct Node {
        bool leaf = false;
        uint32_t hits = 0;
        uint64_t sumR = 0, sumG = 0, sumB = 0; // wide: sums of a big frame overflow 32 bits
        int32_t nextReducible = None;
        int32_t children[8] = {None, None, None, None, None, None, None, None};
    };

    int32_t newNode(int level);
    void freeNode(int32_t node);
    void insertColor(int red, int green, int blue, uint32_t count);
    void mergeDeepest();
    void collectLeaves(int32_t node, QRgb table[256], int &count) const;

    std::vector<Node> nodes_;
    std::vector<int32_t> freeNodes_;
    int32_t root_ = None;
    int leaves_ = 0;
    int32_t reducibleByLevel_[8] = {None, None, None, None, None, None, None, None};
    int colorLimit_;
    int depth_;
    // The leaf the last colour went to; valid until the next merge.
    uint32_t lastColor_ = 0xFFFFFFFFu;
    int32_t lastLeaf_ = None;
};

// A palette of `colours` entries (all black at first) filled with the octree
// colours of a 24-bit picture. With the system colours kept, the palette has
// 256 entries: the ten first static colours, up to 236 octree colours from
// entry 10, and the ten last static colours at 246..255.
LogicalPalette BuildOctreePalette(const QImage &bgr24, int colours, int depth, bool keepSystemColors);
// The same for any picture, read as 24 bits without changing it.
LogicalPalette BuildOctreeBitmapPalette(const QImage &bitmap, int colours, int depth, bool keepSystemColors);
