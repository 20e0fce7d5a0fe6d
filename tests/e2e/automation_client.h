#pragma once

#include <QLocalSocket>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace qn::test {

// Talks to the launcher's automation channel (test builds): one JSON request and answer per line.
class AutomationClient {
public:
    using Json = nlohmann::ordered_json;

    // Connects to the socket at `path`, retrying until `timeoutMs` passed.
    bool connectTo(const QString& path, int timeoutMs = 30000);
    // Sends `request` and returns the answer (an object with "ok": false when none came).
    Json call(const Json& request, int timeoutMs = 15000);

    Json find(const QString& name) { return call({{"cmd", "find"}, {"name", name.toStdString()}}); }
    // Clicks the widget once it is shown and no loading overlay covers the window, as a person would.
    bool click(const QString& name, int timeoutMs = 30000);
    bool type(const QString& name, const QString& text)
    {
        return call({{"cmd", "type"}, {"name", name.toStdString()}, {"text", text.toStdString()}}).value("ok", false);
    }
    // The accessible name (or field text) of the visible widget `name`, or "" when there is none.
    QString text(const QString& name);
    bool visible(const QString& name);
    QString js(const QString& view, const QString& script);
    Json route() { return call({{"cmd", "route"}}); }

    // Polls `done` until it holds or `timeoutMs` passed (the event loop runs meanwhile).
    static bool eventually(const std::function<bool()>& done, int timeoutMs = 30000);

private:
    QLocalSocket m_socket;
};

} // namespace qn::test
