#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace qn {

class HttpFailure;

enum class ErrorType { server, unknown };

// "ErrorType.server" / "ErrorType.unknown"
[[nodiscard]] QString errorTypeText(ErrorType type);

// The failure record of backend and X calls. Every construction logs itself through Log::error.
struct NetworkError {
    ErrorType type = ErrorType::unknown;
    QString message;
    QString error;
    QString stackTrace;

    bool operator==(const NetworkError&) const = default;

    // A failure of the HTTP client: type server; `message`, or "Something went wrong!" when none.
    [[nodiscard]] static NetworkError fromNetwork(const HttpFailure& failure, std::optional<QString> message, QString stackTrace);
    // Anything else: type unknown, message "Something went wrong!".
    [[nodiscard]] static NetworkError fromUnknown(const QString& error, QString stackTrace);
    [[nodiscard]] static NetworkError fromUnknown(const std::exception& error, QString stackTrace);
};

} // namespace qn
