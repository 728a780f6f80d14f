/*
 * Checks the application's event-dispatch error handling. Exceptions thrown while Qt delivers an
 * event or a queued call are shown as messages through the scripted dialogs, and delivery then
 * goes on. It also checks that Qt's own dialog texts are loaded in Chinese.
 */
#include "platform/Application.h"

#include "platform/Error.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace {
// Throws from its event handler for the first `failures` events it gets.
class FailingReceiver : public QObject {
public:
    int failures = 1;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        // Only User events are counted or failed; every other event goes to QObject's normal
        // handling.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (failures > 0) {
            --failures;
            throw QxError(QStringLiteral("图片文件不存在!\r\n/a.jpg"));
        }
        ++handled;
        return true;
    }
};
} // namespace

TEST(QxApplication, ReportsAnExceptionFromAnEventHandlerAndKeepsRunning)
{
    FailingReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // One processEvents pass must deliver both posted events, the one that throws and the one
    // after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(TestDialogs().messages, QStringList({QStringLiteral("图片文件不存在!\r\n/a.jpg")}));
    EXPECT_EQ(receiver.handled, 1); // the next event was still delivered
}

TEST(QxApplication, ReportsExceptionsOfQueuedCallsAndOtherKinds)
{
    QObject context;
    QMetaObject::invokeMethod(&context, [] { throw std::runtime_error("disk full"); },
                              Qt::QueuedConnection);
    QMetaObject::invokeMethod(&context, [] { throw 42; }, Qt::QueuedConnection);
    bool ranAfter = false;
    QMetaObject::invokeMethod(&context, [&] { ranAfter = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // A std::exception shows its what() text, while a thrown int becomes the generic unknown-error
    // message. The third call still runs afterwards.
    EXPECT_EQ(TestDialogs().messages, QStringList({"disk full", "未知错误"}));
    EXPECT_TRUE(ranAfter);
}

TEST(QxApplication, QtsOwnDialogTextsAreChinese)
{
    // Buttons of message boxes and the texts of the file dialogs.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("文件名称(&N)："));
}
