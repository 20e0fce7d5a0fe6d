#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace qn {

// A response body that does not have the shape the application reads. The repositories turn it into
// a NetworkError of type unknown.
class ResponseShapeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Strict readers of backend JSON: each throws ResponseShapeError naming the key when the value is
// missing or of another type.
namespace json {

using Json = nlohmann::ordered_json;

const Json& object(const Json& parent, const char* key);
// The value at `key` when it is an object; none when absent or null.
const Json* optionalObject(const Json& parent, const char* key);
QString text(const Json& parent, const char* key);
std::optional<QString> optionalText(const Json& parent, const char* key);
double number(const Json& parent, const char* key);
std::optional<double> optionalNumber(const Json& parent, const char* key);
qint64 integer(const Json& parent, const char* key);
// A JSON integer, none when absent or null.
std::optional<qint64> optionalInteger(const Json& parent, const char* key);
// Any JSON number truncated towards zero; required.
qint64 truncated(const Json& parent, const char* key);
// Any JSON number truncated towards zero, none when absent or null.
std::optional<qint64> optionalTruncated(const Json& parent, const char* key);
std::optional<bool> optionalBoolean(const Json& parent, const char* key);
bool boolean(const Json& parent, const char* key);
// The value at `key` when it is a list; none when absent or null.
const Json* optionalList(const Json& parent, const char* key);
void requireObject(const Json& value, const char* what);

} // namespace json
} // namespace qn
