/*
 * Runs one encoder task to its end while events keep being pumped, and records only the first
 * failure a task reports.
 */
#include "common/EncoderTask.h"

#include "common/MessagePump.h"

#include <QThread>

TFFEncoder::TTerminateEvent KeepFirstFailure(bool &failed, QString &failure)
{
    return [&failed, &failure](TFFEncoder *sender, const TTerminateInfo &info) {
        // !failed keeps later failures from replacing the first message; the handler holds
        // references, so both variables must outlive it.
        if (info.Exception && !failed) {
            failed = true;
            failure = info.ExceptionMsg.isEmpty() ? sender->LastErrorMessage() : info.ExceptionMsg;
        }
    };
}

void RunTaskToEnd(TFFEncoder &encoder)
{
    encoder.StartTask(1);
    PumpMessages();
    QThread::msleep(50);
    while (!encoder.Finished()) {
        PumpMessages();
        QThread::msleep(2);
    }
}
