#include "core/network/network_error.h"

#include "core/log/log.h"
#include "core/network/http_types.h"

namespace qn {

namespace {

const QString kDefaultMessage = QStringLiteral("Something went wrong!");

NetworkError logged(NetworkError e)
{
    Log::error(QStringLiteral("TYPE: ") + errorTypeText(e.type) + QStringLiteral(", MESSAGE: ") + e.message + QStringLiteral(", ERROR: ")
                   + e.error,
               e.stackTrace);
    return e;
}

} // namespace

QString errorTypeText(ErrorType type)
{
    return type == ErrorType::server ? QStringLiteral("ErrorType.server") : QStringLiteral("ErrorType.unknown");
}

NetworkError NetworkError::fromNetwork(const HttpFailure& failure, std::optional<QString> message, QString stackTrace)
{
    return logged({ErrorType::server, message.value_or(kDefaultMessage), QString::fromUtf8(failure.what()), std::move(stackTrace)});
}

NetworkError NetworkError::fromUnknown(const QString& error, QString stackTrace)
{
    return logged({ErrorType::unknown, kDefaultMessage, error, std::move(stackTrace)});
}

NetworkError NetworkError::fromUnknown(const std::exception& error, QString stackTrace)
{
    return fromUnknown(QString::fromUtf8(error.what()), std::move(stackTrace));
}

} // namespace qn
