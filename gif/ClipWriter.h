#pragma once

#include "gif/ClipParams.h"

#include <QIODevice>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TImgMView;

// Writes the frames of a TImgMView as one looping animated GIF: the first
// frame's size and palette make the screen and the global colour table, the
// NETSCAPE2.0 loop block follows the global table, every later frame carries
// a local colour table, then come the comment block and the trailer. A frame
// equal to an earlier one with the same record (but for its index) is
// written from that frame's encoded bytes, which gives the same file.
class TImgMIO {
public:
    // Change kinds of ViewChanged.
    enum { ImageInserted = 1, ImageDeleted = 2, ImageMoved = 3, ImagesSwapped = 4 };

    explicit TImgMIO(TImgMView *view);
    ~TImgMIO();
    TImgMIO(const TImgMIO &) = delete;
    TImgMIO &operator=(const TImgMIO &) = delete;

    TImgMView *AttachedMView() const { return view_; }

    // The record of frame `index`, or nullptr when there is none. Set its
    // fields before a save starts.
    TIOParamsVals *Params(int index);
    int ParamsCount() const;
    // Every frame's record becomes a copy of frame 0's.
    void CopyFirstFrameParams();

    // Writes the clip to `fileName` through a temporary file beside it, which
    // replaces the file only when the clip is complete. Returns false when
    // the save was cancelled (the old file, if any, is then left as it was).
    // Raises QxError when the file cannot be written.
    bool SaveToFile(const QString &fileName);
    // Writes the clip from the device's position, without the loop block.
    // Raises QxError when the device takes fewer bytes than it is given.
    // Returns false when the save was cancelled (the device then holds part
    // of a clip).
    bool SaveFramesToStream(QIODevice &stream);

    // Set from any thread to stop a running save at its next check; cleared
    // when a save starts.
    std::atomic<bool> CancelRequested{false};
    // Called on the saving thread: percent of frames written (0, 100/n, ...),
    // and 100 with OnFinishWork when the frames are done, written or not.
    std::function<void(TImgMIO *, int)> OnProgress;
    std::function<void(TImgMIO *)> OnFinishWork;

    // Called by the frame list after a change, with its lock held.
    void ViewChanged(int kind, int index, int other);
    void InsertParams(int index);
    void DeleteParams(int index);
    void MoveParams(int from, int to);
    void SwapParams(int a, int b);
    void DoFinishWork();

private:
    bool save(QIODevice &device, bool withLoop, const QString &where);
    bool writeClip(QIODevice &device, bool withLoop, const QString &where);

    TImgMView *view_;
    std::vector<std::unique_ptr<TIOParamsVals>> params_;
};
