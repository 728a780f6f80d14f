#pragma once

#include <QString>
#include <stdexcept>

// The program's exception: carries a (mostly Chinese) message for the user.
// what() is the UTF-8 form of the message.
class QxError : public std::runtime_error {
public:
    explicit QxError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// The message of any exception, for reports to the user.
inline QString ExceptionMessage(const std::exception &e)
{
    if (auto *qx = dynamic_cast<const QxError *>(&e))
        return qx->message();
    return QString::fromUtf8(e.what());
}
