/*
 * Keeps one process-wide registry that maps numeric ids to weak pointers of frame input and output
 * channels. A task names an adapter by that id in its file name, and the conversion thread looks
 * the channel up instead of holding an address. Adapters register a channel when they are made and
 * unregister it when destroyed. Find locks the weak pointer, so an expired channel resolves to
 * null even while its entry stays. CancelFrameRequests walks the registry to wake one owner's
 * waiting threads. The file also holds the format-registered flags and the GUI handler depth
 * counter.
 */
#include "platform/transcoder/FrameAdapters.h"

#include "platform/transcoder/FrameChannels.h"

#include <atomic>
#include <map>

namespace {

std::atomic<bool> inputRegistered{false};
std::atomic<bool> outputRegistered{false};

// A single id counter serves both maps, so an input and an output never share an id. Ids start at
// 1, leaving 0 free to mean "no adapter".
struct Registry {
    std::mutex mutex;
    qint64 lastId = 0;
    std::map<qint64, std::weak_ptr<FrameInputChannel>> inputs;
    std::map<qint64, std::weak_ptr<FrameOutputChannel>> outputs;
};

Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

// Null comes back both for an unknown id and for an entry whose channel has expired.
template <typename Map> std::shared_ptr<typename Map::mapped_type::element_type> Find(Map &map, qint64 id)
{
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second.lock();
}

} // namespace

void RegisterFrameInput() { inputRegistered = true; }
void RegisterFrameOutput() { outputRegistered = true; }
bool FrameInputFormatRegistered() { return inputRegistered; }
bool FrameOutputFormatRegistered() { return outputRegistered; }

qint64 RegisterChannel(const std::shared_ptr<FrameInputChannel> &channel)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.inputs[++r.lastId] = channel;
    return r.lastId;
}

qint64 RegisterChannel(const std::shared_ptr<FrameOutputChannel> &channel)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.outputs[++r.lastId] = channel;
    return r.lastId;
}

void UnregisterInputChannel(qint64 id)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.inputs.erase(id);
}

void UnregisterOutputChannel(qint64 id)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.outputs.erase(id);
}

std::shared_ptr<FrameInputChannel> FindInputChannel(qint64 id)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return Find(r.inputs, id);
}

std::shared_ptr<FrameOutputChannel> FindOutputChannel(qint64 id)
{
    Registry &r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return Find(r.outputs, id);
}

namespace {

// The text is trimmed and read as an integer, so " 12 " gives 12. Text such as "abc", "0" or "-3"
// gives 0, which no channel ever has.
qint64 ParseId(const QString &fileName)
{
    bool ok = false;
    const qint64 id = fileName.trimmed().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

} // namespace

qint64 ResolveFrameInputId(const QString &fileName, const InputOptionSet &options)
{
    const qint64 id = ParseId(fileName);
    // The channel must exist now, though it can still vanish before the task opens it.
    if (!id || !FindInputChannel(id))
        Fail(QStringLiteral("\"%1\" names no frame input adapter.").arg(fileName));
    // The given size becomes the canvas size of the input, so it cannot be left out.
    if (options.width <= 0 || options.height <= 0)
        Fail(QStringLiteral("The frame input needs its frame size (-s)."));
    // An empty pixel format is accepted as the bgr24 default.
    if (!options.pixelFormat.isEmpty() && options.pixelFormat != QLatin1String("bgr24"))
        Fail(QStringLiteral("The frame input delivers bgr24 frames only."));
    return id;
}

qint64 ResolveFrameOutputId(const QString &fileName)
{
    const qint64 id = ParseId(fileName);
    if (!id || !FindOutputChannel(id))
        Fail(QStringLiteral("\"%1\" names no frame output adapter.").arg(fileName));
    return id;
}

void CancelFrameRequests(const void *owner, bool evenTaken)
{
    // Live channels are copied out under the registry lock, and each channel's lock is taken only
    // after that lock is released, so the two mutexes are never held together here. The shared
    // pointers keep each channel alive during the walk.
    std::vector<std::shared_ptr<FrameInputChannel>> inputs;
    std::vector<std::shared_ptr<FrameOutputChannel>> outputs;
    {
        Registry &r = TheRegistry();
        std::lock_guard lock(r.mutex);
        for (const auto &[id, weak] : r.inputs)
            if (auto c = weak.lock())
                inputs.push_back(std::move(c));
        for (const auto &[id, weak] : r.outputs)
            if (auto c = weak.lock())
                outputs.push_back(std::move(c));
    }
    using Request = FrameInputChannel::Request;
    for (const auto &c : inputs) {
        std::lock_guard lock(c->mutex);
        // A Posted request is always cancelled. A Taken one is cancelled only with evenTaken;
        // ServeFrameRequest then finds the state changed and drops its answer.
        if (c->owner == owner && (c->request == Request::Posted || (evenTaken && c->request == Request::Taken))) {
            c->request = Request::Cancelled;
            c->wake.notify_all();
        }
    }
    for (const auto &c : outputs) {
        std::lock_guard lock(c->mutex);
        // For output, only the flag and the wake are needed: every writer waiting on this channel
        // rechecks cancelled and stops waiting.
        if (c->owner == owner) {
            c->cancelled = true;
            c->wake.notify_all();
        }
    }
}

int &HandlerDepth()
{
    // A plain int with no lock, so it is only sound when used from one thread.
    static int depth = 0; // GUI thread only
    return depth;
}
