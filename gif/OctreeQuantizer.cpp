/*
 * Builds a palette by octree colour reduction. Pixels of a 24-bit BGR image are counted in runs
 * and inserted into a tree, where the branch at level l comes from bit 7 - l of red, green and
 * blue; leaves add up colour totals. Whenever the leaves outnumber the limit, the deepest
 * reducible inner node is folded into a leaf. Nodes live in one vector addressed by index, and
 * freed indices are reused. FillColorTable emits each leaf's mean colour in tree order, and
 * BuildOctreePalette can reserve the first and last ten entries for stock colours.
 */
#include "gif/OctreeQuantizer.h"

#include <algorithm>

namespace {

uint32_t bgrKey(const uchar *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

} // namespace

// The limit is at least 1 and the depth is 1 to 8, one tree level for each bit of a channel, taken
// from the top.
TColorQuantizer::TColorQuantizer(int colorLimit, int depth)
    : colorLimit_(std::max(colorLimit, 1)), depth_(std::clamp(depth, 1, 8))
{
    // Live nodes never exceed the leaves (limit + 1) plus their inner ancestors.
    nodes_.reserve(static_cast<size_t>(colorLimit_ + 2) * (depth_ + 1) + 1);
}

// A freed index is reset and reused before the vector grows.
int32_t TColorQuantizer::newNode(int level)
{
    int32_t index;
    if (!freeNodes_.empty()) {
        index = freeNodes_.back();
        freeNodes_.pop_back();
        nodes_[index] = Node();
    } else {
        index = static_cast<int32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    Node &node = nodes_[index];
    // Nodes at the full depth are leaves and are counted in leaves_. Inner nodes go onto their
    // level's list of nodes that mergeDeepest may fold.
    node.leaf = level == depth_;
    if (node.leaf) {
        ++leaves_;
    } else {
        node.nextReducible = reducibleByLevel_[level];
        reducibleByLevel_[level] = index;
    }
    return index;
}

void TColorQuantizer::freeNode(int32_t node)
{
    freeNodes_.push_back(node);
}

void TColorQuantizer::insertColor(int red, int green, int blue, uint32_t count)
{
    if (root_ == None)
        root_ = newNode(0);
    int32_t index = root_;
    // Each level takes bit 7 - level of every channel, with red worth 4, green 2 and blue 1. At
    // level 0, red 200, green 100 and blue 130 choose child 4 + 0 + 1 = 5. The walk stops at the
    // first leaf, which may be a folded node above the full depth.
    for (int level = 0; !nodes_[index].leaf; ++level) {
        const int m = 0x80 >> level, s = 7 - level;
        const int child = (((red & m) >> s) << 2) | (((green & m) >> s) << 1) | ((blue & m) >> s);
        int32_t next = nodes_[index].children[child];
        if (next == None) {
            next = newNode(level + 1);
            nodes_[index].children[child] = next;
        }
        index = next;
    }
    Node &leaf = nodes_[index];
    leaf.hits += count;
    leaf.sumR += static_cast<uint64_t>(red) * count;
    leaf.sumG += static_cast<uint64_t>(green) * count;
    leaf.sumB += static_cast<uint64_t>(blue) * count;
    // Remembered so that AddImage can add a repeated colour without walking the tree.
    lastLeaf_ = index;
}

void TColorQuantizer::mergeDeepest()
{
    // The deepest level that has a reducible node is folded first, so every child at that level is
    // already a leaf.
    int level = depth_ - 1;
    while (level > 0 && reducibleByLevel_[level] == None)
        --level;
    const int32_t index = reducibleByLevel_[level];
    if (index == None)
        return;
    Node &node = nodes_[index];
    reducibleByLevel_[level] = node.nextReducible;
    node.nextReducible = None;
    int merged = 0;
    for (int32_t &child : node.children) {
        if (child == None)
            continue;
        const Node &c = nodes_[child];
        node.hits += c.hits;
        node.sumR += c.sumR;
        node.sumG += c.sumG;
        node.sumB += c.sumB;
        freeNode(child);
        child = None;
        ++merged;
    }
    node.leaf = true;
    // Eight children folded into one leaf take leaves_ down by 7.
    leaves_ -= merged - 1;
    // Cleared because the remembered leaf may have been one of the freed children.
    lastLeaf_ = None;
}

void TColorQuantizer::AddImage(const QImage &bgr24)
{
    const int width = bgr24.width();
    for (int y = 0; y < bgr24.height(); ++y) {
        const uchar *p = bgr24.constScanLine(y);
        const uchar *end = p + 3 * width;
        while (p < end) {
            const uint32_t color = bgrKey(p);
            // A run of one colour ends in one leaf: count it at once. Only the
            // first pixel of a run can create a leaf and so cause merges.
            uint32_t run = 1;
            for (p += 3; p < end && bgrKey(p) == color; p += 3)
                ++run;
            const int red = color >> 16, green = (color >> 8) & 0xFF, blue = color & 0xFF;
            // The leaf of the previous colour is reused only while no merge has cleared it.
            if (color == lastColor_ && lastLeaf_ != None) {
                Node &leaf = nodes_[lastLeaf_];
                leaf.hits += run;
                leaf.sumR += static_cast<uint64_t>(red) * run;
                leaf.sumG += static_cast<uint64_t>(green) * run;
                leaf.sumB += static_cast<uint64_t>(blue) * run;
                continue;
            }
            insertColor(red, green, blue, 1);
            // Merges run until the leaves are within the limit again.
            while (leaves_ > colorLimit_)
                mergeDeepest();
            lastColor_ = color;
            // When a merge has cleared lastLeaf_, the rest of the run walks the tree again. It
            // ends in the folded leaf on the first pixel's path and creates no node.
            if (run > 1) {
                // The first pixel settled the tree; the rest land in the same leaf.
                if (lastLeaf_ == None)
                    insertColor(red, green, blue, run - 1);
                else {
                    Node &leaf = nodes_[lastLeaf_];
                    leaf.hits += run - 1;
                    leaf.sumR += static_cast<uint64_t>(red) * (run - 1);
                    leaf.sumG += static_cast<uint64_t>(green) * (run - 1);
                    leaf.sumB += static_cast<uint64_t>(blue) * (run - 1);
                }
            }
        }
    }
}

void TColorQuantizer::collectLeaves(int32_t index, QRgb table[256], int &count) const
{
    const Node &node = nodes_[index];
    if (node.leaf) {
        // Leaves past the 256th are dropped.
        if (count >= 256)
            return;
        // The leaf's mean colour, truncated; a leaf with no hits gives 0.
        const auto mean = [&](uint64_t sum) { return node.hits ? static_cast<int>(sum / node.hits) : 0; };
        table[count++] = qRgb(mean(node.sumR), mean(node.sumG), mean(node.sumB));
        return;
    }
    // Children are visited in index order, 0 to 7, so the table follows tree order.
    for (int32_t child : node.children)
        if (child != None)
            collectLeaves(child, table, count);
}

int TColorQuantizer::FillColorTable(QRgb table[256]) const
{
    int count = 0;
    if (root_ != None)
        collectLeaves(root_, table, count);
    return count;
}

LogicalPalette BuildOctreePalette(const QImage &bgr24, int colours, int depth, bool keepSystemColors)
{
    colours = std::clamp(colours, 1, 256);
    // With system colours the palette has all 256 entries: stock colours 0 to 9 at the start,
    // stock colours 10 to 19 in the last ten entries, and 236 quantized colours from index 10.
    LogicalPalette palette(keepSystemColors ? 256 : colours, qRgb(0, 0, 0));
    int first = 0;
    if (keepSystemColors) {
        const LogicalPalette stock = StockPalette();
        for (int i = 0; i < 10; ++i) {
            palette[i] = stock[i];
            palette[246 + i] = stock[10 + i];
        }
        colours = 236;
        first = 10;
    }
    TColorQuantizer quantizer(colours, depth);
    quantizer.AddImage(bgr24);
    QRgb table[256];
    // Entries the tree does not fill stay black. For example, a 16-colour palette for an image of
    // 5 colours has entries 5 to 15 black.
    const int count = std::min(quantizer.FillColorTable(table), static_cast<int>(palette.size()) - first);
    for (int i = 0; i < count; ++i)
        palette[first + i] = table[i];
    return palette;
}

LogicalPalette BuildOctreeBitmapPalette(const QImage &bitmap, int colours, int depth, bool keepSystemColors)
{
    // Other formats are converted first, because AddImage reads three bytes per pixel in BGR
    // order.
    if (bitmap.format() == QImage::Format_BGR888)
        return BuildOctreePalette(bitmap, colours, depth, keepSystemColors);
    return BuildOctreePalette(bitmap.convertToFormat(QImage::Format_BGR888), colours, depth, keepSystemColors);
}
