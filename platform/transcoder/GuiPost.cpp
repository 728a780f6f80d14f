#include "platform/transcoder/GuiPost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt passes events between threads under its own futex-based locks, which
// ThreadSanitizer cannot see; these annotations tell it about the hand-off.
[[maybe_unused]] char handOffToken;
void HandOffRelease()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&handOffToken);
#endif
}
void HandOffAcquire()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&handOffToken);
#endif
}

const QEvent::Type CallEventType = QEvent::Type(QEvent::registerEventType());

class CallEvent final : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(CallEventType), call_(std::move(call)) {}
    void run() { call_(); }

private:
    std::function<void()> call_;
};

class CallReceiver final : public QObject {
public:
    using QObject::QObject;

    bool event(QEvent *e) override
    {
        HandOffAcquire(); // before anything of the event is read
        if (e->type() != CallEventType)
            return QObject::event(e);
        static_cast<CallEvent *>(e)->run();
        return true;
    }
};

// Written on the GUI thread before any conversion thread starts.
QPointer<CallReceiver> receiver;

} // namespace

void PrepareGuiPosts()
{
    if (!receiver && QCoreApplication::instance())
        receiver = new CallReceiver(QCoreApplication::instance());
}

bool PostToGuiThread(std::function<void()> call)
{
    CallReceiver *target = receiver.data();
    if (!target)
        return false;
    auto *event = new CallEvent(std::move(call));
    HandOffRelease(); // after the event is built, before the GUI thread can see it
    QCoreApplication::postEvent(target, event);
    return true;
}
