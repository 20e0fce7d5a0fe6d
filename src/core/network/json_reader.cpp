#include "core/network/json_reader.h"

#include <cmath>

namespace qn::json {

namespace {

[[noreturn]] void fail(const char* key, const char* expected)
{
    throw ResponseShapeError(std::string("type error: \"") + key + "\" is not " + expected);
}

const Json* find(const Json& parent, const char* key)
{
    if (!parent.is_object())
        throw ResponseShapeError(std::string("type error: cannot read \"") + key + "\" of a value that is not an object");
    const auto it = parent.find(key);
    return it == parent.end() || it->is_null() ? nullptr : &*it;
}

qint64 truncatedValue(const Json& v, const char* key)
{
    if (v.is_number_integer())
        return v.is_number_unsigned() ? static_cast<qint64>(v.get<std::uint64_t>()) : v.get<std::int64_t>();
    const double d = std::trunc(v.get<double>());
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        fail(key, "an integer in range");
    return static_cast<qint64>(d);
}

} // namespace

void requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw ResponseShapeError(std::string("type error: ") + what + " is not an object");
}

const Json& object(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v || !v->is_object())
        fail(key, "an object");
    return *v;
}

const Json* optionalObject(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (v && !v->is_object())
        fail(key, "an object");
    return v;
}

QString text(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v || !v->is_string())
        fail(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> optionalText(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

double number(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v || !v->is_number())
        fail(key, "a number");
    return v->get<double>();
}

std::optional<double> optionalNumber(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "a number");
    return v->get<double>();
}

qint64 integer(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v || !v->is_number_integer())
        fail(key, "an integer");
    return truncatedValue(*v, key);
}

std::optional<qint64> optionalInteger(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        fail(key, "an integer");
    return truncatedValue(*v, key);
}

qint64 truncated(const Json& parent, const char* key)
{
    const std::optional<qint64> value = optionalTruncated(parent, key);
    if (!value)
        fail(key, "a number");
    return *value;
}

std::optional<qint64> optionalTruncated(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "a number");
    return truncatedValue(*v, key);
}

std::optional<bool> optionalBoolean(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "a boolean");
    return v->get<bool>();
}

bool boolean(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (!v || !v->is_boolean())
        fail(key, "a boolean");
    return v->get<bool>();
}

const Json* optionalList(const Json& parent, const char* key)
{
    const Json* v = find(parent, key);
    if (v && !v->is_array())
        fail(key, "a list");
    return v;
}

} // namespace qn::json
